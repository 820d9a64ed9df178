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
// over its cells. VAULT and SECRET are as wide as their longest names (220 and 260
// at most) and PROBLEM takes the rest. Where that leaves PROBLEM too little for
// its longest message on about three lines, VAULT and SECRET give way first,
// SECRET before VAULT (a vault's name is short and tells the rows apart), down to
// a fifth of the room each: a name they cut shows whole in its tool tip.
Item {
    id: root

    required property RulesCheckViewModel vm
    // The least width of the page beside the tick column: narrower (beside the
    // assistant in the smallest window), the page scrolls sideways. It leaves the
    // names' columns room for their captions.
    readonly property real leastSideWidth: 400

    // Counts the changes of the rows, for the widths that follow their texts.
    property int problemsChanged: 0
    // What the texts of every row need on one line, each column's caption included.
    readonly property var needs: {
        root.problemsChanged;
        const widest = {
            vault: vaultCaption.implicitWidth,
            secret: secretCaption.implicitWidth,
            problem: problemCaption.implicitWidth
        };
        const problems = root.vm.problems;
        for (let i = 0; i < problems.count; ++i) {
            const problem = problems.at(i) as RuleProblemViewModel;
            if (!problem)
                continue;
            widest.vault = Math.max(widest.vault, cellMetrics.advanceWidth(problem.vaultName));
            widest.secret = Math.max(widest.secret, cellMetrics.advanceWidth(problem.secretName));
            widest.problem = Math.max(widest.problem, cellMetrics.advanceWidth(problem.message));
        }
        return {
            vault: Math.ceil(widest.vault),
            secret: Math.ceil(widest.secret),
            problem: Math.ceil(widest.problem)
        };
    }
    readonly property int columnSpacing: 12
    readonly property int buttonWidth: 80
    readonly property var widths: {
        // The page less its margins and the tick column, less the header's margins
        // (12 each): the widths follow the page, not what the layouts give, as a Qt
        // 6.4 layout does not take up a change that its own laying out caused.
        const side = Math.max(root.leastSideWidth, root.width - 24 - tickColumn.implicitWidth);
        const room = Math.max(0, side - 24 - root.buttonWidth - 3 * root.columnSpacing);
        const vault = Math.min(root.needs.vault, 220);
        const secret = Math.min(root.needs.secret, 260);
        const problem = Math.min(root.needs.problem, Math.max(root.needs.problem / 2.75, room / 3));
        if (vault + secret + problem <= room)
            return {vault: vault, secret: secret};
        const least = Math.min(96, room / 5);
        const kept = Math.max(room - problem, Math.min(vault, least) + Math.min(secret, least));
        const givenSecret = Math.max(Math.min(secret, least), kept - vault);
        return {vault: Math.floor(kept - givenSecret), secret: Math.floor(givenSecret)};
    }

    Connections {
        target: root.vm.problems

        function onModelReset() {
            ++root.problemsChanged;
        }
        function onRowsInserted() {
            ++root.problemsChanged;
        }
        function onRowsRemoved() {
            ++root.problemsChanged;
        }
    }

    // The font of the rows' texts, measured for the columns' widths.
    Label {
        id: cellProbe

        visible: false
    }

    FontMetrics {
        id: cellMetrics

        font: cellProbe.font
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        VaultTickColumn {
            id: tickColumn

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

                        CutLabel {
                            objectName: "problemVault"
                            text: row.item.vaultName
                            // A name cut at the column's own width goes without; one
                            // cut because the column gave way shows whole.
                            toolTipText: root.widths.vault < 220 ? text : ""
                            Layout.preferredWidth: root.widths.vault
                            Layout.minimumWidth: root.widths.vault
                            Layout.maximumWidth: root.widths.vault
                            Layout.alignment: Qt.AlignVCenter
                        }

                        CutLabel {
                            objectName: "problemSecret"
                            text: row.item.secretName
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
