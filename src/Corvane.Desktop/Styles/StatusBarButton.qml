import QtQuick
import QtQuick.Controls

// A low button (or, with `checkable`, a toggle) for the status bar: small text,
// no minimum height, an optional 14 by 14 icon before its text.
Button {
    id: control

    property string iconData: ""

    leftPadding: 8
    rightPadding: 8
    topPadding: 1
    bottomPadding: 1
    font.pixelSize: 12
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: ButtonContent {
        control: control
        iconData: control.iconData
    }

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
