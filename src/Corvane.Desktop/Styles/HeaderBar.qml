import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// The band at the top of the main window (menu, account), a faint line below it.
Pane {
    leftPadding: 4
    topPadding: 4
    rightPadding: 12
    bottomPadding: 5 // 4 above a line of 1
    background: Rectangle {
        color: Theme.chromeMediumLowColor

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.baseLowColor
        }
    }
}
