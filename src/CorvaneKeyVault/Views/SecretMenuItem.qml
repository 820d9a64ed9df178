import QtQuick
import QtQuick.Controls

// An entry of a secret row's menus. None has a sub-menu, so none carries the
// style's arrow image: an image in a menu made inside a list row outlives its
// window's renderer when the window closes, and its texture is never freed.
MenuItem {
    arrow: null

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
