import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// Secondary text: notes, explanations, a vault's name under a heading.
Label {
    color: Theme.baseMediumColor
    textFormat: Text.PlainText
}
