import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// Secondary text the user can select and copy (an address, a path).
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
    color: Theme.baseMediumColor
    textFormat: TextEdit.PlainText
}
