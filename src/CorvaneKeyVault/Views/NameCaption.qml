import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A name over a narrow column (a vault's over its cells in the compare matrix),
// centred, shown as NameLines shows it: on one line where it fits, else on two,
// a name too long for them cut in the middle. A cut name shows whole in its
// tool tip and to a screen reader.
Item {
    id: root

    // The whole name.
    property string text
    // Room kept clear on each side, so that the names of neighbouring columns do
    // not run together.
    readonly property int gap: 3
    // The narrowest width that shows the whole name, on two lines at most, broken
    // after a hyphen where it has one.
    readonly property real wholeWidth: lines.wholeWidth(root.text) + 2 * root.gap
    readonly property bool truncated: label.text.replace("\n", "") !== root.text

    implicitWidth: wholeWidth
    implicitHeight: label.implicitHeight

    ColumnCaption {
        id: label

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: root.gap
        anchors.rightMargin: root.gap
        text: lines.fit(root.text, root.width - 2 * root.gap)
        horizontalAlignment: Text.AlignHCenter
        Accessible.name: root.text
    }

    NameLines {
        id: lines

        font: label.font
    }

    ToolTip.text: root.text
    ToolTip.visible: hover.hovered && root.truncated
    ToolTip.delay: 500

    HoverHandler {
        id: hover
    }
}
