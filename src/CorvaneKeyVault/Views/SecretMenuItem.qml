import QtQuick
import Corvane.Desktop

// An entry of a secret row's menus: a menu entry whose disabled text stays
// readable, with no style images (see MenuEntry).
MenuEntry {
}
