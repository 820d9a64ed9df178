pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// One secret of the open vault: its name and tag, a value cell that follows the
// row's value state (bullets, "Reading...", the value, why it cannot be shown,
// or the inline editor), the date it was last updated, its buttons, and two
// menus. Every action is one of the row's commands. The page decides what a
// double-click does (doubleTapped) and where the focus goes when an editor opens.
//
// The inline editor and the two menus are made the first time the row needs
// them, and kept: a vault of thousands of secrets makes a row for each one on
// screen, and most rows are never edited nor their menus opened.
RowFrame {
    id: row

    required property SecretRowViewModel item
    // Where the columns stand: the page's, shared with its column header.
    property SecretColumns columns

    // Every row has the same buttons: each says in its description which
    // secret it acts on.
    Accessible.name: item.name

    // A double-click with the left button, at this point of the row.
    signal doubleTapped(point position)

    // 16 bullets, whatever the length of the value.
    readonly property string bullets: "\u2022".repeat(16)
    // The menus and the inline editor, once made.
    property Menu contextMenu: null
    property Menu moreMenu: null
    property Item inlineEditor: null

    // An eye, for the button that shows the typed replacement.
    readonly property string eyeIcon: "M12,5 C7,5 3,8.5 1,12 C3,15.5 7,19 12,19 C17,19 21,15.5 23,12 C21,8.5 17,5 12,5 Z M12,7 C15.5,7 18.5,9.5 20.5,12 C18.5,14.5 15.5,17 12,17 C8.5,17 5.5,14.5 3.5,12 C5.5,9.5 8.5,7 12,7 Z M12,9 A3,3 0 1 1 12,15 A3,3 0 1 1 12,9 Z"

    // Handlers inside a pane sit in its content item: points are mapped from
    // the scene to the row.
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onDoubleTapped: eventPoint => row.doubleTapped(row.mapFromItem(null, eventPoint.scenePosition))
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => row.popUpContextMenu(row.mapFromItem(null, eventPoint.scenePosition))
    }

    function popUpContextMenu(position: point) {
        if (!contextMenu)
            contextMenu = contextMenuComponent.createObject(row, {parent: row});
        contextMenu.popup(row, position);
    }

    function popUpMoreMenu() {
        if (!moreMenu)
            moreMenu = moreMenuComponent.createObject(row, {parent: row});
        moreMenu.popup(moreButton, 0, moreButton.height);
    }

    // Made as the row's state opens it, so that its boxes are there by the time
    // the page moves the focus into them.
    function makeEditorOnceOpen() {
        if (!inlineEditor && item.isEditorOpen)
            inlineEditor = editorComponent.createObject(editorCell);
    }

    Component.onCompleted: makeEditorOnceOpen()

    Connections {
        target: row.item

        function onViewChanged() {
            row.makeEditorOnceOpen();
        }
    }

    // The cells stand where the page's columns say, each at the top of the row,
    // their first lines on the name's line.
    Item {
        id: cells

        // The name's baseline, from the top of the cells.
        readonly property real firstBaseline: nameCell.y + nameText.y + nameText.baselineOffset

        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: Math.max(nameCell.y + nameCell.implicitHeight, valueCell.implicitHeight,
                                 updatedText.y + updatedText.implicitHeight, strip.implicitHeight)

        // The name and its tag; the tag goes under the name where the column
        // has no room for both on one line, and is cut where it is wider than
        // the column (its tool tip says the same at length).
        Item {
            id: nameCell

            readonly property bool tagBeside: !tag.visible || Math.min(200, nameText.implicitWidth) + tag.implicitWidth <= width
            readonly property real lineHeight: Math.max(nameText.implicitHeight, tag.visible ? tag.implicitHeight : 0)

            objectName: "nameCell"
            y: 4
            width: row.columns.nameWidth
            implicitHeight: tagBeside ? lineHeight : nameText.implicitHeight + 4 + tag.implicitHeight

            Label {
                id: nameText

                objectName: "nameText"
                // At most 200 wide.
                width: Math.min(implicitWidth, 200, nameCell.width)
                y: nameCell.tagBeside ? (nameCell.lineHeight - height) / 2 : 0
                text: row.item.name
                textFormat: Text.PlainText
                // A cut name keeps its start and its end, which tell names apart.
                elide: Text.ElideMiddle
                ToolTip.visible: nameHover.hovered
                ToolTip.text: row.item.name
                ToolTip.delay: 600

                HoverHandler {
                    id: nameHover
                }
            }

            Tag {
                id: tag

                objectName: "tag"
                x: nameCell.tagBeside ? nameText.width : 0
                y: nameCell.tagBeside ? (nameCell.lineHeight - height) / 2 : nameText.height + 4
                width: Math.min(implicitWidth, nameCell.width - x)
                visible: row.item.hasTag
                text: row.item.tag
                kind: row.item.isWarning ? "warn" : ""
                ToolTip.visible: tagHover.hovered
                ToolTip.text: row.item.tagTip
                ToolTip.delay: 600

                HoverHandler {
                    id: tagHover
                }

                // The tag, a control, keeps the clicks on it from the row: it
                // hands the row's two gestures on.
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onDoubleTapped: eventPoint => row.doubleTapped(row.mapFromItem(null, eventPoint.scenePosition))
                }

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: eventPoint => row.popUpContextMenu(row.mapFromItem(null, eventPoint.scenePosition))
                }
            }
        }

        // The value cell
        ColumnLayout {
            id: valueCell


            x: row.columns.valueX
            width: row.columns.valueWidth
            spacing: 6

            Muted {
                objectName: "bullets"
                visible: row.item.isHidden
                text: row.bullets
                // Wider than the narrowest column: the bullets are cut.
                clip: true
                Layout.fillWidth: true
                Layout.topMargin: 4
            }

            Flow {
                objectName: "readingLine"
                visible: row.item.isReading
                spacing: 10
                Layout.fillWidth: true
                Layout.topMargin: 4

                Muted {
                    text: "Reading..."
                }

                LinkButton {
                    objectName: "readingReplaceLink"
                    width: Math.min(implicitWidth, parent.width)
                    text: "Replace without reading"
                    visible: row.item.editPending
                    onClicked: row.item.replaceCommand.execute()
                    Accessible.description: row.item.name
                }
            }

            ValueText {
                objectName: "shownValue"
                visible: row.item.isShown
                text: row.item.value
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                Layout.fillWidth: true
                // Its first line on the name's line, in its own font.
                Layout.topMargin: cells.firstBaseline - baselineOffset
                // The value is read out only once the text itself has the focus.
                Accessible.name: "Value"
                Accessible.description: row.item.name
            }

            Muted {
                objectName: "unavailableText"
                visible: row.item.isUnavailable
                text: row.item.unavailableText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 4
            }

            // The inline editor's place: see editorComponent.
            ColumnLayout {
                id: editorCell

                visible: row.item.isEditorOpen
                spacing: 0
                Layout.fillWidth: true
            }

            ErrorLine {
                objectName: "rowError"
                visible: row.item.hasError
                text: row.item.error
                Layout.fillWidth: true
            }
        }

        Muted {
            id: updatedText

            objectName: "updatedText"
            x: row.columns.updatedX
            y: 4
            width: row.columns.updatedWidth
            text: row.item.updated
            elide: Text.ElideRight
        }

        // The button strip. Where the row is narrow, "Copy" and "Edit" are in
        // the "..." menu instead.
        Row {
            id: strip

            x: row.columns.stripX
            spacing: 6

            SmallButton {
                objectName: "eyeButton"
                text: row.item.eyeText
                enabled: row.item.toggleValueCommand.canExecute
                onClicked: row.item.toggleValueCommand.execute()
                ToolTip.visible: hovered
                ToolTip.text: "Show or hide the value"
                ToolTip.delay: 600
                Accessible.description: row.item.name
            }

            SmallButton {
                objectName: "copyButton"
                text: "Copy"
                visible: !row.columns.compact
                enabled: row.item.copyValueCommand.canExecute
                onClicked: row.item.copyValueCommand.execute()
                ToolTip.visible: hovered
                ToolTip.text: "Copy the value without showing it"
                ToolTip.delay: 600
                Accessible.description: row.item.name
            }

            SmallButton {
                objectName: "editButton"
                text: "Edit"
                visible: !row.columns.compact
                enabled: row.item.editCommand.canExecute
                onClicked: row.item.editCommand.execute()
                ToolTip.visible: hovered
                ToolTip.text: "Read the value and edit it. A double-click on the row does the same."
                ToolTip.delay: 600
                Accessible.description: row.item.name
            }

            TextButton {
                id: moreButton

                objectName: "moreButton"
                text: "..."
                leftPadding: 8
                rightPadding: 8
                topPadding: 3
                bottomPadding: 3
                implicitWidth: 40
                width: 40
                onClicked: row.popUpMoreMenu()
                ToolTip.visible: hovered
                ToolTip.text: "More: history, copy to other vaults, delete"
                ToolTip.delay: 600
                Accessible.name: "More"
                Accessible.description: row.item.name
                Accessible.onPressAction: clicked()
            }
        }
    }

    Component {
        id: contextMenuComponent

        Menu {
            objectName: "contextMenu"

            MenuEntry {
                text: row.item.eyeText
                enabled: row.item.toggleValueCommand.canExecute
                onTriggered: row.item.toggleValueCommand.execute()
            }

            MenuEntry {
                text: "Copy value"
                enabled: row.item.copyValueCommand.canExecute
                onTriggered: row.item.copyValueCommand.execute()
            }

            MenuEntry {
                text: "Copy name"
                onTriggered: row.item.copyNameCommand.execute()
            }

            MenuSeparator {}

            MenuEntry {
                text: "Edit"
                enabled: row.item.editCommand.canExecute
                onTriggered: row.item.editCommand.execute()
            }

            MenuEntry {
                text: "Replace without reading"
                onTriggered: row.item.replaceCommand.execute()
            }

            MenuSeparator {}

            MenuEntry {
                text: "History"
                onTriggered: row.item.showHistoryCommand.execute()
            }

            MenuEntry {
                text: "Copy to other vaults..."
                enabled: row.item.copyToVaultsCommand.canExecute
                onTriggered: row.item.copyToVaultsCommand.execute()
            }

            MenuSeparator {}

            MenuEntry {
                text: "Delete..."
                enabled: row.item.deleteCommand.canExecute
                onTriggered: row.item.deleteCommand.execute()
            }
        }
    }

    Component {
        id: moreMenuComponent

        // Every row action: the strip's own first, so none is lost when the
        // strip has no room for "Copy" and "Edit".
        Menu {
            objectName: "moreMenu"

            MenuEntry {
                text: row.item.eyeText
                enabled: row.item.toggleValueCommand.canExecute
                onTriggered: row.item.toggleValueCommand.execute()
            }

            MenuEntry {
                text: "Copy value"
                enabled: row.item.copyValueCommand.canExecute
                onTriggered: row.item.copyValueCommand.execute()
            }

            MenuEntry {
                text: "Edit"
                enabled: row.item.editCommand.canExecute
                onTriggered: row.item.editCommand.execute()
            }

            MenuSeparator {}

            MenuEntry {
                text: "History"
                onTriggered: row.item.showHistoryCommand.execute()
            }

            MenuEntry {
                text: "Copy to other vaults..."
                enabled: row.item.copyToVaultsCommand.canExecute
                onTriggered: row.item.copyToVaultsCommand.execute()
            }

            MenuEntry {
                text: "Copy name"
                onTriggered: row.item.copyNameCommand.execute()
            }

            MenuEntry {
                text: "Replace without reading"
                onTriggered: row.item.replaceCommand.execute()
            }

            MenuSeparator {}

            MenuEntry {
                text: "Delete..."
                enabled: row.item.deleteCommand.canExecute
                onTriggered: row.item.deleteCommand.execute()
            }
        }
    }

    Component {
        id: editorComponent

        ColumnLayout {
            objectName: "inlineEditor"
            spacing: 6
            Layout.fillWidth: true

            // A replacement shown while it was typed is masked again for the next one.
            Connections {
                target: row.item

                function onViewChanged() {
                    if (!row.item.isEditorMasked)
                        revealButton.checked = false;
                }
            }

            ScrollView {
                objectName: "editScroll"
                visible: !row.item.isEditorMasked
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(160, Math.max(32, editBox.implicitHeight))
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                TextBoxArea {
                    id: editBox

                    objectName: "editBox"
                    // Holds the text only while it is the open box, so a
                    // replacement typed unseen never sits here in the clear.
                    readonly property bool inUse: row.item.isEditorOpen && !row.item.isEditorMasked

                    text: editBox.inUse ? row.item.editText : ""
                    font.family: Theme.valueFontFamily
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    selectByMouse: true
                    // A TextArea has no signal for the user's own edits; the row
                    // ignores a text equal to its own.
                    onTextChanged: {
                        if (editBox.inUse)
                            row.item.editText = text;
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: "Ctrl+Enter saves, Escape cancels"
                    ToolTip.delay: 600
                    Accessible.name: "Value"
                    Accessible.description: row.item.name
                    Keys.onPressed: event => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & Qt.ControlModifier)) {
                            row.item.saveCommand.execute();
                            event.accepted = true;
                        } else if (event.key === Qt.Key_Escape) {
                            row.item.cancelCommand.execute();
                            event.accepted = true;
                        }
                    }
                }
            }

            // The password box, its reveal button laid over its right end (a
            // sibling, so assistive technology reaches the button).
            Item {
                objectName: "passwordCell"
                visible: row.item.isEditorMasked
                implicitHeight: passwordBox.implicitHeight
                Layout.fillWidth: true

                TextBox {
                    id: passwordBox

                    objectName: "passwordBox"
                    anchors.fill: parent
                    rightPadding: revealButton.width + 8
                    text: row.item.isEditorMasked ? row.item.editText : ""
                    font.family: Theme.valueFontFamily
                    echoMode: revealButton.checked ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "\u2022"
                    placeholderText: "New value"
                    onTextEdited: row.item.editText = text
                    ToolTip.visible: hovered
                    ToolTip.text: "Enter saves, Escape cancels"
                    ToolTip.delay: 600
                    PasswordBoxGuard.name: "New value"
                    PasswordBoxGuard.description: row.item.name
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            row.item.saveCommand.execute();
                            event.accepted = true;
                        } else if (event.key === Qt.Key_Escape) {
                            row.item.cancelCommand.execute();
                            event.accepted = true;
                        }
                    }
                }

                IconButton {
                    id: revealButton

                    objectName: "revealButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    checkable: true
                    iconData: row.eyeIcon
                    text: checked ? "Hide the new value" : "Show the new value"
                    Accessible.description: row.item.name
                }
            }

            // The links go under the buttons where the column is narrow.
            Flow {
                spacing: 10
                Layout.fillWidth: true

                TextButton {
                    id: saveButton

                    objectName: "saveButton"
                    text: "Save"
                    highlighted: true
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 4
                    bottomPadding: 4
                    enabled: row.item.saveCommand.canExecute
                    onClicked: row.item.saveCommand.execute()
                    Accessible.onPressAction: clicked()
                    Accessible.description: row.item.name
                }

                TextButton {
                    objectName: "cancelButton"
                    text: "Cancel"
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 4
                    bottomPadding: 4
                    onClicked: row.item.cancelCommand.execute()
                    Accessible.onPressAction: clicked()
                    Accessible.description: row.item.name
                }

                LinkButton {
                    objectName: "editorReplaceLink"
                    width: Math.min(implicitWidth, parent.width)
                    text: "Replace without reading"
                    visible: row.item.isEditing
                    // As tall as the buttons, its text on their middle.
                    topPadding: Math.max(0, (saveButton.height - implicitContentHeight) / 2)
                    bottomPadding: topPadding
                    onClicked: row.item.replaceCommand.execute()
                    Accessible.description: row.item.name
                }

                LinkButton {
                    objectName: "editInsteadLink"
                    width: Math.min(implicitWidth, parent.width)
                    text: "Edit the current value instead"
                    visible: row.item.isReplacing
                    // As tall as the buttons, its text on their middle.
                    topPadding: Math.max(0, (saveButton.height - implicitContentHeight) / 2)
                    bottomPadding: topPadding
                    onClicked: row.item.editCommand.execute()
                    Accessible.description: row.item.name
                }
            }
        }
    }
}
