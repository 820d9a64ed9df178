pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop

// The assistant's conversation: a header with the provider and model in use,
// the set-up card until the assistant is set up, the bubbles (questions on the
// right, answers and actions on the left, code in shaded blocks with a copy
// button, a waiting action with Run and Skip), the error line and the question
// box. Everything a model or a tool wrote is shown as plain text. Hosted by the
// dock (canPopOut) and by the pop-out window (canDock), over one view model.
AssistantPanelBase {
    id: root

    // The widest a bubble gets, and the room it always leaves on its other side.
    readonly property int bubbleWidth: 720
    readonly property int bubbleRoom: 40

    implicitWidth: 400
    implicitHeight: 600
    Layout.minimumWidth: 280

    onConversationChanged: conversation.followEnd()
    onSettingsClosed: question.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter

                Label {
                    text: "Corvane AI Assistant"
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }

                Muted {
                    objectName: "usingText"
                    text: root.vm ? root.vm.using : ""
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    visible: root.vm !== null && root.vm.isSetUp
                    Layout.fillWidth: true
                }
            }

            IconButton {
                objectName: "clearButton"
                text: "Clear the conversation"
                iconData: CorvaneStyles.iconClear
                enabled: root.vm !== null && root.vm.clearCommand.canExecute
                onClicked: root.vm.clearCommand.execute()
                Accessible.name: "Clear"
            }

            IconButton {
                objectName: "settingsButton"
                text: "Settings: the provider, the model and your key"
                iconData: CorvaneStyles.iconSettings
                onClicked: root.openSettings()
                Accessible.name: "Settings"
            }

            IconButton {
                objectName: "popOutButton"
                text: "Pop out: show the assistant in a window of its own"
                iconData: CorvaneStyles.iconPopOut
                visible: root.canPopOut
                onClicked: root.popOutRequested()
                Accessible.name: "Pop out"
            }

            IconButton {
                objectName: "dockButton"
                text: "Dock: put the assistant back beside the tool"
                iconData: CorvaneStyles.iconDock
                visible: root.canDock
                onClicked: root.dockRequested()
                Accessible.name: "Dock"
            }
        }

        Flickable {
            id: conversation

            // After a bubble comes or goes the view keeps to the end while the
            // new layout settles (until a frame finds the height unchanged);
            // later growth, an answer's text, leaves the position alone.
            property bool following: false
            property real settledHeight: -1

            function toEnd() {
                contentY = Math.max(0, contentHeight - height)
            }

            function followEnd() {
                following = true
                settledHeight = -1
                toEnd()
            }

            objectName: "Conversation"
            clip: true
            contentWidth: width
            contentHeight: stack.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical: ScrollBar {
                id: scrollBar

                policy: ScrollBar.AsNeeded
            }

            onContentHeightChanged: if (following) toEnd()
            onHeightChanged: if (following) toEnd()

            Connections {
                target: root.Window.window

                function onAfterAnimating() {
                    if (!conversation.following)
                        return
                    if (conversation.contentHeight === conversation.settledHeight) {
                        conversation.following = false
                    } else {
                        conversation.settledHeight = conversation.contentHeight
                        conversation.toEnd()
                    }
                }
            }

            Column {
                id: stack

                width: conversation.width - (scrollBar.size < 1 ? scrollBar.width : 0)

                Card {
                    objectName: "setUpCard"
                    width: stack.width
                    visible: root.vm !== null && !root.vm.isSetUp

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 8

                        Label {
                            text: "Bring your own key"
                            font.weight: Font.DemiBold
                            Layout.fillWidth: true
                        }

                        Muted {
                            text: "Pick Anthropic or OpenAI, name a model, and paste your key. Corvane keeps the key in the system's secure store and sends it only to that provider, with what you are looking at as context. Secret values and passwords never leave."
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        TextButton {
                            objectName: "setUpButton"
                            text: "Set up the assistant"
                            highlighted: true
                            onClicked: root.openSettings()
                            Accessible.onPressAction: clicked()
                        }
                    }
                }

                Item {
                    objectName: "hint"
                    width: stack.width
                    height: hintText.implicitHeight + 12
                    visible: root.vm !== null && root.vm.isSetUp && root.vm.isEmpty

                    Muted {
                        id: hintText

                        width: parent.width
                        text: "Ask about what you are looking at. The assistant sees the objects in view, never your data or your secrets."
                        wrapMode: Text.Wrap
                    }
                }

                Repeater {
                    objectName: "messages"
                    model: root.vm ? root.vm.messages : null

                    delegate: Item {
                        id: row

                        required property AssistantMessageViewModel item

                        objectName: "message"
                        width: stack.width
                        height: bubble.height + 8

                        Rectangle {
                            id: bubble

                            objectName: row.item.isUser ? "userBubble" : row.item.isAction ? "actionBubble"
                                                                                           : "answerBubble"
                            width: Math.max(0, Math.min(body.implicitWidth + 20, root.bubbleWidth,
                                                        row.width - root.bubbleRoom))
                            height: body.implicitHeight + 16
                            x: row.item.isUser ? row.width - width : 0
                            radius: 6
                            color: row.item.isAnswer ? "transparent" : Theme.chromeMediumLowColor
                            border.width: row.item.isUser ? 0 : 1
                            border.color: Theme.baseLowColor

                            ColumnLayout {
                                id: body

                                x: 10
                                y: 8
                                width: bubble.width - 20
                                spacing: 4

                                RowLayout {
                                    spacing: 8
                                    Layout.fillWidth: true

                                    ColumnCaption {
                                        text: row.item.who
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                        Layout.alignment: Qt.AlignVCenter
                                    }

                                    IconButton {
                                        objectName: "copyButton"
                                        text: "Copy"
                                        iconData: CorvaneStyles.iconCopy
                                        visible: row.item.canCopy
                                        onClicked: root.vm.copyCommand.execute(row.item)
                                        // Every answer has its Copy: it says which by how the answer begins.
                                        Accessible.description: row.item.who + ": " + row.item.text.trim().split("\n")[0]
                                    }
                                }

                                Muted {
                                    objectName: "thinking"
                                    text: "Thinking..."
                                    visible: row.item.isAnswer && row.item.text === ""
                                }

                                TextEdit {
                                    objectName: "argumentsText"
                                    text: row.item.arguments
                                    visible: row.item.isAction
                                    readOnly: true
                                    selectByMouse: true
                                    selectionColor: Universal.accent
                                    wrapMode: TextEdit.Wrap
                                    textFormat: TextEdit.PlainText
                                    color: Theme.baseMediumColor
                                    font.family: Theme.valueFontFamily
                                    font.pixelSize: 12
                                    Layout.fillWidth: true
                                }

                                ColumnLayout {
                                    objectName: "decision"
                                    spacing: 6
                                    visible: row.item.isPending
                                    Layout.fillWidth: true

                                    RowLayout {
                                        spacing: 8

                                        TextButton {
                                            objectName: "runButton"
                                            text: "Run"
                                            highlighted: true
                                            enabled: row.item.runCommand.canExecute
                                            onClicked: row.item.runCommand.execute()
                                            Accessible.onPressAction: clicked()
                                        }

                                        TextButton {
                                            objectName: "skipButton"
                                            text: "Skip"
                                            enabled: row.item.skipCommand.canExecute
                                            onClicked: row.item.skipCommand.execute()
                                            Accessible.onPressAction: clicked()
                                        }
                                    }

                                    Muted {
                                        text: "This changes something. Run it, skip it, or type what to do instead."
                                        font.pixelSize: 12
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                }

                                ScrollView {
                                    id: resultView

                                    objectName: "resultView"
                                    // No empty line while the action waits or runs.
                                    visible: row.item.isAction && row.item.result !== ""
                                    contentWidth: availableWidth
                                    contentHeight: resultText.height
                                    implicitWidth: resultText.implicitWidth
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: Math.min(resultText.height, 140)
                                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                                    TextEdit {
                                        id: resultText

                                        objectName: "resultText"
                                        width: resultView.availableWidth
                                        text: row.item.result
                                        readOnly: true
                                        selectByMouse: true
                                        selectionColor: Universal.accent
                                        color: Theme.foregroundColor
                                        wrapMode: TextEdit.Wrap
                                        textFormat: TextEdit.PlainText
                                        font.pixelSize: 12
                                    }
                                }

                                Repeater {
                                    model: row.item.blocks

                                    delegate: Item {
                                        id: blockItem

                                        required property AssistantBlockViewModel item

                                        implicitWidth: item.isCode ? codeBlock.implicitWidth : prose.implicitWidth
                                        implicitHeight: (item.isCode ? codeBlock.implicitHeight
                                                                     : prose.implicitHeight) + 6
                                        Layout.fillWidth: true

                                        TextEdit {
                                            id: prose

                                            objectName: "proseText"
                                            width: parent.width
                                            visible: !blockItem.item.isCode
                                            InlineCode.text: visible ? blockItem.item.text : ""
                                            readOnly: true
                                            selectByMouse: true
                                            selectionColor: Universal.accent
                                            color: Theme.foregroundColor
                                            wrapMode: TextEdit.Wrap
                                            textFormat: TextEdit.PlainText
                                        }

                                        Rectangle {
                                            id: codeBlock

                                            objectName: "codeBlock"
                                            width: parent.width
                                            implicitWidth: codeColumn.implicitWidth + 16
                                            implicitHeight: codeColumn.implicitHeight + 12
                                            height: implicitHeight
                                            visible: blockItem.item.isCode
                                            radius: 4
                                            color: Theme.chromeMediumLowColor

                                            ColumnLayout {
                                                id: codeColumn

                                                x: 8
                                                y: 6
                                                width: parent.width - 16
                                                spacing: 4

                                                RowLayout {
                                                    spacing: 8
                                                    Layout.fillWidth: true

                                                    ColumnCaption {
                                                        text: blockItem.item.language
                                                        elide: Text.ElideRight
                                                        Layout.fillWidth: true
                                                        Layout.alignment: Qt.AlignVCenter
                                                    }

                                                    IconButton {
                                                        objectName: "copyCodeButton"
                                                        text: "Copy the code"
                                                        iconData: CorvaneStyles.iconCopy
                                                        onClicked: root.vm.copyTextCommand.execute(blockItem.item.text)
                                                        Accessible.name: "Copy"
                                                        Accessible.description: blockItem.item.language + ": "
                                                                                + blockItem.item.text.trim().split("\n")[0]
                                                    }
                                                }

                                                TextEdit {
                                                    objectName: "codeText"
                                                    text: blockItem.item.text
                                                    readOnly: true
                                                    selectByMouse: true
                                                    selectionColor: Universal.accent
                                                    color: Theme.foregroundColor
                                                    wrapMode: TextEdit.Wrap
                                                    textFormat: TextEdit.PlainText
                                                    font.family: Theme.valueFontFamily
                                                    font.pixelSize: 12
                                                    Layout.fillWidth: true
                                                }
                                            }
                                        }
                                    }
                                }

                                Muted {
                                    objectName: "noteText"
                                    text: row.item.note
                                    visible: row.item.hasNote
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }

        ErrorLine {
            objectName: "errorLine"
            text: root.vm ? root.vm.error : ""
            visible: root.vm !== null && root.vm.hasError
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            ScrollView {
                objectName: "questionView"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(question.implicitHeight, 120)
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                TextBoxArea {
                    id: question

                    objectName: "Question"
                    text: root.vm ? root.vm.input : ""
                    placeholderText: "Ask the assistant. Ctrl+Enter sends."
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    enabled: root.vm !== null && root.vm.isSetUp
                    onTextChanged: {
                        if (root.vm && root.vm.input !== text)
                            root.vm.input = text
                    }
                    Accessible.name: "Question"

                    // Ctrl+Enter (or Meta+Enter, Shift or Alt held too) sends when
                    // it can and never adds a line; any other Enter is a new line.
                    Keys.onPressed: event => {
                        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        if (!enter || !(event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)))
                            return
                        event.accepted = true
                        if (root.vm && root.vm.sendCommand.canExecute)
                            root.vm.sendCommand.execute()
                    }
                }
            }

            ColumnLayout {
                spacing: 0
                Layout.alignment: Qt.AlignBottom

                TextButton {
                    objectName: "askButton"
                    text: "Ask"
                    highlighted: true
                    visible: root.vm === null || !root.vm.isBusy
                    enabled: root.vm !== null && root.vm.sendCommand.canExecute
                    onClicked: root.vm.sendCommand.execute()
                    Accessible.onPressAction: clicked()
                }

                TextButton {
                    objectName: "stopButton"
                    text: "Stop"
                    visible: root.vm !== null && root.vm.isBusy
                    enabled: root.vm !== null && root.vm.askCancelCommand.canExecute
                    onClicked: root.vm.askCancelCommand.execute()
                    Accessible.onPressAction: clicked()
                }
            }
        }
    }
}
