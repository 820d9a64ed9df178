#pragma once

class QQmlEngine;

namespace Corvane::Desktop::Views {

// Every tool tip of an engine shows its text as written. The style's tool tip
// reads its text as rich text whenever it looks like markup, and some tool tips
// show text that came from outside (an error Azure sent, a secret's name): an
// `<img src=...>` there would load an image, a `<b>` would restyle it. Like every
// other text of the app, tool tips are plain text.
//
// Qt Quick Controls keeps one shared tool tip per engine for the attached
// `ToolTip` properties; this makes it now and sets its text item to plain text.
// Call it once for each engine, before the first view is loaded.
class PlainToolTips
{
public:
    PlainToolTips() = delete;

    static void apply(QQmlEngine *engine);
};

} // namespace Corvane::Desktop::Views
