import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop

// What the main window shows while nobody is signed in: why and how to sign in,
// the browser sign-in with its cancel, and what went wrong last.
Item {
    id: root

    required property AccountViewModel vm

    implicitWidth: column.implicitWidth + 40
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column

        anchors.centerIn: parent
        width: Math.min(460, root.width - 40)
        spacing: 14

        Heading {
            text: "Sign in to Azure"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Muted {
            text: "Corvane acts as you, with your own Azure access. Sign in once in your browser and Corvane remembers you, in your system's secure store."
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 10

            TextButton {
                text: "Sign in with browser"
                highlighted: true
                enabled: root.vm.signInCommand.canExecute
                onClicked: root.vm.signInCommand.execute()
                Accessible.onPressAction: clicked()
            }

            TextButton {
                text: "Cancel"
                visible: root.vm.isBusy
                enabled: root.vm.signInCancelCommand.canExecute
                onClicked: root.vm.signInCancelCommand.execute()
                Accessible.onPressAction: clicked()
            }
        }

        Label {
            text: "Finish signing in in your browser. If you cannot see it, it may be behind this window."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            visible: root.vm.isBusy
            Layout.fillWidth: true
        }

        ErrorLine {
            text: root.vm.error
            visible: root.vm.hasError
            Layout.fillWidth: true
        }

        Muted {
            text: "Prefer az login? Turn on Use az login in Settings."
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
