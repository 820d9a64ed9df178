import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Templates as T
import Corvane.Desktop

// The inside of the shared buttons: an optional 14 by 14 icon and an optional
// text, coloured as the style colours a button's own text in each state, but
// for a disabled button, whose text stays readable on its fill.
Row {
    id: content

    required property T.Button control
    property string iconData: ""
    property bool showText: true

    readonly property color color: !control.enabled ? Theme.disabledTextColor
                                                    : control.checked || control.highlighted
                                                      ? control.Universal.chromeWhiteColor
                                                      : control.Universal.foreground

    spacing: 6

    PathIcon {
        anchors.verticalCenter: parent.verticalCenter
        visible: content.iconData !== ""
        pathData: content.iconData
        width: 14
        height: 14
        color: content.color
    }

    Label {
        anchors.verticalCenter: parent.verticalCenter
        visible: content.showText && content.control.text !== ""
        text: content.control.text
        textFormat: Text.PlainText
        font: content.control.font
        color: content.color
        // The style's Label also fades to a fifth when disabled.
        opacity: 1
    }
}
