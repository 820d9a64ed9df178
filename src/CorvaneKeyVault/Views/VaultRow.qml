import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Corvane.Desktop
import CorvaneKeyVault

// One vault in the vault list: its name, and under it its region and number of
// secrets, or that they are still being counted or could not be listed (in the
// error colour); lit while selected. A name or line cut short shows whole under
// the pointer.
ItemDelegate {
    id: row

    required property VaultItemViewModel item
    required property int index
    property bool selected: false
    // Whether the name or the line under it is cut short (the tool tip then shows both).
    property bool nameCut: false
    property bool descriptionCut: false
    readonly property bool countFailed: item.countState === VaultItemViewModel.CountUnavailable
    // Until counted, the description is the region alone: the line adds what
    // became of the count, so a refused listing does not pass for one under way.
    readonly property string line: item.countState === VaultItemViewModel.Counted
                                   ? item.description : item.description + " · " + item.secretsText

    highlighted: selected
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    Accessible.name: item.name
    Accessible.description: line
    Accessible.selectable: true
    Accessible.selected: selected
    ToolTip.text: item.name + "\n" + line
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
            // A cut name keeps its start and its end ("kv-contoso-...-dev").
            elide: Text.ElideMiddle
            onTruncatedChanged: row.nameCut = truncated
        }

        Muted {
            objectName: "VaultLine"
            width: parent.width
            text: row.line
            // On the lit fill of a selected or pressed row the muted and error
            // colours fall below 4.5:1: the line takes the name's colour there.
            color: row.highlighted || row.down ? row.Universal.foreground
                                               : row.countFailed ? Theme.errorTextColor : Theme.baseMediumColor
            font.pixelSize: 12
            elide: Text.ElideRight
            onTruncatedChanged: row.descriptionCut = truncated
        }
    }

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
