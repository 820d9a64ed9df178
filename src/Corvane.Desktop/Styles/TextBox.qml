import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop

// The text box of the views and windows: the style's, with a placeholder and a
// disabled text that can be read. The style draws a placeholder at 2.8:1 on a
// focused box, and a disabled box's text in its own fill's colour.
TextField {
    color: enabled ? Universal.foreground : Theme.disabledTextColor
    // A focused box is drawn light in either theme; its own colours follow that.
    placeholderTextColor: enabled ? Universal.baseMediumColor : Theme.disabledTextColor
}
