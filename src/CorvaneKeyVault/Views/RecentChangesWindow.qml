pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// A vault's recent changes from its audit logs, newest first, with a period, a
// filter on secrets and callers, and each secret's history a click away.
// Values never pass through here.
Window {
    id: window

    required property RecentChangesViewModel vm

    objectName: "RecentChangesWindow"
    title: vm.title
    width: 1000
    height: 600
    minimumWidth: 680
    minimumHeight: 320
    color: Theme.backgroundColor
    Universal.theme: Theme.universalTheme

    ListWindowFrame {
        id: frame

        anchors.fill: parent
        heading: "Recent changes"
        vaultName: window.vm.vaultName
        refreshCommand: window.vm.refreshCommand
        toolSpacing: 10
        captions: ["WHEN", "SECRET", "CHANGE", "WHO", ""]
        widths: [140, -1, 150, 240, 80]
        // In a narrow window the callers give way to the secrets' names, down
        // to 100 (cut, whole in their tool tips).
        minimumWidths: [140, 0, 150, 100, 80]
        giveWay: [3]
        restWidth: 200
        busy: window.vm.isLoading
        busyText: "Reading the audit logs. This can take a moment."
        listName: "Changes"
        model: window.vm.changes

        tools: [
            ChoiceBox {
                objectName: "PeriodBox"
                model: window.vm.dayNames
                currentIndex: window.vm.daysIndex
                onActivated: index => window.vm.daysIndex = index
                Layout.minimumWidth: 150
                Layout.alignment: Qt.AlignTop
                Accessible.name: "Period"
            }
        ]

        notes: [
            TextBox {
                objectName: "FilterBox"
                text: window.vm.filter
                placeholderText: "Filter by secret or who"
                onTextEdited: window.vm.filter = text
                Layout.fillWidth: true
                Accessible.name: "Filter by secret or who"
            },
            Muted {
                text: "Every successful change to a secret in this vault, newest first, from its audit logs in Log Analytics. Values are never shown."
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        ]

        messages: [
            ErrorLine {
                objectName: "ErrorLine"
                text: window.vm.error
                visible: window.vm.hasError
                Layout.fillWidth: true
            },
            Muted {
                objectName: "SummaryLine"
                text: window.vm.summary
                visible: window.vm.hasSummary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        ]

        delegate: RowFrame {
            id: row

            required property ChangeRowViewModel item

            objectName: "ChangeRow"
            width: ListView.view.width
            // One secret may change several times: what and when tell the rows apart.
            Accessible.name: item.secretName
            Accessible.description: item.change + ", " + item.when

            RowLayout {
                anchors.fill: parent
                spacing: 12

                Muted {
                    text: row.item.when
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: frame.cellWidth(0)
                    Layout.minimumWidth: frame.cellWidth(0)
                }

                CutLabel {
                    objectName: "SecretText"
                    text: row.item.secretName
                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 0
                }

                Label {
                    text: row.item.change
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: frame.cellWidth(2)
                    Layout.minimumWidth: frame.cellWidth(2)
                }

                CutLabel {
                    objectName: "WhoText"
                    text: row.item.who
                    color: Theme.baseMediumColor
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: frame.cellWidth(3)
                    Layout.minimumWidth: frame.cellWidth(3)
                }

                Item {
                    implicitHeight: historyLink.implicitHeight
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: frame.cellWidth(4)
                    Layout.minimumWidth: frame.cellWidth(4)

                    LinkButton {
                        id: historyLink

                        objectName: "HistoryLink"
                        text: "History"
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: row.item.showHistoryCommand.execute()
                        Accessible.description: "History of " + row.item.secretName
                    }
                }
            }
        }
    }
}
