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
        // Its one child, named by place: an id here would stop the style
        // from deferring the content item.
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        ButtonContent {
            anchors.centerIn: parent
            control: control
        }
    }
}
