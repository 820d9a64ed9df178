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

    // The columns' widths, shared by the header and the rows so that each
    // caption stands over its column; the secret's name takes the rest.
    readonly property int vaultWidth: 260
    readonly property int regionWidth: 180
    readonly property int buttonsWidth: 212

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.bottomMargin: 10

            RowLayout {
                spacing: 8
                Layout.fillWidth: true

                TextField {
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

                Button {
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

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6

            ColumnCaption {
                objectName: "Caption"
                text: "SECRET"
                Layout.fillWidth: true
            }
            ColumnCaption {
                objectName: "Caption"
                text: "VAULT"
                Layout.preferredWidth: root.vaultWidth
            }
            ColumnCaption {
                objectName: "Caption"
                text: "REGION"
                Layout.preferredWidth: root.regionWidth
            }
            Item {
                Layout.preferredWidth: root.buttonsWidth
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

                RowLayout {
                    anchors.fill: parent
                    spacing: 12

                    Label {
                        objectName: "SecretName"
                        text: row.item.secretName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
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
                        elide: Text.ElideRight
                        Layout.preferredWidth: root.vaultWidth
                        Layout.alignment: Qt.AlignVCenter
                        ToolTip.text: text
                        ToolTip.visible: vaultHover.hovered && truncated
                        ToolTip.delay: 600

                        HoverHandler {
                            id: vaultHover
                        }
                    }

                    Muted {
                        objectName: "Region"
                        text: row.item.region
                        elide: Text.ElideRight
                        Layout.preferredWidth: root.regionWidth
                        Layout.alignment: Qt.AlignVCenter
                    }

                    Row {
                        spacing: 6
                        Layout.preferredWidth: root.buttonsWidth
                        Layout.alignment: Qt.AlignVCenter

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

                        Button {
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
