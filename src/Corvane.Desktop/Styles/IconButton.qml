import QtQuick
import QtQuick.Controls

// A button that shows only an icon, 14 by 14 with 5 around it. Its text is not
// drawn: it is the accessible name and the tool tip, so set it always.
Button {
    id: control

    required property string iconData

    padding: 5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: ButtonContent {
        control: control
        iconData: control.iconData
        showText: false
    }

    ToolTip.visible: hovered && text !== ""
    ToolTip.text: text
    ToolTip.delay: 600

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
