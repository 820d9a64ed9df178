import QtQuick
import QtQuick.Controls

// The style's tick box, with a text that stays readable while it is disabled.
CheckBox {
    id: control

    contentItem: ToggleText {
        control: control
    }
}
