pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The open vault on the "Vaults" tab: its name and place, the filter and the two
// switches, the secrets one row each (SecretRow), and the lines for errors,
// results and the count. `vm` is null while no vault is open; the page then
// shows nothing.
Item {
    id: root

    property VaultEditorViewModel vm
    // Beside the assistant the page may be narrower than its columns: the name
    // column gives way first (280 down to 160), then the page is cut at its right
    // edge, so no column ever runs over another. 160 + 96 + 242 for the value,
    // date and button columns, 3 gaps of 12 and the rows' padding of 12 each side.
    readonly property real nameWidth: Math.max(160, Math.min(280, width - (160 + 96 + 242 + 3 * 12 + 24)))

    VaultEditorViewHandlers {
        id: handlers

        editor: root.vm
        rows: area.view
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.vm !== null

        // The title block
        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.bottomMargin: 10

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true

                Heading {
                    objectName: "titleText"
                    text: root.vm?.title ?? ""
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    ToolTip.visible: titleHover.hovered
                    ToolTip.text: text
                    ToolTip.delay: 600

                    HoverHandler {
                        id: titleHover
                    }
                }

                Muted {
                    objectName: "subtitleText"
                    text: root.vm?.subtitle ?? ""
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }

                SelectableMuted {
                    objectName: "placementText"
                    text: root.vm?.placement ?? ""
                    font.pixelSize: 12
                    wrapMode: TextEdit.Wrap
                    Layout.fillWidth: true
                    // A little air under the subtitle: a text box has no leading.
                    Layout.topMargin: 2
                    Accessible.name: "Placement"
                }
            }

            RowLayout {
                spacing: 16
                Layout.fillWidth: true

                TextField {
                    objectName: "SecretFilter"
                    text: root.vm?.filter ?? ""
                    placeholderText: "Filter secrets (Ctrl+F)"
                    selectByMouse: true
                    Layout.fillWidth: true
                    Accessible.name: "Filter secrets"
                    onTextEdited: {
                        if (root.vm)
                            root.vm.filter = text;
                    }
                }

                Switch {
                    objectName: "needsAttentionSwitch"
                    text: "Needs attention"
                    checked: root.vm?.needsAttentionOnly ?? false
                    onToggled: {
                        if (root.vm)
                            root.vm.needsAttentionOnly = checked;
                    }
                    Accessible.onPressAction: {
                        toggle();
                        toggled();
                    }
                }

                Switch {
                    objectName: "showValuesSwitch"
                    text: "Show values"
                    checked: root.vm?.showValues ?? false
                    onToggled: {
                        if (root.vm)
                            root.vm.showValues = checked;
                    }
                    Accessible.onPressAction: {
                        toggle();
                        toggled();
                    }
                }
            }
        }

        // The column header, over the rows' columns (see SecretRow)
        RowLayout {
            objectName: "columnHeader"
            spacing: 12
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6

            ColumnCaption {
                text: "NAME"
                Layout.minimumWidth: root.nameWidth
                Layout.preferredWidth: root.nameWidth
                Layout.maximumWidth: root.nameWidth
            }

            ColumnCaption {
                text: "VALUE"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.preferredWidth: 160
            }

            ColumnCaption {
                text: "UPDATED"
                Layout.minimumWidth: 96
                Layout.preferredWidth: 96
                Layout.maximumWidth: 96
            }

            // Over the button strip, which has no caption
            Item {
                Layout.minimumWidth: 242
                Layout.preferredWidth: 242
                Layout.maximumWidth: 242
            }
        }

        ListArea {
            id: area

            objectName: "Rows"
            busy: root.vm?.isLoading ?? false
            busyText: "Reading the secrets..."
            accessibleName: "Secrets"
            model: root.vm?.secrets ?? null
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: SecretRow {
                id: secretRow

                width: ListView.view.width
                nameWidth: root.nameWidth
                onDoubleTapped: position => handlers.onRowDoubleTapped(secretRow, position)
            }
        }

        // The message area
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.topMargin: 10

            ErrorLine {
                objectName: "errorLine"
                visible: root.vm?.hasError ?? false
                text: root.vm?.error ?? ""
                Layout.fillWidth: true
            }

            RowLayout {
                id: statusLine

                objectName: "statusLine"
                visible: root.vm?.hasStatus ?? false
                spacing: 10
                Layout.fillWidth: true

                Label {
                    id: statusText

                    objectName: "statusText"
                    text: root.vm?.status ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    // As wide as its text, and narrower (wrapping) only where the
                    // links would not fit. (A wrapping text's implicit width follows
                    // the width it is given, which the layout would chase.)
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(statusMetrics.advanceWidth) + 1
                    Layout.maximumWidth: Layout.preferredWidth
                    Layout.alignment: Qt.AlignVCenter

                    TextMetrics {
                        id: statusMetrics

                        font: statusText.font
                        text: statusText.text
                    }
                }

                LinkButton {
                    id: clearLink

                    objectName: "clearClipboardLink"
                    text: "Clear clipboard"
                    visible: root.vm?.canClearClipboard ?? false
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: root.vm?.clearClipboardCommand.execute()
                }

                LinkButton {
                    id: undoLink

                    objectName: "undoLink"
                    text: "Undo"
                    visible: root.vm?.canUndoDelete ?? false
                    enabled: root.vm?.undoDeleteCommand.canExecute ?? false
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: root.vm?.undoDeleteCommand.execute()
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            Muted {
                objectName: "footerText"
                text: root.vm?.footer ?? ""
                Layout.fillWidth: true
            }

            Muted {
                objectName: "noteText"
                text: "Values are read only when you ask, and forgotten when hidden, when you open another vault or when the window is minimised. Saving writes a new version, checked against the rules file first."
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
