pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The application's one main window: the menu and the account at the top, the
// status bar with the assistant's switch at the foot, the assistant docked on
// the right, and between them the sign-in panel while nobody is signed in, else
// the five tabs. Everything shown comes from the main view model; what the
// window does beyond its bindings (keys, minimising, dialogs) is in `handlers`.
ApplicationWindow {
    id: root

    required property MainViewModel vm

    title: "Corvane Key Vault"
    width: 1280
    height: 780
    minimumWidth: 720
    minimumHeight: 420
    Universal.theme: Theme.universalTheme
    color: Theme.backgroundColor

    MainWindowHandlers {
        id: handlers

        window: root
        vm: root.vm
    }

    readonly property bool signedIn: vm.account.isSignedIn
    // The least width the page on show needs, with the margins around it.
    readonly property real pageLeastWidth: signedIn ? ((tabs.item as MainTabs)?.leastWidth ?? 0) + 8 : 0

    header: HeaderBar {
        RowLayout {
            anchors.fill: parent
            spacing: 12

            Row {
                id: menuBar

                objectName: "MenuBar"
                Layout.alignment: Qt.AlignVCenter

                MainMenuButton {
                    text: "File"
                    menu.objectName: "FileMenu"

                    MenuEntry {
                        objectName: "SettingsItem"
                        text: "Settings..."
                        onTriggered: handlers.showSettings()
                    }

                    MenuSeparator {}

                    MenuEntry {
                        objectName: "ExitItem"
                        text: "Exit"
                        onTriggered: root.close()
                    }
                }

                MainMenuButton {
                    text: "Vault"
                    menu.objectName: "VaultMenu"

                    MenuEntry {
                        objectName: "RefreshItem"
                        text: "Refresh"
                        keys: "F5"
                        enabled: root.vm.refreshCurrentCommand.canExecute
                        onTriggered: root.vm.refreshCurrentCommand.execute()
                    }

                    MenuEntry {
                        objectName: "FindItem"
                        text: "Find in all vaults..."
                        onTriggered: handlers.find()
                    }

                    MenuSeparator {}

                    MenuEntry {
                        objectName: "ChangesItem"
                        text: "Recent changes"
                        enabled: root.vm.showChangesCommand.canExecute
                        onTriggered: root.vm.showChangesCommand.execute()
                    }

                    MenuEntry {
                        objectName: "DeletedItem"
                        text: "Deleted secrets"
                        enabled: root.vm.showDeletedCommand.canExecute
                        onTriggered: root.vm.showDeletedCommand.execute()
                    }
                }

                MainMenuButton {
                    text: "View"
                    menu.objectName: "ViewMenu"

                    MenuEntry {
                        objectName: "AssistantItem"
                        text: "AI Assistant"
                        keys: "Ctrl+Shift+A"
                        onTriggered: root.vm.toggleAssistantCommand.execute()
                    }
                }

                MainMenuButton {
                    text: "Help"
                    menu.objectName: "HelpMenu"

                    MenuEntry {
                        objectName: "AboutItem"
                        text: "About Corvane Key Vault"
                        onTriggered: handlers.showAbout()
                    }
                }
            }

            // The account's error stands at the right, beside the account; the
            // room is kept whether or not there is one.
            Item {
                implicitHeight: accountError.implicitHeight
                Layout.fillWidth: true
                Layout.fillHeight: true

                ErrorLine {
                    id: accountError

                    objectName: "AccountError"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width)
                    visible: root.vm.account.isSignedIn && root.vm.account.hasError
                    text: root.vm.account.error
                    horizontalAlignment: Text.AlignRight
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    ToolTip.text: text
                    ToolTip.visible: truncated && errorHover.hovered
                    ToolTip.delay: 600

                    HoverHandler {
                        id: errorHover
                    }
                }
            }

            AccountMenu {
                objectName: "AccountMenu"
                vm: root.vm.account
                Layout.alignment: Qt.AlignVCenter
                onSettingsClick: handlers.showSettings()
            }
        }
    }

    footer: StatusBar {
        StatusBarButton {
            objectName: "AssistantToggle"
            checkable: true
            checked: root.vm.showAssistant
            iconData: CorvaneStyles.iconAssistant
            Accessible.name: "AI Assistant"
            ToolTip.text: "Ask about the vault, the secrets and the drift on show (Ctrl+Shift+A)"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onToggled: root.vm.showAssistant = checked
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            // A page wider than the room left beside the assistant is cut at
            // the dock's edge instead of showing through it.
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            SignInPanel {
                objectName: "SignInPanel"
                anchors.fill: parent
                visible: !root.signedIn
                vm: root.vm.account
            }

            // A start signed out shows the sign-in panel alone. The sign-in goes
            // on to ask for the vaults first; the tabs are built while the
            // answer is on its way.
            LazyPage {
                id: tabs

                objectName: "Tabs"
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                shown: root.signedIn
                buildLater: true
                visible: shown

                Component.onCompleted: setSource("MainTabs.qml", {vm: root.vm})
            }
        }

        // At its own width, but in a narrow window no wider than leaves the page
        // on show its least width (and the tabs room for their five captions);
        // never under the dock's least width of 300. The width the user chose
        // stays as it is, and comes back in a wider window.
        LazyPage {
            shown: root.vm.showAssistant
            visible: shown
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            Layout.maximumWidth: Math.max(300, root.width - Math.max(420, root.pageLeastWidth))

            Component.onCompleted: setSource("qrc:/Corvane/Desktop/Views/AssistantDock.qml",
                                             {objectName: "AssistantDock", assistant: root.vm.assistant})
        }
    }
}
