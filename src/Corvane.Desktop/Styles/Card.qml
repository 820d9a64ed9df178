import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A framed group on a page: a faint rounded line around 16 of room.
Pane {
    padding: 17 // 16 inside a line of 1
    background: Rectangle {
        color: "transparent"
        radius: 6
        border.width: 1
        border.color: Theme.baseLowColor
    }
}
