import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop

// A page's or a window's title; disabled, in the disabled text colour rather
// than the style's unreadable fade.
Label {
    color: enabled ? Universal.foreground : Theme.disabledTextColor
    opacity: 1
    font.pixelSize: 20
    font.weight: Font.DemiBold
    // Texts here come from data (vault and secret names): never markup.
    textFormat: Text.PlainText
}
