import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// The frame of the status bar at the foot of a window (busy state, status text,
// toggles; see StatusBar), a faint line above it; at least 28 high so it does
// not jump when its text goes.
Pane {
    leftPadding: 12
    topPadding: 4 // 3 below a line of 1
    rightPadding: 12
    bottomPadding: 3
    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
    background: Rectangle {
        color: Theme.chromeMediumLowColor

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.baseLowColor
        }
    }
}
