import QtQuick
import Corvane.Desktop

// The assistant beside the main window's content: a thin line and a drag
// handle on its left edge, then the panel. The main window places it at its
// right edge, sets `assistant` and shows or hides it; the dock asks for its
// width as its implicit width (the stored one at start, 0 while popped out).
AssistantDockBase {
    id: dock

    implicitWidth: dockWidth
    implicitHeight: panel.implicitHeight
    clip: true

    Rectangle {
        objectName: "Frame"
        anchors.fill: parent
        visible: !dock.poppedOut
        color: "transparent"

        // The line between the main content and the assistant.
        Rectangle {
            width: 1
            height: parent.height
            color: Theme.baseLowColor
        }

        Rectangle {
            id: handle

            objectName: "Handle"
            x: 1
            width: 6
            height: parent.height
            color: dragArea.pressed ? Theme.baseMediumColor
                                    : dragArea.containsMouse ? Theme.baseLowColor : "transparent"
            Accessible.role: Accessible.Grip
            Accessible.name: "Assistant width"

            MouseArea {
                id: dragArea

                // Where the pointer was at the last step, in the window's
                // coordinates: the handle itself moves as the dock's width changes.
                property real lastX: 0

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.SizeHorCursor
                onPressed: mouse => lastX = mapToItem(null, mouse.x, 0).x
                onPositionChanged: mouse => {
                    if (!pressed)
                        return
                    const x = mapToItem(null, mouse.x, 0).x
                    dock.dragBy(x - lastX)
                    lastX = x
                }
                onReleased: dock.dragFinished()
                onCanceled: dock.dragFinished()
            }
        }

        AssistantPanel {
            id: panel

            objectName: "Panel"
            x: handle.x + handle.width
            width: parent.width - x
            height: parent.height
            vm: dock.assistant
            canPopOut: true
            onPopOutRequested: dock.popOut()
        }
    }
}
