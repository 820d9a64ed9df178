import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop

// A tab of the main window's tab bar. A tab that is not the current one keeps a
// readable secondary text (the style's own fades it to a fifth, which reads as
// disabled), and the current one is marked by more than a darker text: an
// accent bar under its caption.
TabButton {
    id: control

    font.pixelSize: 16
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: Math.max(40, implicitContentHeight)

    contentItem: Label {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // The style's Label would also fade a disabled tab to a fifth.
        opacity: 1
        color: !control.enabled ? Theme.disabledTextColor
                                : control.checked || control.down ? control.Universal.foreground
                                                                  : control.hovered ? control.Universal.baseMediumHighColor
                                                                                    : Theme.baseMediumColor
    }

    background: Item {
        Rectangle {
            objectName: "CurrentTabBar"
            x: control.leftPadding
            width: control.availableWidth
            height: 3
            anchors.bottom: parent.bottom
            visible: control.checked
            color: control.Universal.accent
        }
    }

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
