pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The "Rules check" tab: tick vaults on the left and check them against the
// rules file of the settings. One row per broken rule, then one per value that
// could not be checked (muted), each with Open to show the secret in the editor.
Item {
    id: root

    required property RulesCheckViewModel vm

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        VaultTickColumn {
            choices: root.vm.choices
            command: root.vm.checkCommand
            actionText: "Check"
            actionName: "checkButton"
        }

        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            // A positioner, not a layout: in a column layout (Qt 6.4) the
            // explanation kept the height it had wrapped at a narrower width,
            // which left a gap above the header.
            Column {
                spacing: 6
                bottomPadding: 10
                Layout.fillWidth: true

                Item {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    implicitHeight: Math.max(rulesFileLabel.implicitHeight, rulesFileText.implicitHeight)

                    Muted {
                        id: rulesFileLabel

                        text: "Rules file:"
                    }

                    // The path can be selected and copied. (A plain text edit: the
                    // style's text area has no room for a padding of 0 and turns
                    // light while it has the focus.)
                    TextEdit {
                        id: rulesFileText

                        objectName: "rulesFileText"
                        anchors.left: rulesFileLabel.right
                        anchors.leftMargin: 6
                        anchors.right: parent.right
                        text: root.vm.rulesFileText
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        color: Theme.foregroundColor
                        selectionColor: root.Universal.accent
                        selectedTextColor: root.Universal.chromeWhiteColor
                        Accessible.name: "Rules file"
                        // Without a text role Qt gives the path no text interface, and
                        // a screen reader hears only the name.
                        Accessible.role: Accessible.EditableText
                        Accessible.readOnly: true
                    }
                }

                Muted {
                    objectName: "rulesNote"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    text: "Lists every required secret that is missing and every value that breaks an allowed or pattern rule. Values are checked inside Corvane and never shown."
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }

                Label {
                    objectName: "rulesSummary"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    text: root.vm.summary
                    visible: root.vm.hasSummary
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
            }

            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 6
                Layout.fillHeight: false

                ColumnCaption {
                    objectName: "vaultCaption"
                    text: "VAULT"
                    Layout.preferredWidth: 220
                }

                ColumnCaption {
                    text: "SECRET"
                    Layout.preferredWidth: 260
                }

                ColumnCaption {
                    text: "PROBLEM"
                    Layout.fillWidth: true
                }

                Item {
                    Layout.preferredWidth: 80
                }
            }

            ListArea {
                objectName: "problems"
                busy: root.vm.isChecking
                busyText: "Checking..."
                accessibleName: "Problems"
                model: root.vm.problems
                Layout.fillWidth: true
                Layout.fillHeight: true

                delegate: RowFrame {
                    id: row

                    required property RuleProblemViewModel item

                    objectName: "problemRow"
                    width: ListView.view.width
                    // Problems of several vaults mix, and one secret may break several rules.
                    Accessible.name: item.secretName + " in " + item.vaultName
                    Accessible.description: item.message

                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        CutLabel {
                            objectName: "problemVault"
                            text: row.item.vaultName
                            toolTipText: ""
                            Layout.preferredWidth: 220
                            Layout.alignment: Qt.AlignVCenter
                        }

                        CutLabel {
                            objectName: "problemSecret"
                            text: row.item.secretName
                            Layout.preferredWidth: 260
                            Layout.alignment: Qt.AlignVCenter
                        }

                        Label {
                            objectName: "problemMessage"
                            text: row.item.message
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            // A value left unchecked reads muted; a broken rule does not.
                            color: row.item.notChecked ? Theme.baseMediumColor : Theme.foregroundColor
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                        }

                        Item {
                            implicitHeight: openButton.implicitHeight
                            Layout.preferredWidth: 80
                            Layout.alignment: Qt.AlignVCenter

                            SmallButton {
                                id: openButton

                                objectName: "openButton"
                                text: "Open"
                                onClicked: row.item.openCommand.execute()
                                Accessible.description: row.item.secretName + " in " + row.item.vaultName
                                                        + ". Open the vault in the editor, filtered to this secret"
                                ToolTip.text: "Open the vault in the editor, filtered to this secret"
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                            }
                        }
                    }
                }
            }

            Column {
                topPadding: 10
                visible: root.vm.hasError
                Layout.fillWidth: true

                ErrorLine {
                    objectName: "rulesError"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    text: root.vm.error
                }
            }
        }
    }
}
