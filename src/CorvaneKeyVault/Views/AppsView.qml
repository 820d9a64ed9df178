pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The "Apps" tab: every web and function app, one entry per site with a restart
// button for the site and each of its slots, and the outcome of the last
// restart under the entry's name. While the apps load, the list on show stays
// and the busy note stands above it.
Item {
    id: root

    required property AppsViewModel vm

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

                TextBox {
                    objectName: "AppFilter"
                    text: root.vm.filter
                    placeholderText: "Filter by name, slot, group or region"
                    selectByMouse: true
                    Layout.fillWidth: true
                    onTextEdited: root.vm.filter = text
                    Accessible.name: "Filter apps"
                }

                TextButton {
                    objectName: "RefreshButton"
                    text: "Refresh"
                    enabled: root.vm.refreshCommand.canExecute
                    onClicked: root.vm.refreshCommand.execute()
                    // Qt 6.4's own press action reports success without clicking.
                    Accessible.onPressAction: clicked()
                }
            }

            Muted {
                text: "Restart asks Yes or No, then waits up to 3 minutes for the app's health check path and reports the status code and time. Only the status code is kept, never the page."
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            ErrorLine {
                objectName: "ErrorLine"
                text: root.vm.error
                visible: root.vm.hasError
                Layout.fillWidth: true
            }

            BusyNote {
                objectName: "LoadingNote"
                running: root.vm.isLoading
                text: "Finding your apps..."
                Layout.fillWidth: true
            }
        }

        ListArea {
            objectName: "Apps"
            accessibleName: "Apps"
            model: root.vm.apps
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: RowFrame {
                id: group

                required property AppGroupViewModel item

                width: ListView.view.width
                Accessible.name: item.name

                // The app on the left; its restart buttons at the top right, in
                // one line while the app keeps 200 beside them, else over more
                // lines in what is left.
                Item {
                    id: cells

                    // The buttons' width in one line, and the widest button's.
                    readonly property real buttonsWidth: {
                        let width = 0;
                        for (let i = 0; i < restarts.count; ++i) {
                            const button = restarts.itemAt(i);
                            if (button)
                                width += button.implicitWidth + (i > 0 ? targets.spacing : 0);
                        }
                        return width;
                    }
                    readonly property real widestButton: {
                        let width = 0;
                        for (let i = 0; i < restarts.count; ++i) {
                            const button = restarts.itemAt(i);
                            if (button)
                                width = Math.max(width, button.implicitWidth);
                        }
                        return width;
                    }

                    anchors.left: parent.left
                    anchors.right: parent.right
                    implicitHeight: Math.max(app.implicitHeight, targets.implicitHeight)

                    ColumnLayout {
                        id: app

                        width: targets.x - 12
                        spacing: 2

                        Label {
                            objectName: "AppName"
                            text: group.item.name
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            ToolTip.text: text
                            ToolTip.visible: nameHover.hovered && truncated
                            ToolTip.delay: 600

                            HoverHandler {
                                id: nameHover
                            }
                        }

                        Muted {
                            text: group.item.description
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        Muted {
                            text: group.item.placement
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        Label {
                            objectName: "ResultLine"
                            text: group.item.result
                            textFormat: Text.PlainText
                            color: group.item.resultIsError ? Theme.errorTextColor : Theme.foregroundColor
                            wrapMode: Text.Wrap
                            visible: group.item.hasResult
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                        }

                        BusyNote {
                            objectName: "RestartNote"
                            running: group.item.isRestarting
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                        }
                    }

                    Flow {
                        id: targets

                        objectName: "Targets"
                        x: cells.width - width
                        width: Math.max(cells.widestButton, Math.min(cells.buttonsWidth, cells.width - 12 - 200))
                        spacing: 6
                        // One restart of a site or slot at a time: every button
                        // of the entry waits for it.
                        enabled: !group.item.isRestarting

                        Repeater {
                            id: restarts

                            model: group.item.targets

                            delegate: TextButton {
                                id: restart

                                required property RestartTargetViewModel item

                                objectName: "RestartButton"
                                text: restart.item.buttonText
                                leftPadding: 10
                                rightPadding: 10
                                topPadding: 3
                                bottomPadding: 3
                                onClicked: restart.item.restartCommand.execute()
                                ToolTip.text: restart.item.tip
                                ToolTip.visible: hovered && restart.item.tip !== ""
                                ToolTip.delay: 600
                                // Every entry has its Restart: the description says whose.
                                Accessible.description: restart.item.tip !== "" ? group.item.name + ". " + restart.item.tip
                                                                                : group.item.name
                                // Qt 6.4's own press action reports success without clicking.
                                Accessible.onPressAction: clicked()
                            }
                        }
                    }
                }
            }
        }

        Muted {
            objectName: "SummaryLine"
            text: root.vm.summary
            Layout.fillWidth: true
            Layout.topMargin: 10
        }
    }
}
