import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A result line that becomes the window's status message; shown in place only
// in a window without a status bar, and never while blank.
StatusNoteBase {
    id: root

    property alias wrapMode: label.wrapMode
    property alias horizontalAlignment: label.horizontalAlignment

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Label {
        id: label

        anchors.fill: parent
        text: root.text
        textFormat: Text.PlainText
    }
}
