pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The "Find" tab: a search over the secret names of every listed vault, one row
// per hit with its vault and region. The main window focuses the search box by
// its object name ("FindText") on Ctrl+F, so the name must stay.
Item {
    id: root

    required property FindViewModel vm

    // The columns' widths and places, shared by the header and the rows so
    // that each caption stands over its column; `cellsWidth` is the room inside
    // a row's padding. Where the page is narrow the secret's name (which takes
    // the rest) keeps 140 while the vault column gives way from 260 to 100 and
    // the region's from 180 to 90, then the name goes down to 100; cut texts end
    // in an ellipsis and show whole in a tool tip. Narrower still, the page
    // scrolls sideways.
    readonly property real gap: 12
    readonly property real buttonsWidth: 212
    readonly property real minimumCellsWidth: 100 + 100 + 90 + 3 * gap + buttonsWidth
    // The page's least width: narrower, it scrolls sideways.
    readonly property real leastWidth: minimumCellsWidth + 2 * 12 + 2 * 12
    readonly property real cellsWidth: Math.max(minimumCellsWidth, scroller.width - 2 * 12 - 2 * 12)
    readonly property real textsWidth: cellsWidth - 3 * gap - buttonsWidth
    readonly property real vaultWidth: Math.max(100, Math.min(260, textsWidth - 140 - 180))
    readonly property real regionWidth: Math.max(90, Math.min(180, textsWidth - 140 - vaultWidth))
    readonly property real secretWidth: textsWidth - vaultWidth - regionWidth
    readonly property real vaultX: secretWidth + gap
    readonly property real regionX: vaultX + vaultWidth + gap
    readonly property real buttonsX: regionX + regionWidth + gap

    Flickable {
        id: scroller

        objectName: "FindScroller"
        anchors.fill: parent
        contentWidth: root.cellsWidth + 2 * 12 + 2 * 12
        contentHeight: height - (sideways.visible ? sideways.height : 0)
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        // Moved by its scroll bar only: a drag on the page selects text.
        interactive: false
        clip: true

        ScrollBar.horizontal: ScrollBar {
            id: sideways

            objectName: "FindScrollBar"
            policy: scroller.contentWidth > scroller.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            x: 12
            y: 12
            width: scroller.contentWidth - 24
            height: scroller.contentHeight - 24
            spacing: 0

            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.bottomMargin: 10

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true

                    TextBox {
                        objectName: "FindText"
                        text: root.vm.text
                        placeholderText: "Part of a secret name, for example SecurityCheck or ConnectionStrings:Main"
                        selectByMouse: true
                        Layout.fillWidth: true
                        onTextEdited: root.vm.text = text
                        Keys.onReturnPressed: root.vm.searchCommand.execute()
                        Keys.onEnterPressed: root.vm.searchCommand.execute()
                        Accessible.name: "Find secrets by name"
                    }

                    TextButton {
                        objectName: "SearchButton"
                        text: "Search"
                        highlighted: true
                        enabled: root.vm.searchCommand.canExecute
                        onClicked: root.vm.searchCommand.execute()
                        // Qt 6.4's own press action reports success without clicking.
                        Accessible.onPressAction: clicked()
                    }
                }

                Muted {
                    text: "Searches secret names in every vault you can see. A : also matches --, as .NET configuration keys do. Leave it empty to list every secret. Values are never read."
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            Item {
                implicitHeight: secretCaption.implicitHeight
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 6

                ColumnCaption {
                    id: secretCaption

                    objectName: "Caption"
                    width: root.secretWidth
                    text: "SECRET"
                }
                ColumnCaption {
                    objectName: "Caption"
                    x: root.vaultX
                    width: root.vaultWidth
                    text: "VAULT"
                }
                ColumnCaption {
                    objectName: "Caption"
                    x: root.regionX
                    width: root.regionWidth
                    text: "REGION"
                }
            }

            ListArea {
                objectName: "Results"
                busy: root.vm.isSearching
                busyText: "Searching every vault..."
                accessibleName: "Secrets found"
                model: root.vm.results
                delegate: RowFrame {
                    id: row

                    required property FindRowViewModel item
                    // Hits of several vaults mix: a row and its buttons say both.
                    readonly property string accessibleName: item.secretName + " in " + item.vaultName

                    width: ListView.view.width
                    Accessible.name: accessibleName

                    // Each cell centred on the row's line, where the header says.
                    Item {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        implicitHeight: buttons.implicitHeight

                        Label {
                            objectName: "SecretName"
                            text: row.item.secretName
                            textFormat: Text.PlainText
                            // A cut name keeps its start and its end, which tell names apart.
                            elide: Text.ElideMiddle
                            width: root.secretWidth
                            anchors.verticalCenter: parent.verticalCenter
                            ToolTip.text: text
                            ToolTip.visible: nameHover.hovered
                            ToolTip.delay: 600

                            HoverHandler {
                                id: nameHover
                            }
                        }

                        Label {
                            objectName: "VaultName"
                            text: row.item.vaultName
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            x: root.vaultX
                            width: root.vaultWidth
                            anchors.verticalCenter: parent.verticalCenter
                            ToolTip.text: text
                            ToolTip.visible: vaultHover.hovered && truncated
                            ToolTip.delay: 600

                            HoverHandler {
                                id: vaultHover
                            }
                        }

                        CutLabel {
                            objectName: "Region"
                            x: root.regionX
                            width: root.regionWidth
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.item.region
                            color: Theme.baseMediumColor
                        }

                        Row {
                            id: buttons

                            x: root.buttonsX
                            spacing: 6

                            SmallButton {
                                objectName: "OpenButton"
                                text: "Open"
                                onClicked: row.item.openCommand.execute()
                                ToolTip.text: "Open the vault in the editor, filtered to this secret"
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                Accessible.description: row.accessibleName + ". " + ToolTip.text
                            }

                            SmallButton {
                                objectName: "CopyButton"
                                text: "Copy"
                                enabled: row.item.copyValueCommand.canExecute
                                onClicked: row.item.copyValueCommand.execute()
                                ToolTip.text: "Copy the value without showing it"
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                Accessible.description: row.accessibleName + ". " + ToolTip.text
                            }

                            TextButton {
                                objectName: "HistoryButton"
                                text: "History"
                                leftPadding: 8
                                rightPadding: 8
                                topPadding: 3
                                bottomPadding: 3
                                onClicked: row.item.showHistoryCommand.execute()
                                // Qt 6.4's own press action reports success without clicking.
                                Accessible.onPressAction: clicked()
                                Accessible.description: row.accessibleName
                            }
                        }
                    }
                }
                Layout.fillWidth: true
                Layout.fillHeight: true
            }

            ColumnLayout {
                spacing: 6
                // The lines take no room at all while none of them shows.
                visible: root.vm.hasError || root.vm.hasProblems || root.vm.hasStatus || root.vm.hasSummary
                Layout.fillWidth: true
                Layout.topMargin: 10

                ErrorLine {
                    id: errorLine

                    objectName: "ErrorLine"
                    text: root.vm.error
                    visible: root.vm.hasError
                    Layout.fillWidth: true
                }

                Muted {
                    id: problemsLine

                    objectName: "ProblemsLine"
                    text: root.vm.problems
                    visible: root.vm.hasProblems
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    ToolTip.text: root.vm.problemsDetail
                    ToolTip.visible: problemsHover.hovered && root.vm.hasProblemsDetail
                    ToolTip.delay: 400
                    // A screen reader has no pointer to hover with.
                    Accessible.description: root.vm.problemsDetail

                    HoverHandler {
                        id: problemsHover
                    }
                }

                StatusNote {
                    id: statusNote

                    objectName: "StatusNote"
                    text: root.vm.status
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Muted {
                    id: summaryLine

                    objectName: "SummaryLine"
                    text: root.vm.summary
                    visible: root.vm.hasSummary
                    Layout.fillWidth: true
                }
            }
        }
    }
}
