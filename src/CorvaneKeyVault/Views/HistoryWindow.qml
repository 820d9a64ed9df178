pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// One secret's versions, newest first: who made each one (when asked), a letter
// per value, a value on request, and the roll back to an older version. Opened
// by KeyVaultWindows, which also tells the view model when the window closes.
Window {
    id: window

    required property HistoryViewModel vm

    objectName: "HistoryWindow"
    title: vm.title
    width: 1100
    height: 600
    minimumWidth: 760
    minimumHeight: 360
    color: Theme.backgroundColor
    Universal.theme: Theme.universalTheme

    ListWindowFrame {
        id: frame

        anchors.fill: parent
        heading: window.vm.secretName
        vaultName: window.vm.vaultName
        refreshCommand: window.vm.refreshCommand
        captions: ["VERSION", "CREATED", "STATE", "VALUE", "WHO", ""]
        widths: [320, 130, 72, -1, 220, 140]
        busy: window.vm.isLoading
        busyText: "Reading the versions..."
        listName: "Versions"
        model: window.vm.versions

        tools: [
            Switch {
                objectName: "ShowWhoSwitch"
                text: "Show who"
                checked: window.vm.showWho
                onToggled: window.vm.showWho = checked
                Layout.alignment: Qt.AlignTop
                Accessible.onPressAction: { toggle(); toggled(); }
            }
        ]

        notes: [
            Muted {
                text: "Newest first. The same letter means the same value; off is disabled and ? is not readable. Who comes from the vault's audit logs in Log Analytics, where they are sent."
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        ]

        messages: [
            Muted {
                objectName: "NoteLine"
                text: window.vm.note
                visible: window.vm.hasNote
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            },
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

            required property VersionRowViewModel item

            objectName: "VersionRow"
            width: ListView.view.width

            RowLayout {
                anchors.fill: parent
                spacing: 12

                RowLayout {
                    spacing: 0
                    Layout.fillWidth: false
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    Layout.preferredWidth: frame.cellWidth(0)
                    Layout.minimumWidth: frame.cellWidth(0)

                    CutLabel {
                        objectName: "VersionText"
                        text: row.item.version
                        font.family: Theme.valueFontFamily
                        font.pixelSize: 12
                        Layout.maximumWidth: 250
                    }

                    Tag {
                        objectName: "CurrentTag"
                        text: "current"
                        visible: row.item.isCurrent
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }

                Muted {
                    text: row.item.created
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    Layout.preferredWidth: frame.cellWidth(1)
                    Layout.minimumWidth: frame.cellWidth(1)
                }

                Label {
                    text: row.item.stateText
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    Layout.preferredWidth: frame.cellWidth(2)
                    Layout.minimumWidth: frame.cellWidth(2)
                }

                RowLayout {
                    spacing: 10
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 0

                    Label {
                        objectName: "LetterText"
                        text: row.item.letter
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                        Layout.minimumWidth: 24
                        Layout.alignment: Qt.AlignTop
                    }

                    Muted {
                        text: "Reading..."
                        visible: row.item.isReading
                        Layout.alignment: Qt.AlignTop
                    }

                    ValueText {
                        objectName: "ValueText"
                        text: row.item.value
                        visible: row.item.isShown
                        wrapMode: TextEdit.Wrap
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Accessible.name: "Value"
                    }

                    Muted {
                        objectName: "UnavailableText"
                        text: row.item.unavailableText
                        visible: row.item.isUnavailable
                        Layout.alignment: Qt.AlignTop
                    }

                    Item {
                        Layout.fillWidth: !row.item.isShown
                    }
                }

                CutLabel {
                    objectName: "WhoText"
                    text: row.item.who
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    Layout.preferredWidth: frame.cellWidth(4)
                    Layout.minimumWidth: frame.cellWidth(4)
                }

                RowLayout {
                    spacing: 6
                    Layout.fillWidth: false
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: frame.cellWidth(5)
                    Layout.minimumWidth: frame.cellWidth(5)

                    SmallButton {
                        objectName: "EyeButton"
                        text: row.item.eyeText
                        enabled: row.item.toggleValueCommand.canExecute
                        onClicked: row.item.toggleValueCommand.execute()
                        Accessible.description: "Version " + row.item.version
                    }

                    Button {
                        objectName: "RollBackButton"
                        text: "Roll back"
                        visible: row.item.canRollBack
                        enabled: row.item.rollBackCommand.canExecute
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 3
                        bottomPadding: 3
                        onClicked: row.item.rollBackCommand.execute()
                        Accessible.description: "Version " + row.item.version
                        Accessible.onPressAction: clicked()
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
