import QtQuick
import QtQuick.Layouts
import Corvane.Desktop

// Work in progress where the view puts it: a small progress bar and, right
// beside it, an optional note. Bind `running` to the view model's busy flag
// (never `visible`):
//     BusyNote { running: vm.isBusy; text: "Reading values..." }
// In a window with a status bar it stays out of sight and the bar shows it.
BusyNoteBase {
    id: root

    visible: running && !hiddenForBar
    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight

    RowLayout {
        id: body

        objectName: "Body"
        anchors.fill: parent
        spacing: 10

        BusyBar {
            objectName: "Bar"
            Accessible.name: root.text.trim() !== "" ? root.text : "Working..."
            Layout.preferredWidth: 90
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
        }

        Muted {
            objectName: "Note"
            text: root.text
            wrapMode: Text.Wrap
            visible: text.trim() !== ""
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
