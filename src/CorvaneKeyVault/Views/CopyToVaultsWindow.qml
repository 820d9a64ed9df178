pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// Copies one secret's value from the open vault to the vaults the user ticks.
// The value itself never shows: each vault's letter says whether it already
// holds the same. A dialog of the main window, as tall as its content allows
// (the list scrolls beyond 440), closed by Close or Escape; a copy or a load
// under way goes on after it closed.
Window {
    id: window

    required property CopyToVaultsViewModel vm

    readonly property int fittedHeight: Math.min(content.implicitHeight + 40, 760)

    objectName: "CopyToVaultsWindow"
    title: "Copy to other vaults"
    // Fixed: 680 wide and as tall as the content up to 760. The limits follow
    // the content, never the window's own size, which a window manager may have
    // clamped; OwnedWindow sizes the window within them.
    width: 680
    minimumWidth: 680
    maximumWidth: 680
    minimumHeight: fittedHeight
    maximumHeight: fittedHeight
    color: Theme.backgroundColor
    Universal.theme: Theme.universalTheme

    Shortcut {
        sequence: "Escape"
        onActivated: window.close()
    }

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 20
        spacing: 0

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.bottomMargin: 12

            Heading {
                objectName: "HeadingText"
                text: window.vm.title
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 6

                Muted {
                    text: "State in the source vault:"
                }

                Label {
                    objectName: "SourceStateText"
                    text: window.vm.sourceState
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                }
            }

            Muted {
                text: "Tick the vaults to copy to. The same letter as the source means the same value already; - is missing, off is disabled and ? is not readable by you. The value is copied inside Corvane and never shown."
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        RowLayout {
            objectName: "ColumnHeader"
            spacing: 12
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6

            ColumnCaption {
                text: "VAULT"
                Layout.fillWidth: true
            }

            ColumnCaption {
                text: "STATE"
                Layout.preferredWidth: 80
            }

            ColumnCaption {
                text: "RESULT"
                Layout.preferredWidth: 200
            }
        }

        ListArea {
            id: targets

            objectName: "ListArea"
            accessibleName: "Vaults to copy to"
            model: window.vm.targets
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.min(view.contentHeight, 440)
            Layout.maximumHeight: 440

            delegate: RowFrame {
                id: row

                required property CopyTargetViewModel item

                objectName: "TargetRow"
                width: ListView.view.width
                Accessible.name: item.name

                RowLayout {
                    anchors.fill: parent
                    spacing: 12

                    LabelledCheckBox {
                        id: tick

                        objectName: "TargetBox"
                        text: row.item.name
                        checked: row.item.isChecked
                        padding: 0
                        onToggled: row.item.isChecked = checked
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: 0
                        Layout.alignment: Qt.AlignVCenter
                        ToolTip.text: text
                        ToolTip.visible: hovered && implicitWidth > width
                        ToolTip.delay: 500
                        Accessible.onPressAction: { toggle(); toggled(); }
                    }

                    Label {
                        objectName: "StateText"
                        text: row.item.state
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                        Layout.preferredWidth: 80
                        Layout.alignment: Qt.AlignVCenter
                    }

                    Muted {
                        objectName: "ResultText"
                        text: row.item.result
                        wrapMode: Text.Wrap
                        Layout.preferredWidth: 200
                        Layout.alignment: Qt.AlignVCenter
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            // With only the buttons showing it would be no wider than they are,
            // and they would not reach the right.
            Layout.maximumWidth: Infinity
            Layout.fillHeight: false
            Layout.topMargin: 12

            ErrorLine {
                objectName: "ErrorLine"
                text: window.vm.error
                visible: window.vm.hasError
                Layout.fillWidth: true
            }

            BusyNote {
                objectName: "BusyNote"
                running: window.vm.isBusy
                Layout.fillWidth: true
            }

            Label {
                objectName: "StatusLine"
                text: window.vm.status
                visible: window.vm.hasStatus
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 10
                Layout.alignment: Qt.AlignRight

                TextButton {
                    objectName: "CopyButton"
                    text: "Copy..."
                    highlighted: true
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 5
                    bottomPadding: 5
                    enabled: window.vm.copyCommand.canExecute
                    onClicked: window.vm.copyCommand.execute()
                    Accessible.onPressAction: clicked()
                }

                TextButton {
                    objectName: "CloseButton"
                    text: "Close"
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: window.close()
                    Accessible.onPressAction: clicked()
                }
            }
        }
    }
}
