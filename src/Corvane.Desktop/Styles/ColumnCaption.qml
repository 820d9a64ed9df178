import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A caption in a list's column header (written in capitals by the view);
// disabled, in the disabled text colour rather than the style's unreadable fade.
Label {
    color: enabled ? Theme.baseMediumColor : Theme.disabledTextColor
    opacity: 1
    font.pixelSize: 12
    font.weight: Font.DemiBold
    textFormat: Text.PlainText
    // A column given less than its caption cuts it rather than run it into the next.
    elide: Text.ElideRight
}
