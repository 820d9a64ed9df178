import QtQuick
import QtQuick.Controls

// A cell that names a vault in a narrow column, shown as NameLines shows it (on
// two lines at most, a name too long for them cut in the middle). A cut name
// shows whole in its tool tip and to a screen reader.
Label {
    id: cell

    // The whole name.
    property string name

    readonly property bool cut: text.replace("\n", "") !== name

    text: lines.fit(name, width)
    textFormat: Text.PlainText
    maximumLineCount: 2
    Accessible.name: name

    ToolTip.text: name
    ToolTip.visible: hover.hovered && cut
    ToolTip.delay: 500

    NameLines {
        id: lines

        font: cell.font
    }

    HoverHandler {
        id: hover
    }
}
