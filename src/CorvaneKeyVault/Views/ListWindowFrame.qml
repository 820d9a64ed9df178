pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop

// The layout the history, recent-changes and deleted-secrets windows share: 16
// around everything; at the top a heading over the vault's name, the window's
// own controls on the right with "Refresh" last, and any notes under them; then
// the column header, and the list filling the rest with the message lines at
// its foot, or in its place while it has no rows (ListArea). The rows repeat the header's widths (`widths`, -1 for the one column
// that takes the rest): a fixed cell sets its Layout.preferredWidth and
// Layout.minimumWidth to `cellWidth(column)`, the rest's cell fills with a
// minimum of 0. A fixed column has its width from `widths` unless the window is
// too narrow for the rest column to get `restWidth`: then the columns listed in
// `giveWay` give up width, in that order, each down to its `minimumWidths`.
Item {
    id: frame

    required property string heading
    required property string vaultName
    required property AsyncRelayCommand refreshCommand
    // Controls before "Refresh", and the lines under the heading.
    property alias tools: toolsRow.data
    property alias notes: notesColumn.data
    // The lines about the list (errors, status, summary).
    property alias messages: area.messages
    property list<string> captions
    property list<int> widths
    property list<int> minimumWidths
    property list<int> giveWay
    property int restWidth: 0
    // The fixed columns' widths as laid out, 0 for the rest column.
    readonly property list<int> columnWidths: fitColumns(width - 2 * frame.margin - 2 * frame.cellInset)
    // Between the heading and the controls.
    property int toolSpacing: 16
    // Below the top block.
    property int topGap: 10

    property alias busy: area.busy
    property alias busyText: area.busyText
    property alias listName: area.accessibleName
    property alias model: area.model
    property alias delegate: area.delegate
    readonly property alias view: area.view

    // Around everything, and between a row's edge and its first and last cells.
    readonly property int margin: 16
    readonly property int cellInset: 12
    readonly property int columnSpacing: 12

    // The width of a fixed column; 0 for the column that takes the rest.
    function cellWidth(column: int): real {
        return frame.columnWidths[column] ?? 0
    }

    function fitColumns(available: real): list<int> {
        let fitted = []
        let rest = available - frame.columnSpacing * (frame.widths.length - 1)
        for (let column = 0; column < frame.widths.length; ++column) {
            fitted.push(Math.max(frame.widths[column], 0))
            rest -= fitted[column]
        }
        for (const column of frame.giveWay) {
            if (rest >= frame.restWidth)
                break
            const spare = fitted[column] - frame.minimumWidths[column]
            const given = Math.max(0, Math.min(spare, Math.ceil(frame.restWidth - rest)))
            fitted[column] -= given
            rest += given
        }
        return fitted
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: frame.margin
        spacing: 0

        // Layouts stretch by default; only the list takes the height left.
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.bottomMargin: frame.topGap

            RowLayout {
                spacing: frame.toolSpacing
                Layout.fillWidth: true

                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignTop

                    CutLabel {
                        objectName: "HeadingText"
                        text: frame.heading
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        Layout.fillWidth: true
                    }

                    CutLabel {
                        objectName: "VaultText"
                        text: frame.vaultName
                        color: Theme.baseMediumColor
                        Layout.fillWidth: true
                    }
                }

                RowLayout {
                    id: toolsRow

                    spacing: frame.toolSpacing
                    visible: children.length > 0
                    Layout.alignment: Qt.AlignTop
                }

                TextButton {
                    objectName: "RefreshButton"
                    text: "Refresh"
                    enabled: frame.refreshCommand.canExecute
                    onClicked: frame.refreshCommand.execute()
                    Layout.alignment: Qt.AlignTop
                    Accessible.onPressAction: clicked()
                }
            }

            ColumnLayout {
                id: notesColumn

                spacing: 8
                visible: children.length > 0
                Layout.fillWidth: true
            }
        }

        RowLayout {
            objectName: "ColumnHeader"
            spacing: frame.columnSpacing
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.leftMargin: frame.cellInset
            Layout.rightMargin: frame.cellInset
            Layout.bottomMargin: 6

            Repeater {
                model: frame.captions

                ColumnCaption {
                    required property string modelData
                    required property int index

                    text: modelData
                    elide: Text.ElideRight
                    Layout.fillWidth: frame.widths[index] < 0
                    Layout.minimumWidth: frame.cellWidth(index)
                    Layout.preferredWidth: frame.cellWidth(index)
                }
            }
        }

        ListArea {
            id: area

            objectName: "ListArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
