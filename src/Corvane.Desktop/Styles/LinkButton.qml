import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop

// A link that opens something outside the application (a web site, a mail): the
// text in the accent colour, underlined while the pointer is over it.
Button {
    id: control

    flat: true
    padding: 0
    // The style derives the top and bottom from `padding` less 4: set too, or
    // the text is drawn above the box and off the line of the texts beside it.
    verticalPadding: 0
    background: null
    contentItem: Label {
        text: control.text
        textFormat: Text.PlainText
        // Given less than its width, the link goes on over more lines.
        wrapMode: Text.Wrap
        // The accent a shade darker on light, lighter on dark (as the style's
        // hyperlinks are), so that it still reads on a lit row or a panel.
        color: !control.enabled ? Theme.disabledTextColor
                                : Theme.dark ? Qt.lighter(control.Universal.accent, 1.25)
                                             : Qt.darker(control.Universal.accent, 1.2)
        opacity: 1
        font.underline: control.hovered || control.visualFocus
    }

    Accessible.role: Accessible.Link
    Accessible.name: text
    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
