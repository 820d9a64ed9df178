import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A caption in a list's column header (written in capitals by the view).
Label {
    color: Theme.baseMediumColor
    font.pixelSize: 12
    font.weight: Font.DemiBold
    textFormat: Text.PlainText
}
