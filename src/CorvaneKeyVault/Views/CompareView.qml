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
// 32 for the row's tick box, 300 for the name and its tag, and an equal share of
// the rest for each compared vault, header name k above cell k of every row.
Item {
    id: root

    required property CompareViewModel vm

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        VaultTickColumn {
            choices: root.vm.choices
            command: root.vm.compareCommand
            actionText: "Compare"
            actionName: "compareButton"
        }

        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                // A layout inside a layout fills its height unless told not to.
                Layout.fillHeight: false

                RowLayout {
                    spacing: 16
                    Layout.fillWidth: true

                    TextField {
                        objectName: "compareFilter"
                        text: root.vm.filter
                        placeholderText: "Filter secrets"
                        onTextEdited: root.vm.filter = text
                        Layout.fillWidth: true
                        Accessible.name: "Filter secrets"
                    }

                    Switch {
                        objectName: "compareValuesSwitch"
                        text: "Compare values"
                        checked: root.vm.compareValues
                        enabled: !root.vm.isBusy
                        onToggled: root.vm.compareValues = checked
                        // Qt 6.4's own actions report success without switching.
                        Accessible.onPressAction: if (enabled) root.vm.compareValues = !root.vm.compareValues
                        Accessible.onToggleAction: if (enabled) root.vm.compareValues = !root.vm.compareValues
                    }

                    Switch {
                        objectName: "showAllSwitch"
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

                        RowLayout {
                            spacing: 10

                            Label {
                                objectName: "tickedCount"
                                text: root.vm.tickedCount + " ticked. Copy from"
                                textFormat: Text.PlainText
                                Layout.alignment: Qt.AlignVCenter
                            }

                            ComboBox {
                                objectName: "sourceBox"
                                model: root.vm.columns
                                currentIndex: root.vm.sourceIndex
                                onActivated: index => root.vm.sourceIndex = index
                                Layout.minimumWidth: 200
                                Accessible.name: "Copy from"
                            }

                            Button {
                                objectName: "syncButton"
                                text: "Copy to the other vaults..."
                                highlighted: true
                                enabled: root.vm.syncCommand.canExecute
                                onClicked: root.vm.syncCommand.execute()
                                Accessible.onPressAction: clicked()
                            }

                            LinkButton {
                                objectName: "clearTicksButton"
                                text: "Clear"
                                enabled: root.vm.clearTicksCommand.canExecute
                                onClicked: root.vm.clearTicksCommand.execute()
                                Layout.alignment: Qt.AlignVCenter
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
                    objectName: "secretCaption"
                    text: "SECRET"
                    Layout.preferredWidth: 300
                }

                Item {
                    id: headerCells

                    implicitHeight: headerRow.implicitHeight
                    Layout.fillWidth: true

                    Row {
                        id: headerRow

                        Repeater {
                            id: headerRepeater

                            model: root.vm.columns

                            ColumnCaption {
                                id: headerCell

                                required property string modelData

                                objectName: "columnCaption"
                                width: headerCells.width / headerRepeater.count
                                text: modelData
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                ToolTip.text: modelData
                                ToolTip.visible: headerHover.hovered && truncated
                                ToolTip.delay: 500

                                HoverHandler {
                                    id: headerHover
                                }
                            }
                        }
                    }
                }
            }

            ListArea {
                objectName: "compareRows"
                busy: root.vm.isBusy
                busyText: root.vm.busyText
                accessibleName: "Compared secrets"
                model: root.vm.rows
                Layout.fillWidth: true
                Layout.fillHeight: true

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

                        CheckBox {
                            objectName: "rowTick"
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
                            Layout.preferredWidth: 300
                            Layout.maximumWidth: 300
                            Layout.alignment: Qt.AlignVCenter

                            CutLabel {
                                objectName: "rowName"
                                text: row.item.name
                                Layout.maximumWidth: 200
                            }

                            Tag {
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
                                    id: cellRepeater

                                    model: row.item.cells

                                    CutLabel {
                                        id: cell

                                        // A CompareCellViewModel: its text and whether it is a marker.
                                        required property var modelData
                                        required property int index

                                        objectName: "compareCell"
                                        width: cellArea.width / cellRepeater.count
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

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                Layout.topMargin: 10
                Layout.fillHeight: false

                ErrorLine {
                    objectName: "compareError"
                    text: root.vm.error
                    visible: root.vm.hasError
                    Layout.fillWidth: true
                }

                StatusNote {
                    objectName: "compareStatus"
                    text: root.vm.status
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
