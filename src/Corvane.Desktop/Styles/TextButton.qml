import QtQuick
import QtQuick.Controls

// The plain button of the views and windows: the style's button, but a disabled
// one keeps its text readable on its fill (the style fades it to a fifth, which
// cannot be read while, say, a search runs).
Button {
    id: control

    contentItem: Item {
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height

        ButtonContent {
            anchors.centerIn: parent
            control: control
        }
    }
}
