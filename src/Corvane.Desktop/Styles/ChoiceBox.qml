import QtQuick
import QtQuick.Controls

// A combo box to choose one of a list (a theme, a provider). The style shows
// the current choice in a text box, which a screen reader meets as a control
// of its own even where nothing can be typed: it carries the box's name, so
// the listener hears what is chosen ("Theme"), then the choice.
ComboBox {
    id: control

    Binding {
        target: control.contentItem
        property: "Accessible.name"
        value: control.Accessible.name
    }
}
