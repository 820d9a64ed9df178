import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// An error shown where it happened, wrapped so that it is read whole; it keeps
// its colour in a disabled part of a window, where the style would fade it.
Label {
    color: Theme.errorTextColor
    opacity: 1
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
