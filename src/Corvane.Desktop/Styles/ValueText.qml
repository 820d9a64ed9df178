import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A secret value or another exact text, in the monospace value font so that
// look-alike characters stay apart; selectable, always plain text.
TextArea {
    readOnly: true
    selectByMouse: true
    background: null
    // The style derives each side from `padding` less a border's worth (12 - 7
    // above): every side is set, or the text is drawn above its own box, which
    // is then a few pixels tall.
    padding: 0
    topPadding: 0
    bottomPadding: 0
    leftPadding: 0
    rightPadding: 0
    // The style draws a focused text box in the light theme, for its white
    // box; this one has no box, so its text keeps the page's colour.
    color: Theme.foregroundColor
    font.family: Theme.valueFontFamily
    textFormat: TextEdit.PlainText
}
