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
    // The least width the page shows whole: its rows at their narrowest. The
    // pane that holds the page keeps it at least this wide and this high
    // (scrolling beyond).
    readonly property real minimumWidth: pageColumns.minimumWidth + 24
    // The least height that leaves the list room for two rows.
    readonly property real minimumHeight: page.implicitHeight + 2 * 50

    // The rows' columns and the header's, from the room inside a row's padding
    // of 12 each side.
    SecretColumns {
        id: pageColumns

        width: root.width - 24
    }

    VaultEditorViewHandlers {
        id: handlers

        editor: root.vm
        rows: area.view
    }

    ColumnLayout {
        id: page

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

            // The filter box and the two switches, on one line while the box
            // keeps 200 of it; else the switches go on a second line.
            Item {
                id: filterRow

                readonly property real spacing: 16
                // Worked out from the page's width (the row's own), not from the
                // width the column layout gives: a height that follows that width
                // is not seen by the layout in Qt 6.4.
                readonly property bool oneLine: root.width >= 200 + 2 * spacing + needsSwitch.implicitWidth
                                                + showSwitch.implicitWidth
                readonly property real lineHeight: Math.max(filterBox.implicitHeight, needsSwitch.implicitHeight,
                                                            showSwitch.implicitHeight)
                readonly property real switchesY: oneLine ? (lineHeight - needsSwitch.height) / 2
                                                          : filterBox.height + 8

                implicitHeight: oneLine ? lineHeight : switchesY + Math.max(needsSwitch.height, showSwitch.height)
                Layout.fillWidth: true

                TextBox {
                    id: filterBox

                    objectName: "SecretFilter"
                    y: filterRow.oneLine ? (filterRow.lineHeight - height) / 2 : 0
                    width: filterRow.oneLine ? needsSwitch.x - filterRow.spacing : filterRow.width
                    text: root.vm?.filter ?? ""
                    placeholderText: "Filter secrets (Ctrl+F)"
                    selectByMouse: true
                    Accessible.name: "Filter secrets"
                    onTextEdited: {
                        if (root.vm)
                            root.vm.filter = text;
                    }
                }

                LabelledSwitch {
                    id: needsSwitch

                    objectName: "needsAttentionSwitch"
                    x: filterRow.oneLine ? showSwitch.x - filterRow.spacing - width : 0
                    y: filterRow.switchesY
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

                LabelledSwitch {
                    id: showSwitch

                    objectName: "showValuesSwitch"
                    x: filterRow.oneLine ? filterRow.width - width : needsSwitch.width + filterRow.spacing
                    y: filterRow.switchesY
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
        Item {
            objectName: "columnHeader"
            implicitHeight: nameCaption.implicitHeight
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6

            ColumnCaption {
                id: nameCaption

                width: pageColumns.nameWidth
                text: "NAME"
            }

            ColumnCaption {
                x: pageColumns.valueX
                width: pageColumns.valueWidth
                text: "VALUE"
            }

            ColumnCaption {
                x: pageColumns.updatedX
                width: pageColumns.updatedWidth
                text: "UPDATED"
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
                columns: pageColumns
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
