pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// A vault's soft-deleted secrets, with when each goes for good, and their
// recovery after a yes.
Window {
    id: window

    required property DeletedSecretsViewModel vm

    objectName: "DeletedSecretsWindow"
    title: vm.title
    width: 820
    height: 520
    minimumWidth: 560
    minimumHeight: 300
    color: Theme.backgroundColor
    Universal.theme: Theme.universalTheme

    ListWindowFrame {
        id: frame

        anchors.fill: parent
        heading: "Deleted secrets"
        vaultName: window.vm.vaultName
        refreshCommand: window.vm.refreshCommand
        topGap: 12
        captions: ["NAME", "DELETED", "GONE FOR GOOD ON", ""]
        widths: [-1, 110, 150, 96]
        busy: window.vm.isLoading
        busyText: "Reading the deleted secrets..."
        listName: "Deleted secrets"
        model: window.vm.secrets

        messages: [
            ErrorLine {
                objectName: "ErrorLine"
                text: window.vm.error
                visible: window.vm.hasError
                Layout.fillWidth: true
            },
            Label {
                objectName: "StatusLine"
                text: window.vm.status
                visible: window.vm.hasStatus
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Layout.fillWidth: true
            }
        ]

        delegate: RowFrame {
            id: row

            // A recovered row leaves the list and is gone before its delegate is.
            required property DeletedSecretRowViewModel item

            objectName: "DeletedRow"
            width: ListView.view.width
            Accessible.name: item?.name ?? ""

            RowLayout {
                anchors.fill: parent
                spacing: 12

                CutLabel {
                    objectName: "NameText"
                    text: row.item?.name ?? ""
                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 0
                }

                Muted {
                    text: row.item?.deleted ?? ""
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: frame.cellWidth(1)
                    Layout.minimumWidth: frame.cellWidth(1)
                }

                Muted {
                    text: row.item?.purgeDate ?? ""
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: frame.cellWidth(2)
                    Layout.minimumWidth: frame.cellWidth(2)
                }

                Item {
                    implicitHeight: recoverButton.implicitHeight
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: frame.cellWidth(3)
                    Layout.minimumWidth: frame.cellWidth(3)

                    TextButton {
                        id: recoverButton

                        objectName: "RecoverButton"
                        text: "Recover"
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 3
                        bottomPadding: 3
                        enabled: row.item?.recoverCommand.canExecute ?? false
                        onClicked: row.item?.recoverCommand.execute()
                        Accessible.description: "Recover " + (row.item?.name ?? "")
                        Accessible.onPressAction: clicked()
                    }
                }
            }
        }
    }
}
