import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Desktop

// The settings dialog (made by SettingsWindow::show, which closes it once the
// view model has saved). Save is the default
// button, Cancel the cancel button; Enter on another button the user moved to
// with Tab presses that button.
Window {
    id: window

    required property SettingsViewModel vm

    function cancel() {
        window.close()
    }

    objectName: "SettingsWindow"
    title: "Settings"
    // Fixed: 560 wide and as tall as the content. The limits follow the
    // content, never the window's own size, which a window manager may have
    // clamped; OwnedWindow sizes the window within them.
    width: 560
    minimumWidth: 560
    maximumWidth: 560
    minimumHeight: content.implicitHeight + 40
    maximumHeight: minimumHeight
    color: Theme.backgroundColor
    Universal.theme: Theme.universalTheme

    FileDialog {
        id: picker

        objectName: "rulesFilePicker"
        title: "Choose a corvane.json rules file"
        nameFilters: ["Rules file (*.json)"]
        fileMode: FileDialog.OpenFile
        onAccepted: window.vm.chooseRulesFile(selectedFile)
    }

    Item {
        anchors.fill: parent
        focus: true

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                window.cancel()
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (browseButton.activeFocus)
                    browseButton.clicked()
                else if (logsButton.activeFocus)
                    logsButton.clicked()
                else if (cancelButton.activeFocus)
                    cancelButton.clicked()
                else
                    window.vm.saveCommand.execute()
                event.accepted = true
            }
        }

        ColumnLayout {
            id: content

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 16

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Label {
                    text: "Tenant"
                    font.weight: Font.DemiBold
                }

                TextBox {
                    objectName: "tenantBox"
                    text: window.vm.tenantId
                    placeholderText: "Your home tenant"
                    Layout.fillWidth: true
                    onTextEdited: window.vm.tenantId = text
                    Accessible.name: "Tenant"
                }

                Muted {
                    text: "Tenant id to search for vaults. Leave empty for your home tenant."
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Label {
                    text: "Rules file"
                    font.weight: Font.DemiBold
                }

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true

                    TextBox {
                        objectName: "rulesFileBox"
                        text: window.vm.rulesFile
                        placeholderText: "None"
                        Layout.fillWidth: true
                        onTextEdited: window.vm.rulesFile = text
                        Accessible.name: "Rules file"
                    }

                    TextButton {
                        id: browseButton

                        objectName: "browseButton"
                        text: "Browse..."
                        onClicked: picker.open()
                        Accessible.onPressAction: clicked()
                    }
                }

                Muted {
                    text: "A corvane.json file. New values are checked against it before saving."
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Label {
                    text: "Theme"
                    font.weight: Font.DemiBold
                }

                ChoiceBox {
                    objectName: "themeBox"
                    model: window.vm.themeNames
                    currentIndex: window.vm.themeIndex
                    Layout.minimumWidth: 200
                    onActivated: index => window.vm.themeIndex = index
                    Accessible.name: "Theme"
                }

                Muted {
                    text: "System follows your computer's light or dark setting."
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                LabelledCheckBox {
                    objectName: "azureCliBox"
                    text: "Use az login"
                    checked: window.vm.useAzureCli
                    padding: 0
                    onToggled: window.vm.useAzureCli = checked
                    Accessible.onPressAction: { toggle(); toggled(); }
                }

                Muted {
                    text: "Sign in through your existing az login instead of the browser."
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                LabelledCheckBox {
                    objectName: "diagnosticsBox"
                    text: "Write a diagnostics log"
                    checked: window.vm.diagnostics
                    padding: 0
                    onToggled: window.vm.diagnostics = checked
                    Accessible.onPressAction: { toggle(); toggled(); }
                }

                Muted {
                    text: "A debug log of what Corvane does, for finding out why something went wrong. Passwords, connection strings, tokens and your data are never written. The last ten logs, and any crash reports, are kept in the logs folder."
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true

                    Muted {
                        objectName: "logsFolderText"
                        text: window.vm.logsFolder
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        ToolTip.text: text
                        ToolTip.visible: pathHover.hovered
                        ToolTip.delay: 500

                        HoverHandler {
                            id: pathHover
                        }
                    }

                    TextButton {
                        id: logsButton

                        objectName: "logsButton"
                        text: "Open logs folder"
                        onClicked: LogsFolder.open(window)
                        Accessible.onPressAction: clicked()
                    }
                }
            }

            ErrorLine {
                objectName: "errorLine"
                text: window.vm.error
                visible: window.vm.hasError
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 10
                Layout.alignment: Qt.AlignRight

                TextButton {
                    objectName: "saveButton"
                    text: "Save"
                    highlighted: true
                    enabled: window.vm.saveCommand.canExecute
                    onClicked: window.vm.saveCommand.execute()
                    Accessible.onPressAction: clicked()
                }

                TextButton {
                    id: cancelButton

                    objectName: "cancelButton"
                    text: "Cancel"
                    onClicked: window.cancel()
                    Accessible.onPressAction: clicked()
                }
            }
        }
    }
}
