import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop

// The account button at the top of the main window and its menu: who is signed
// in, sign in or cancel it, the settings, sign out. The settings entry only
// announces itself (settingsClick); the main window opens the dialog.
Item {
    id: root

    required property AccountViewModel vm

    // "Settings..." was chosen.
    signal settingsClick

    readonly property alias menu: menu
    // A head and shoulders.
    readonly property string iconAccount: "M7.5,7 A4.5,4.5 0 1 0 16.5,7 A4.5,4.5 0 1 0 7.5,7 Z M3,21 C3,16.5 7,14 12,14 C17,14 21,16.5 21,21 Z"

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    AccountButton {
        id: button

        anchors.centerIn: parent
        highlighted: root.vm.isSignedIn
        Accessible.name: "Account"
        Accessible.description: root.vm.accountText
        ToolTip.visible: hovered && !menu.visible
        ToolTip.text: root.vm.accountText
        ToolTip.delay: 600

        contentItem: Item {
            PathIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                pathData: root.iconAccount
                color: button.highlighted ? button.Universal.chromeWhiteColor : button.Universal.foreground
            }
        }

        onClicked: menu.visible ? menu.close() : menu.open()
    }

    // No entry has a sub-menu, so none carries the style's arrow image: an image
    // in a menu declared inside the header outlives its window's renderer when the
    // window closes, and its texture is never freed.
    Menu {
        id: menu

        // Below the button, its right edge on the button's.
        x: button.x + button.width - width
        y: button.y + button.height + 4
        // Wide enough for the account line, which a long name may make wider
        // than the style's menu.
        width: Math.max(200, accountLine.implicitWidth)

        // Who is signed in: not an entry to choose, so no menu item (an item
        // would grey it out), just the two lines.
        Column {
            id: accountLine

            objectName: "AccountLine"
            visible: root.vm.isSignedIn
            height: visible ? implicitHeight : 0
            leftPadding: 12
            rightPadding: 12
            topPadding: 8
            bottomPadding: 4
            spacing: 2
            Accessible.role: Accessible.StaticText
            Accessible.name: root.vm.accountText

            Label {
                text: root.vm.accountText
                textFormat: Text.PlainText
                font.weight: 600
            }

            Muted {
                visible: root.vm.hasTenantText
                text: root.vm.tenantText
                font.pixelSize: 12
            }
        }

        MenuSeparator {
            visible: root.vm.isSignedIn
            height: visible ? implicitHeight : 0
        }

        MenuEntry {
            arrow: null
            text: "Sign in"
            visible: !root.vm.isSignedIn
            height: visible ? implicitHeight : 0
            enabled: root.vm.signInCommand.canExecute
            onTriggered: root.vm.signInCommand.execute()
            Accessible.onPressAction: clicked()
        }

        MenuEntry {
            arrow: null
            text: "Cancel sign in"
            visible: root.vm.isBusy
            height: visible ? implicitHeight : 0
            enabled: root.vm.signInCancelCommand.canExecute
            onTriggered: root.vm.signInCancelCommand.execute()
            Accessible.onPressAction: clicked()
        }

        MenuEntry {
            arrow: null
            text: "Settings..."
            onTriggered: root.settingsClick()
            Accessible.onPressAction: clicked()
        }

        MenuEntry {
            arrow: null
            text: "Sign out"
            visible: root.vm.isSignedIn
            height: visible ? implicitHeight : 0
            enabled: root.vm.signOutCommand.canExecute
            onTriggered: root.vm.signOutCommand.execute()
            Accessible.onPressAction: clicked()
        }
    }
}
