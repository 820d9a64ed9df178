import QtQuick
import QtQuick.Controls

// A name or a cell in a narrow column: cut with a trailing ellipsis when it does
// not fit, and read whole in its tool tip under the pointer. `toolTipText` is the
// whole text unless the view says otherwise; an empty one shows no tool tip.
Label {
    id: label

    property string toolTipText: text

    elide: Text.ElideRight
    textFormat: Text.PlainText

    ToolTip.text: toolTipText
    ToolTip.visible: hover.hovered && toolTipText !== ""
    ToolTip.delay: 600

    HoverHandler {
        id: hover
    }
}
