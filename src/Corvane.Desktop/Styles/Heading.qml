import QtQuick
import QtQuick.Controls

Label {
    font.pixelSize: 20
    font.weight: Font.DemiBold
    // Texts here come from data (vault and secret names): never markup.
    textFormat: Text.PlainText
}
