import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// An error shown where it happened, wrapped so that it is read whole.
Label {
    color: Theme.errorTextColor
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
