import QtQuick
import QtQuick.Controls

// The button of a list row: 58 wide, so a column of them lines up.
Button {
    id: control

    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    implicitWidth: 58
    width: 58

    // The style's own content fades a disabled button's text to a fifth, which
    // cannot be read on its fill; this one keeps it readable, centred. It is
    // sized from the content's own implicit size: a size taken from the
    // children's rectangle would move with the centring it causes.
    contentItem: Item {
        // Its one child, named by place: an id here would stop the style
        // from deferring the content item.
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        ButtonContent {
            anchors.centerIn: parent
            control: control
        }
    }

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
