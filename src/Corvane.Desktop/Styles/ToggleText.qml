import QtQuick
import QtQuick.Controls.Universal
import QtQuick.Templates as T
import Corvane.Desktop

// The text of a switch or tick box, beside its indicator: the style fades a
// disabled one's text to a fifth; this one stays readable.
Text {
    required property T.AbstractButton control

    leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
    rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
    text: control.text
    textFormat: Text.PlainText
    font: control.font
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter
    color: control.enabled ? control.Universal.foreground : Theme.disabledTextColor
}
