pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The "Compare" tab: tick vaults on the left, compare them by name or by value,
// and read the matrix of secret names against the compared vaults. Ticked rows
// can be copied from one compared vault to the others.
//
// The matrix lines up because the header and every row share the same columns:
// 32 for the row's tick box, the SECRET column as wide as its widest name and tag
// need (300 at most), and an equal share of the rest for each compared vault,
// header name k above cell k of every row. Where the vaults' columns lack the
// room their names need on two lines, SECRET gives way first, down to 160 (a
// name it cuts keeps its start and its end, which tell secrets apart); then
// fewer vaults show, and a scroll bar right under the rows brings in the others,
// a whole column at a time.
//
// Where the page is narrow the tick column gives way from 260 to 190 before the
// page (`leastWidth`, which the assistant's dock gives way to) scrolls sideways.
Item {
    id: root

    required property CompareViewModel vm
    // The least width of the page beside the tick column: what the smallest
    // window leaves beside the tick column at its least (720, less 4 and 12 of
    // margins on each side, less 190), so that only beside the assistant the
    // page scrolls sideways.
    readonly property real leastSideWidth: 498
    readonly property real tickWidth: Math.max(190, Math.min(260, root.width - 24 - root.leastSideWidth))
    readonly property real leastWidth: 24 + 190 + root.leastSideWidth
    // The error line stands with the action that set it: a failed copy where
    // the copy card stands (it goes with the ticks once the vaults are read
    // again), the rest under Compare.
    property bool errorFromCopy

    Connections {
        target: root.vm

        function onErrorChanged() {
            root.errorFromCopy = root.vm.syncCommand.isRunning
        }
    }

    // The width of the page's right-hand part: the page less its margins and the
    // tick column. The widths inside follow it, not what the layouts give: a Qt 6.4
    // layout does not take up a change that its own laying out caused.
    readonly property real sideWidth: Math.max(root.leastSideWidth, root.width - 24 - root.tickWidth)
    // Under the filter, the switches leave it room for what is typed.
    readonly property bool narrowFilter: root.sideWidth < 200 + valuesSwitch.implicitWidth + showAllSwitch.implicitWidth + 2 * 16
    // Counts the changes of the rows, for the widths that follow their names.
    property int rowsChanged: 0
    readonly property real secretNeed: {
        root.rowsChanged;
        let widest = Math.ceil(secretCaption.implicitWidth);
        const rows = root.vm.rows;
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.at(i) as CompareRowViewModel;
            if (!row)
                continue;
            const name = Math.min(Math.ceil(nameMetrics.advanceWidth(row.name)), root.nameMaximum);
            widest = Math.max(widest, name + (row.expectedToDiffer ? Math.ceil(differsProbe.implicitWidth) : 0));
        }
        return Math.min(widest, 300);
    }
    readonly property int nameMaximum: 200
    // What the header's margins (12 each) and the tick box leave SECRET and the vaults.
    readonly property real matrixRoom: Math.max(0, root.sideWidth - 24 - 32)
    readonly property real secretWidth: Math.max(Math.min(root.secretNeed, 160),
                                                 Math.min(root.secretNeed, root.matrixRoom - root.columnCount * root.columnNeed))
    // The vault columns: as many as have room for their names, each an equal share.
    readonly property int columnCount: root.vm.columns.length
    readonly property real columnNeed: {
        let widest = 0;
        for (let i = 0; i < headerRepeater.count; ++i) {
            const caption = headerRepeater.itemAt(i) as NameCaption;
            if (caption)
                widest = Math.max(widest, caption.wholeWidth);
        }
        // Room for the widest cell ("yes", "off", "#27"), and at most about 16
        // characters a line: every vault name Azure allows (24 characters) fits.
        return Math.min(Math.max(widest, 48), 112);
    }
    readonly property real cellsRoom: Math.max(0, root.matrixRoom - root.secretWidth)
    readonly property int shownColumns: root.columnCount === 0 ? 0
        : Math.max(1, Math.min(root.columnCount, Math.floor(root.cellsRoom / root.columnNeed)))
    readonly property real columnWidth: root.shownColumns > 0 ? root.cellsRoom / root.shownColumns : 0
    readonly property int firstColumn: Math.max(0, Math.min(Math.round(columnScroller.position * root.columnCount),
                                                            root.columnCount - root.shownColumns))

    function isShown(column: int): bool {
        return column >= root.firstColumn && column < root.firstColumn + root.shownColumns;
    }

    Connections {
        target: root.vm.rows

        function onModelReset() {
            ++root.rowsChanged;
        }
        function onRowsInserted() {
            ++root.rowsChanged;
        }
        function onRowsRemoved() {
            ++root.rowsChanged;
        }
    }

    Connections {
        target: root.vm

        function onColumnsChanged() {
            columnScroller.position = 0;
        }
    }

    // The font of a row's name, and its tag, measured for the SECRET column.
    Label {
        id: nameProbe

        visible: false
    }

    FontMetrics {
        id: nameMetrics

        font: nameProbe.font
    }

    Tag {
        id: differsProbe

        visible: false
        text: "expected to differ"
        kind: "differs"
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        VaultTickColumn {
            id: tickColumn

            columnWidth: root.tickWidth
            choices: root.vm.choices
            command: root.vm.compareCommand
            actionText: "Compare"
            actionName: "compareButton"

            actionNotes: ErrorLine {
                objectName: "compareError"
                text: root.vm.error
                visible: root.vm.hasError && !root.errorFromCopy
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

            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                // A layout inside a layout fills its height unless told not to.
                Layout.fillHeight: false

                // The filter and the two switches; in a narrow page the switches
                // go under the filter.
                GridLayout {
                    columns: root.narrowFilter ? 2 : 3
                    columnSpacing: 16
                    rowSpacing: 8
                    Layout.fillWidth: true

                    TextBox {
                        objectName: "compareFilter"
                        text: root.vm.filter
                        placeholderText: "Filter secrets"
                        onTextEdited: root.vm.filter = text
                        Layout.fillWidth: true
                        Layout.columnSpan: root.narrowFilter ? 2 : 1
                        Accessible.name: "Filter secrets"
                    }

                    LabelledSwitch {
                        id: valuesSwitch

                        objectName: "compareValuesSwitch"
                        text: "Compare values"
                        checked: root.vm.compareValues
                        enabled: !root.vm.isBusy
                        onToggled: root.vm.compareValues = checked
                        // Qt 6.4's own actions report success without switching.
                        Accessible.onPressAction: if (enabled) root.vm.compareValues = !root.vm.compareValues
                        Accessible.onToggleAction: if (enabled) root.vm.compareValues = !root.vm.compareValues
                    }

                    LabelledSwitch {
                        id: showAllSwitch

                        objectName: "showAllSwitch"
                        // Under the filter, the switches' columns span the filter's width.
                        Layout.fillWidth: root.narrowFilter
                        text: "Show all"
                        checked: root.vm.showAll
                        onToggled: root.vm.showAll = checked
                        Accessible.onPressAction: root.vm.showAll = !root.vm.showAll
                        Accessible.onToggleAction: root.vm.showAll = !root.vm.showAll
                    }
                }

                Muted {
                    objectName: "legend"
                    text: "yes means the secret is in that vault and - means it is missing. With Compare values on, the same letter means the same value; off is disabled and ? is not readable. Values are compared inside Corvane and never shown. Rules from the rules file in Settings are applied."
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Label {
                    objectName: "compareSummary"
                    text: root.vm.summary
                    visible: root.vm.hasSummary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Card {
                    objectName: "tickedCard"
                    visible: root.vm.hasTicked
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 8
                    bottomPadding: 8
                    Layout.fillWidth: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 6

                        // The count, the source, and the two actions, on as many
                        // lines as the page's width needs.
                        Flow {
                            id: tickedActions

                            spacing: 10
                            Layout.fillWidth: true

                            Label {
                                objectName: "tickedCount"
                                height: sourceBox.height
                                text: root.vm.tickedCount + " ticked. Copy from"
                                textFormat: Text.PlainText
                                verticalAlignment: Text.AlignVCenter
                            }

                            ChoiceBox {
                                id: sourceBox

                                objectName: "sourceBox"
                                // Wide enough for the longest vault name, 200 at least.
                                width: Math.min(tickedActions.width, Math.max(200, implicitWidth))
                                implicitContentWidthPolicy: ComboBox.WidestText
                                model: root.vm.columns
                                currentIndex: root.vm.sourceIndex
                                onActivated: index => root.vm.sourceIndex = index
                                Accessible.name: "Copy from"
                            }

                            TextButton {
                                objectName: "syncButton"
                                text: "Copy to the other vaults..."
                                highlighted: true
                                enabled: root.vm.syncCommand.canExecute
                                onClicked: root.vm.syncCommand.execute()
                                Accessible.onPressAction: clicked()
                            }

                            Item {
                                width: clearTicks.width
                                height: sourceBox.height

                                LinkButton {
                                    id: clearTicks

                                    objectName: "clearTicksButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Clear"
                                    enabled: root.vm.clearTicksCommand.canExecute
                                    onClicked: root.vm.clearTicksCommand.execute()
                                }
                            }
                        }

                        Muted {
                            objectName: "sourceNote"
                            text: root.vm.sourceNote
                            visible: root.vm.hasSourceNote
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }

                ErrorLine {
                    objectName: "copyError"
                    text: root.vm.error
                    visible: root.vm.hasError && root.errorFromCopy
                    Layout.fillWidth: true
                }
            }

            RowLayout {
                objectName: "matrixHeader"
                spacing: 0
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 6
                Layout.fillHeight: false

                Item {
                    Layout.preferredWidth: 32
                }

                ColumnCaption {
                    id: secretCaption

                    objectName: "secretCaption"
                    text: "SECRET"
                    Layout.preferredWidth: root.secretWidth
                    Layout.minimumWidth: root.secretWidth
                    Layout.maximumWidth: root.secretWidth
                    Layout.alignment: Qt.AlignBottom
                }

                Item {
                    id: headerCells

                    implicitHeight: headerRow.implicitHeight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom

                    Row {
                        id: headerRow

                        Repeater {
                            id: headerRepeater

                            model: root.vm.columns

                            NameCaption {
                                required property string modelData
                                required property int index

                                objectName: "columnCaption"
                                visible: root.isShown(index)
                                // Names on one line stand level with the second line of others.
                                anchors.bottom: parent?.bottom
                                width: root.columnWidth
                                text: modelData
                            }
                        }
                    }
                }
            }

            ListArea {
                id: rowsArea

                objectName: "compareRows"
                busy: root.vm.isBusy
                busyText: root.vm.busyText
                accessibleName: "Compared secrets"
                model: root.vm.rows
                Layout.fillWidth: true
                Layout.fillHeight: true
                // Two rows at least: a shorter window scrolls the page. With
                // vaults out of view, no taller than its rows, so that the
                // scroll bar that brings them in stands right under them.
                Layout.minimumHeight: 90
                Layout.maximumHeight: columnScroller.visible && !root.vm.isBusy
                                      ? Math.max(90, rowsArea.view.contentHeight) : Infinity

                delegate: RowFrame {
                    id: row

                    required property CompareRowViewModel item

                    objectName: "compareRow"
                    width: ListView.view.width
                    Accessible.name: item.name

                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0

                        LabelledCheckBox {
                            objectName: "rowTick"
                            // The box alone, in its column of 32.
                            rightPadding: 0
                            spacing: 0
                            checked: row.item.isTicked
                            onToggled: row.item.isTicked = checked
                            // Qt 6.4's own actions report success without ticking.
                            Accessible.onPressAction: row.item.isTicked = !row.item.isTicked
                            Accessible.onToggleAction: row.item.isTicked = !row.item.isTicked
                            Layout.preferredWidth: 32
                            Layout.alignment: Qt.AlignVCenter
                            Accessible.name: row.item.name
                            Accessible.description: "Tick to copy this secret between vaults"
                            ToolTip.text: "Tick to copy this secret between vaults"
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                        }

                        RowLayout {
                            spacing: 0
                            Layout.preferredWidth: root.secretWidth
                            Layout.minimumWidth: root.secretWidth
                            Layout.maximumWidth: root.secretWidth
                            Layout.alignment: Qt.AlignVCenter

                            CutLabel {
                                objectName: "rowName"
                                text: row.item.name
                                // Names of one family share their start.
                                elide: Text.ElideMiddle
                                Layout.maximumWidth: Math.min(root.nameMaximum, root.secretWidth
                                                              - (differsTag.visible ? differsTag.implicitWidth : 0))
                            }

                            Tag {
                                id: differsTag

                                objectName: "differsTag"
                                visible: row.item.expectedToDiffer
                                text: "expected to differ"
                                kind: "differs"
                                ToolTip.text: "The rules file says this value differs per vault"
                                ToolTip.visible: tagHover.hovered
                                ToolTip.delay: 600

                                HoverHandler {
                                    id: tagHover
                                }
                            }

                            Item {
                                Layout.fillWidth: true
                            }
                        }

                        Item {
                            id: cellArea

                            implicitHeight: cellRow.implicitHeight
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter

                            Row {
                                id: cellRow

                                Repeater {
                                    model: row.item.cells

                                    CutLabel {
                                        id: cell

                                        // A CompareCellViewModel: its text and whether it is a marker.
                                        required property var modelData
                                        required property int index

                                        objectName: "compareCell"
                                        visible: root.isShown(index)
                                        width: root.columnWidth
                                        text: modelData.text
                                        horizontalAlignment: Text.AlignHCenter
                                        font.weight: Font.DemiBold
                                        color: modelData.isMarker ? Theme.baseMediumColor : Theme.foregroundColor
                                        // Many vaults leave little room: a cut cell names its vault too.
                                        toolTipText: root.vm.columns[index] + ": " + text
                                        // "yes" or "A" alone says nothing without its column.
                                        Accessible.description: toolTipText
                                    }
                                }
                            }
                        }
                    }
                }
            }

            ScrollBar {
                id: columnScroller

                objectName: "columnScroller"
                visible: root.shownColumns < root.columnCount
                orientation: Qt.Horizontal
                policy: ScrollBar.AlwaysOn
                size: root.columnCount > 0 ? root.shownColumns / root.columnCount : 1
                stepSize: root.columnCount > 0 ? 1 / root.columnCount : 1
                snapMode: ScrollBar.SnapAlways
                // A wider page shows more columns: the bar keeps within its track.
                onSizeChanged: position = Math.max(0, Math.min(position, 1 - size))
                Layout.fillWidth: true
                // Under the vault columns, the part of the matrix it moves.
                Layout.leftMargin: 12 + 32 + root.secretWidth
                Layout.rightMargin: 12
                Accessible.name: "Compared vaults"
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                Layout.topMargin: 10
                Layout.fillHeight: false

                StatusNote {
                    objectName: "compareStatus"
                    text: root.vm.status
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            // The room the rows leave while they stand short of the foot.
            Item {
                Layout.fillHeight: columnScroller.visible
                Layout.fillWidth: true
            }
        }
    }
}
