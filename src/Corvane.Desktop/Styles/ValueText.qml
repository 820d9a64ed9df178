import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A secret value or another exact text, in the monospace value font so that
// look-alike characters stay apart; selectable, always plain text.
TextArea {
    readOnly: true
    selectByMouse: true
    background: null
    padding: 0
    font.family: Theme.valueFontFamily
    textFormat: TextEdit.PlainText
}
