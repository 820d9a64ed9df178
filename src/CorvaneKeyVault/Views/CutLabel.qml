import QtQuick
import QtQuick.Controls

// A text cell that may be too long for its column (a secret's name, a caller, a
// vault's name): cut with a trailing ellipsis, and shown whole as a tool tip
// while the pointer rests on it.
Label {
    id: label

    elide: Text.ElideRight
    maximumLineCount: 1
    textFormat: Text.PlainText

    ToolTip.text: text
    ToolTip.visible: hover.hovered && truncated
    ToolTip.delay: 500

    HoverHandler {
        id: hover
    }
}
