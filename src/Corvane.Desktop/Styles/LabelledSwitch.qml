import QtQuick
import QtQuick.Controls

// The style's switch, with a text that stays readable while it is disabled.
Switch {
    id: control

    contentItem: ToggleText {
        control: control
    }
}
