import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop

// An entry of a menu, with an optional key gesture ("F5") at its right edge (the
// window answers the gesture itself, whether the menu is open or not; the entry
// only shows it). A disabled entry's text stays readable at 3:1.
MenuItem {
    id: control

    // The key gesture shown beside the text; none when empty.
    property string keys: ""

    // No entry has a sub-menu or a tick, so none carries the style's images: an
    // image in a menu declared inside a window's header or a list row outlives
    // the window's renderer when the window closes, and its texture is never freed.
    arrow: null
    indicator: null

    contentItem: RowLayout {
        spacing: 24

        Label {
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.enabled ? control.Universal.baseHighColor : Theme.disabledTextColor
            // The style's Label would fade a disabled entry's text further, to a fifth.
            opacity: 1
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        Label {
            visible: control.keys !== ""
            text: control.keys
            textFormat: Text.PlainText
            font: control.font
            color: control.enabled ? Theme.baseMediumColor : Theme.disabledTextColor
            opacity: 1
        }
    }

    // The style fills a disabled entry grey, which hides its text: it keeps the
    // menu's own background and only its text fades, to a colour still read at 3:1.
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: control.down ? control.Universal.listMediumColor
                            : control.highlighted ? control.Universal.listLowColor : control.Universal.altMediumLowColor

        Rectangle {
            x: 1
            y: 1
            width: parent.width - 2
            height: parent.height - 2
            visible: control.visualFocus
            color: control.Universal.accent
            opacity: control.Universal.theme === Universal.Light ? 0.4 : 0.6
        }
    }

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
