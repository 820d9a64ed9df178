import QtQuick
import QtQuick.Controls.Universal
import Corvane.Desktop

// Progress of work of unknown length: a faint track with a segment in the accent
// colour gliding to and fro along it. The segment starts at the track's start, so
// the bar shows from its very first frame (the style's own indeterminate bar
// starts with nothing drawn). Moves only while visible.
Item {
    id: bar

    implicitWidth: 90
    implicitHeight: 6
    Accessible.role: Accessible.ProgressBar

    Rectangle {
        id: track

        objectName: "Track"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: bar.height
        color: Theme.baseLowColor

        Rectangle {
            id: segment

            // 0 at the track's start, 1 at its end; the segment follows a resize.
            property real phase

            objectName: "Segment"
            width: Math.min(track.width, Math.max(12, Math.round(track.width * 0.375)))
            height: track.height
            x: Math.round(phase * (track.width - width))
            color: bar.Universal.accent

            SequentialAnimation on phase {
                running: bar.visible
                loops: Animation.Infinite

                NumberAnimation {
                    from: 0
                    to: 1
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
                NumberAnimation {
                    from: 1
                    to: 0
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }
}
