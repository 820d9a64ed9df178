import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop

// The window's status bar: progress while anything in the window is busy, what
// is being done, the status message, and the bar's own tools at its end:
//     footer: StatusBar { StatusBarButton { text: "Assistant" } }
StatusBarBase {
    id: root

    // Shown at the end of the bar.
    default property alias tools: toolsRow.data

    objectName: "Root"
    implicitWidth: frame.implicitWidth
    implicitHeight: frame.implicitHeight

    StatusBarFrame {
        id: frame

        anchors.fill: parent

        RowLayout {
            anchors.fill: parent
            spacing: 10

            BusyBar {
                objectName: "Bar"
                visible: root.busy
                Accessible.name: root.doingText
                Layout.preferredWidth: 90
                Layout.minimumWidth: 0
                Layout.alignment: Qt.AlignVCenter
            }

            Label {
                objectName: "DoingText"
                text: root.doingText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // The two texts share the room equally, whatever their lengths.
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
            }

            Muted {
                objectName: "MessageText"
                text: root.messageText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
                // A message cut short can be read whole under the pointer.
                ToolTip.text: text
                ToolTip.visible: messageHover.hovered && text !== ""
                ToolTip.delay: 600

                HoverHandler {
                    id: messageHover
                }
            }

            Row {
                id: toolsRow

                spacing: 4
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
