import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop

// A text box of several lines, readable as TextBox is: placeholder and disabled
// text in colours that can be read on the box's fill.
TextArea {
    color: enabled ? Universal.foreground : Theme.disabledTextColor
    placeholderTextColor: enabled ? Universal.baseMediumColor : Theme.disabledTextColor
}
