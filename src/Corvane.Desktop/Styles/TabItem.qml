import QtQuick
import QtQuick.Controls

// A tab of the main window's tab bar.
TabButton {
    font.pixelSize: 16
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: Math.max(40, implicitContentHeight)

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
