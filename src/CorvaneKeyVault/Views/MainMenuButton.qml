import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal

// One menu of the main window's menu bar: a flat button with the menu's title
// that opens (or closes) the menu below it. Its entries are its children:
//     MainMenuButton { text: "File"; MenuEntry { text: "Exit" } }
// (Qt 6.4's own menu bar tells assistive technology that each of its titles is
// a menu bar, which no screen reader can make sense of.)
Button {
    id: control

    default property alias entries: menu.contentData
    readonly property alias menu: menu

    flat: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 7
    Accessible.description: "Menu"

    // Lit under the pointer and while its menu is open, as a menu bar's titles are.
    background: Rectangle {
        implicitHeight: 32
        color: control.down || control.menu.visible ? control.Universal.listMediumColor
                                                    : control.hovered ? control.Universal.listLowColor : "transparent"

        Rectangle {
            x: 1
            y: 1
            width: parent.width - 2
            height: parent.height - 2
            visible: control.visualFocus
            color: "transparent"
            border.width: 1
            border.color: control.Universal.baseMediumLowColor
        }
    }

    onClicked: menu.visible ? menu.close() : menu.open()
    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()

    Menu {
        id: menu

        y: control.height
        // A press on the title closes the menu through the click, not twice.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    }
}
