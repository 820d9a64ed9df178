import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The right-hand part of a page with a list: its parts laid out top to bottom,
// the list filling the height left. In a window too short for the parts at their
// least heights (the list's included), the column keeps those heights and
// scrolls; in one too narrow for `minimumContentWidth` (beside the assistant in
// the smallest window) it keeps that width and scrolls sideways. Each scroll bar
// shows all the while it is needed, in the page's margin (12 wide) on the right
// or at the foot, where it covers nothing: a list in the column keeps its own
// bar at the column's right edge, beside the page's. Scrolled sideways, the
// column shows that bar whole only at the end of its way; so a page's
// `minimumContentWidth` fits the smallest window with the assistant closed.
Item {
    id: root

    default property alias content: column.data
    property alias spacing: column.spacing
    // The least width the parts are laid out at; narrower, the column scrolls.
    property real minimumContentWidth: 0
    readonly property bool scrolls: column.implicitHeight > root.height
    readonly property bool scrollsSideways: root.minimumContentWidth > root.width

    Flickable {
        id: page

        anchors.fill: parent
        contentWidth: Math.max(width, root.minimumContentWidth)
        contentHeight: Math.max(height, column.implicitHeight)
        clip: root.scrolls || root.scrollsSideways
        interactive: root.scrolls || root.scrollsSideways
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: root.scrollsSideways ? Flickable.HorizontalAndVerticalFlick : Flickable.VerticalFlick
        ScrollBar.vertical: pageScroller
        ScrollBar.horizontal: sideScroller

        ColumnLayout {
            id: column

            width: page.contentWidth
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

    ScrollBar {
        id: sideScroller

        objectName: "sideScroller"
        y: root.height
        width: root.width
        visible: root.scrollsSideways
        policy: ScrollBar.AlwaysOn
    }
}
