import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The right-hand part of a page with a list: its parts laid out top to bottom,
// the list filling the height left. In a window too short for the parts at their
// least heights (the list's included), the column keeps those heights and
// scrolls, its scroll bar shown all the while in the page's margin on its right
// (12 wide), where it covers nothing.
Item {
    id: root

    default property alias content: column.data
    property alias spacing: column.spacing
    readonly property bool scrolls: column.implicitHeight > root.height

    Flickable {
        id: page

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight)
        clip: root.scrolls
        interactive: root.scrolls
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: pageScroller

        ColumnLayout {
            id: column

            width: page.width
            height: page.contentHeight
        }
    }

    ScrollBar {
        id: pageScroller

        objectName: "pageScroller"
        x: root.width
        height: root.height
        visible: root.scrolls
        policy: ScrollBar.AlwaysOn
    }
}
