import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop
import CorvaneKeyVault

// One vault in the vault list: its name, and under it its region and number of
// secrets; lit while selected. A name or line cut short shows whole under the
// pointer.
ItemDelegate {
    id: row

    required property VaultItemViewModel item
    required property int index
    property bool selected: false
    // Whether the name or the line under it is cut short (the tool tip then shows both).
    property bool nameCut: false
    property bool descriptionCut: false

    highlighted: selected
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    Accessible.name: item.name
    Accessible.description: item.description
    Accessible.selectable: true
    Accessible.selected: selected
    ToolTip.text: item.name + "\n" + item.description
    ToolTip.visible: hovered && (nameCut || descriptionCut)
    ToolTip.delay: 600

    contentItem: Column {
        topPadding: 2
        bottomPadding: 2
        spacing: 2

        Label {
            width: parent.width
            text: row.item.name
            textFormat: Text.PlainText
            font.weight: 600
            elide: Text.ElideRight
            onTruncatedChanged: row.nameCut = truncated
        }

        Muted {
            width: parent.width
            text: row.item.description
            font.pixelSize: 12
            elide: Text.ElideRight
            onTruncatedChanged: row.descriptionCut = truncated
        }
    }

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
