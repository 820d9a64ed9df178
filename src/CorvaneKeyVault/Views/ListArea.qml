import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop

// The list part of a page or window. While the view model works, its busy note
// stands where the list was; the rest of the page stays usable. Delegates take
// the list's width (`width: ListView.view.width`) and keep 12 free at the right
// for the scroll bar; the list never scrolls sideways.
//
// The lines about the list (`messages`: an error, a note, a count) stand under
// its rows; while it has no rows they say why in its place, where the busy note
// stands, not at the foot of an empty area.
Item {
    id: root

    property bool busy
    property string busyText
    // What a screen reader calls the list ("Secrets", "Versions", ...).
    property string accessibleName
    property alias model: list.model
    property alias delegate: list.delegate
    property alias messages: messageColumn.data
    // The ListView itself, for views that look rows up by index.
    readonly property alias view: list
    // True while the messages stand in for an empty list.
    readonly property bool messagesInPlace: !busy && list.count === 0 && messageColumn.visibleChildren.length > 0

    readonly property int footGap: messageColumn.children.length > 0 ? 10 : 0

    BusyNote {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        running: root.busy
        text: root.busyText
    }

    ListView {
        id: list

        width: root.width
        height: Math.max(0, root.height - messageColumn.height - root.footGap)
        visible: !root.busy && !root.messagesInPlace
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        Accessible.role: Accessible.List
        Accessible.name: root.accessibleName

        // Shown for as long as there are more rows than the list shows, not only
        // while the pointer is on it: a row cut at the foot then says there is
        // more. It lies over the rows' right padding.
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
    }

    ColumnLayout {
        id: messageColumn

        objectName: "Messages"
        x: root.messagesInPlace ? 12 : 0
        y: root.messagesInPlace ? 12 : root.height - height
        width: root.width - 2 * x
        spacing: 6
    }
}
