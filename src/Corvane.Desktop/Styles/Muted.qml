import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// Secondary text: notes, explanations, a vault's name under a heading. Where
// it is disabled it takes the disabled text colour instead of the style's fade
// to a fifth, which cannot be read.
Label {
    color: enabled ? Theme.baseMediumColor : Theme.disabledTextColor
    opacity: 1
    textFormat: Text.PlainText
}
