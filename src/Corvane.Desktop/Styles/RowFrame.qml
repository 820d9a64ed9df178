import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// One row of a list: a faint line below, and lit while the pointer is over any
// part of it, empty space and its buttons included.
Pane {
    id: row

    readonly property bool lit: hover.hovered

    leftPadding: 12
    topPadding: 6
    rightPadding: 12
    bottomPadding: 7 // 6 above a line of 1

    HoverHandler {
        id: hover
    }

    background: Rectangle {
        color: row.lit ? Theme.chromeMediumLowColor : "transparent"

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.baseLowColor
        }
    }
}
