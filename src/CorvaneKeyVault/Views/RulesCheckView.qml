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
//
// The header and every row share their columns' widths, so each caption stands
// over its cells, and the widths follow the page's width alone, so they stay
// put whether the list is empty, busy or full. VAULT is as wide as the vault
// names to tick need on two lines at most (220 at most), SECRET takes about a
// quarter of the room and PROBLEM the rest; in a narrow page VAULT gives way to
// a quarter of the room. A name they cut keeps its start and its end (the part
// that tells the dev and prod rows of one secret apart) and shows whole in its
// tool tip.
//
// Where the page is narrow the tick column gives way from 260 to 190 before the
// page (`leastWidth`, which the assistant's dock gives way to) scrolls sideways.
Item {
    id: root

    required property RulesCheckViewModel vm
    // The least width of the page beside the tick column: what the smallest
    // window leaves beside the tick column at its least (720, less 4 and 12 of
    // margins on each side, less 190), so that only beside the assistant the
    // page scrolls sideways. It leaves PROBLEM room for its messages on a few
    // lines.
    readonly property real leastSideWidth: 498
    readonly property real tickWidth: Math.max(190, Math.min(260, root.width - 24 - root.leastSideWidth))
    readonly property real leastWidth: 24 + 190 + root.leastSideWidth

    // Counts the changes of the vaults to tick, for VAULT's width.
    property int choicesChanged: 0
    // What the vault names to tick need on two lines at most, VAULT included.
    readonly property real vaultNeed: {
        root.choicesChanged;
        let widest = vaultCaption.implicitWidth;
        const choices = root.vm.choices;
        for (let i = 0; i < choices.count; ++i) {
            const choice = choices.at(i) as VaultChoiceViewModel;
            if (choice)
                widest = Math.max(widest, nameLines.wholeWidth(choice.name));
        }
        return Math.ceil(widest);
    }
    readonly property int columnSpacing: 12
    readonly property int buttonWidth: 64
    readonly property var widths: {
        // The page less its margins and the tick column, less the header's margins
        // (12 each): the widths follow the page, not what the layouts give, as a Qt
        // 6.4 layout does not take up a change that its own laying out caused.
        const side = Math.max(root.leastSideWidth, root.width - 24 - root.tickWidth);
        const room = Math.max(0, side - 24 - root.buttonWidth - 3 * root.columnSpacing);
        return {
            vault: Math.floor(Math.min(root.vaultNeed, 220, room * 0.26)),
            secret: Math.floor(Math.min(260, room * 0.28))
        };
    }

    Connections {
        target: root.vm.choices

        function onModelReset() {
            ++root.choicesChanged;
        }
        function onRowsInserted() {
            ++root.choicesChanged;
        }
        function onRowsRemoved() {
            ++root.choicesChanged;
        }
    }

    // The font of the rows' texts, measured for the columns' widths.
    Label {
        id: cellProbe

        visible: false
    }

    NameLines {
        id: nameLines

        font: cellProbe.font
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        VaultTickColumn {
            id: tickColumn

            columnWidth: root.tickWidth
            choices: root.vm.choices
            command: root.vm.checkCommand
            actionText: "Check"
            actionName: "checkButton"

            actionNotes: ErrorLine {
                objectName: "rulesError"
                text: root.vm.error
                visible: root.vm.hasError
                Layout.fillWidth: true
            }
        }

        ScrollingColumn {
            spacing: 0
            // Beside the assistant in the smallest window the page scrolls
            // sideways rather than cut its filter, switches and columns.
            minimumContentWidth: root.leastSideWidth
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

            // A positioner with widths of its own: a Qt 6.4 row layout inside
            // this column kept its captions where they were when the columns
            // gave way as the assistant opened, off their cells.
            Row {
                id: header

                spacing: root.columnSpacing
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 6
                Layout.fillHeight: false

                ColumnCaption {
                    id: vaultCaption

                    objectName: "vaultCaption"
                    text: "VAULT"
                    width: root.widths.vault
                }

                ColumnCaption {
                    id: secretCaption

                    objectName: "secretCaption"
                    text: "SECRET"
                    width: root.widths.secret
                }

                ColumnCaption {
                    id: problemCaption

                    objectName: "problemCaption"
                    text: "PROBLEM"
                    width: Math.max(0, header.width - root.widths.vault - root.widths.secret - root.buttonWidth
                                    - 3 * header.spacing)
                }

                Item {
                    width: root.buttonWidth
                    height: 1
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
                // Two rows at least: a shorter window scrolls the page.
                Layout.minimumHeight: 90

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
                        spacing: root.columnSpacing

                        NameCell {
                            objectName: "problemVault"
                            name: row.item.vaultName
                            Layout.preferredWidth: root.widths.vault
                            Layout.minimumWidth: root.widths.vault
                            Layout.maximumWidth: root.widths.vault
                            Layout.alignment: Qt.AlignVCenter
                        }

                        CutLabel {
                            objectName: "problemSecret"
                            text: row.item.secretName
                            elide: Text.ElideMiddle
                            Layout.preferredWidth: root.widths.secret
                            Layout.minimumWidth: root.widths.secret
                            Layout.maximumWidth: root.widths.secret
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
                            Layout.preferredWidth: root.buttonWidth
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
        }
    }
}
