import QtQuick
import QtQuick.Controls

// A text cell that may be too long for its column (a secret's name, a caller, a
// vault's name): cut with a trailing ellipsis, and shown whole as a tool tip
// while the pointer rests on it. `toolTipText` is that whole text unless the
// view says otherwise; an empty one shows no tool tip.
Label {
    id: label

    property string toolTipText: text

    elide: Text.ElideRight
    maximumLineCount: 1
    textFormat: Text.PlainText

    ToolTip.text: toolTipText
    ToolTip.visible: hover.hovered && truncated && toolTipText !== ""
    ToolTip.delay: 500

    HoverHandler {
        id: hover
    }
}
