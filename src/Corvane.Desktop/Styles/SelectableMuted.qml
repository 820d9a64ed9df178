import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// Secondary text the user can select and copy (an address, a path).
TextArea {
    readOnly: true
    selectByMouse: true
    background: null
    padding: 0
    color: Theme.baseMediumColor
    textFormat: TextEdit.PlainText
}
