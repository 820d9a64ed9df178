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

    // A version id whole (Key Vault's are 32 hexadecimal digits) with the
    // "current" tag, or its first and last three.
    readonly property int versionWidth: Math.ceil(versionText.advanceWidth + currentTag.implicitWidth)
    readonly property int versionMinimum: Math.ceil(versionText.advanceWidth * 7 / 32 + currentTag.implicitWidth)
    readonly property int whoWidth: vm.showWho ? 220 : Math.ceil(whoCaption.implicitWidth)
    // "Hide" and "Roll back" side by side.
    readonly property int buttonsWidth: 58 + 6 + Math.ceil(rollBackSize.implicitWidth)

    TextMetrics {
        id: versionText

        font.family: Theme.valueFontFamily
        font.pixelSize: 12
        text: "0123456789abcdef0123456789abcdef"
    }

    ColumnCaption {
        id: whoCaption

        text: "WHO"
        visible: false
    }

    Tag {
        id: currentTag

        text: "current"
        visible: false
    }

    TextButton {
        id: rollBackSize

        text: "Roll back"
        leftPadding: 8
        rightPadding: 8
        visible: false
    }

    ListWindowFrame {
        id: frame

        anchors.fill: parent
        heading: window.vm.secretName
        vaultName: window.vm.vaultName
        refreshCommand: window.vm.refreshCommand
        captions: ["VERSION", "CREATED", "STATE", "VALUE", "WHO", ""]
        // VERSION, WHO and the buttons as wide as what they show (WHO holds
        // nothing until "Show who" asks), and VALUE the rest. While VALUE would
        // be narrower than 260 (a connection string on one line), the version
        // id gives way first (cut in the middle, whole in its tool tip), then
        // the callers.
        widths: [window.versionWidth, 130, 72, -1, window.whoWidth, window.buttonsWidth]
        minimumWidths: [window.versionMinimum, 130, 72, 0, Math.min(window.whoWidth, 80), window.buttonsWidth]
        giveWay: [0, 4]
        restWidth: 260
        busy: window.vm.isLoading
        busyText: "Reading the versions..."
        listName: "Versions"
        model: window.vm.versions

        tools: [
            LabelledSwitch {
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
            Accessible.name: "Version " + item.version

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
                    Layout.maximumWidth: frame.cellWidth(0)

                    CutLabel {
                        objectName: "VersionText"
                        text: row.item.version
                        elide: Text.ElideMiddle
                        font.family: Theme.valueFontFamily
                        font.pixelSize: 12
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.maximumWidth: Math.min(implicitWidth, 250)
                    }

                    Tag {
                        objectName: "CurrentTag"
                        text: "current"
                        visible: row.item.isCurrent
                        Layout.minimumWidth: implicitWidth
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

                    TextButton {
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
