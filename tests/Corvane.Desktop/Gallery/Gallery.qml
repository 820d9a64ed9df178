import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop

// Every shared component with representative content, for the screenshots in
// both themes and the accessibility check.
ApplicationWindow {
    id: window

    width: 860
    height: 800
    title: "Corvane components"
    Universal.theme: Theme.universalTheme
    color: Theme.backgroundColor

    header: HeaderBar {
        RowLayout {
            anchors.fill: parent
            spacing: 8

            Heading {
                text: "Corvane Key Vault"
                Layout.leftMargin: 8
            }

            Item {
                Layout.fillWidth: true
            }

            IconButton {
                text: "Ask the assistant"
                iconData: CorvaneStyles.iconAssistant
            }

            AccountButton {
                text: "JD"
                Accessible.name: "Account: jane.doe@contoso.com"
            }
        }
    }

    footer: StatusBar {
        StatusBarButton {
            text: "Assistant"
            checkable: true
            checked: true
            iconData: CorvaneStyles.iconAssistant
        }

        StatusBarButton {
            text: "Dock"
            iconData: CorvaneStyles.iconDock
        }

        StatusBarButton {
            text: "Pop out"
            iconData: CorvaneStyles.iconPopOut
            enabled: false
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            Layout.fillWidth: true

            TabItem {
                text: "Vaults"
            }

            TabItem {
                text: "Find"
            }

            TabItem {
                text: "Compare"
            }

            TabItem {
                text: "Rules check"
            }

            TabItem {
                text: "Apps"
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 10

            Heading {
                text: "kv-contoso-prod"
            }

            Muted {
                text: "West Europe · 42 secrets · updated 2026-03-14 09:30"
            }

            SelectableMuted {
                text: "https://kv-contoso-prod.vault.azure.net/"
                Layout.fillWidth: true
            }

            Card {
                Layout.fillWidth: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    RowLayout {
                        spacing: 0

                        Label {
                            text: "Badges"
                        }

                        Tag {
                            text: "3 versions"
                        }

                        Tag {
                            text: "warn"
                            kind: "warn"
                        }

                        Tag {
                            text: "differs"
                            kind: "differs"
                        }

                        Tag {
                            text: "source"
                            kind: "source"
                        }

                        Tag {
                            text: "target"
                            kind: "target"
                        }

                        Tag {
                            text: "failed"
                            kind: "failed"
                        }
                    }

                    RowLayout {
                        spacing: 8

                        ValueField {
                            text: "Server=db;User=app"
                            Accessible.name: "New value"
                            Layout.fillWidth: true
                        }

                        SmallButton {
                            text: "Save"
                        }
                    }

                    // Disabled controls stay readable, only fainter.
                    RowLayout {
                        spacing: 8

                        Label {
                            text: "Disabled"
                        }

                        SmallButton {
                            text: "Save"
                            enabled: false
                            Accessible.description: "Disabled sample"
                        }

                        IconButton {
                            text: "Clear the conversation"
                            iconData: CorvaneStyles.iconClear
                            enabled: false
                        }

                        LinkButton {
                            text: "Open in the Azure portal"
                        }

                        Muted {
                            text: "(not for this vault)"
                            enabled: false
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 6
                spacing: 12

                ColumnCaption {
                    text: "NAME"
                    Layout.preferredWidth: 220
                }

                ColumnCaption {
                    text: "VALUE"
                    Layout.fillWidth: true
                }

                ColumnCaption {
                    text: "UPDATED"
                    Layout.preferredWidth: 110
                }

                Item {
                    Layout.preferredWidth: 58 + 12 + 24 + 12 + 24
                }
            }

            Repeater {
                model: [
                    { name: "db-password", value: "s3cr3t-Value_0O1lI", updated: "2026-03-14" },
                    { name: "api-url", value: "https://api.contoso.com/v2", updated: "2026-02-01" },
                    { name: "feature-search", value: "••••••••••••••••", updated: "2025-11-20" }
                ]

                delegate: RowFrame {
                    id: row

                    required property var modelData

                    Layout.fillWidth: true

                    RowLayout {
                        anchors.fill: parent
                        spacing: 12

                        Label {
                            text: row.modelData.name
                            elide: Text.ElideRight
                            Layout.preferredWidth: 220
                        }

                        ValueText {
                            text: row.modelData.value
                            Layout.fillWidth: true
                        }

                        Muted {
                            text: row.modelData.updated
                            Layout.preferredWidth: 110
                        }

                        SmallButton {
                            text: "Show"
                            Accessible.description: row.modelData.name
                        }

                        IconButton {
                            text: "Copy " + row.modelData.name
                            iconData: CorvaneStyles.iconCopy
                        }

                        IconButton {
                            text: "Clear " + row.modelData.name
                            iconData: CorvaneStyles.iconClear
                        }
                    }
                }
            }

            // A row waiting for a value, with the link that skips the wait.
            RowFrame {
                objectName: "ReadingRow"
                Layout.fillWidth: true

                RowLayout {
                    anchors.fill: parent
                    spacing: 12

                    Muted {
                        text: "Reading..."
                    }

                    LinkButton {
                        text: "Replace without reading"
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }
            }

            RowLayout {
                spacing: 8

                Muted {
                    text: "Icons"
                }

                IconButton {
                    text: "Settings"
                    iconData: CorvaneStyles.iconSettings
                }

                IconButton {
                    text: "Pop out"
                    iconData: CorvaneStyles.iconPopOut
                    // The status bar's button has the same name.
                    Accessible.description: "Icon sample"
                }

                IconButton {
                    text: "Dock"
                    iconData: CorvaneStyles.iconDock
                    // The status bar's button has the same name.
                    Accessible.description: "Icon sample"
                }

                Button {
                    Accessible.name: "Pop out at full size"
                    contentItem: PathIcon {
                        pathData: CorvaneStyles.iconPopOut
                    }
                }
            }

            Row {
                spacing: 12

                Repeater {
                    model: [CorvaneStyles.iconAssistant, CorvaneStyles.iconCopy, CorvaneStyles.iconClear,
                        CorvaneStyles.iconSettings, CorvaneStyles.iconPopOut, CorvaneStyles.iconDock]

                    delegate: PathIcon {
                        required property string modelData

                        pathData: modelData
                        width: 48
                        height: 48
                    }
                }
            }

            // The status bar shows both (and the busy pointer is over the window).
            BusyNote {
                running: true
                text: "Reading values from kv-contoso-prod..."
            }

            StatusNote {
                text: "Loaded 42 secrets from kv-contoso-prod"
            }

            ErrorLine {
                text: "Not saved: The vault's firewall blocks your network. Add your address under the vault's Networking, or use an allowed network."
                Layout.fillWidth: true
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }
}
