import QtQuick
import QtQuick.Controls

// The plain button of the views and windows: the style's button, but a disabled
// one keeps its text readable on its fill (the style fades it to a fifth, which
// cannot be read while, say, a search runs).
Button {
    id: control

    // Sized from the content's own implicit size: a size taken from the
    // children's rectangle would move with the centring it causes.
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight

        ButtonContent {
            id: content

            anchors.centerIn: parent
            control: control
        }
    }
}
