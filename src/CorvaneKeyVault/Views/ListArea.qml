import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// The list part of a page or window. While the view model works, its busy note
// stands where the list was; the rest of the page stays usable. Delegates take
// the list's width (`width: ListView.view.width`) and keep 12 free at the right
// for the scroll bar; the list never scrolls sideways.
Item {
    id: root

    property bool busy
    property string busyText
    // What a screen reader calls the list ("Secrets", "Versions", ...).
    property string accessibleName
    property alias model: list.model
    property alias delegate: list.delegate
    // The ListView itself, for views that look rows up by index.
    readonly property alias view: list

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

        anchors.fill: parent
        visible: !root.busy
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
}
