import QtQuick
import QtQuick.Shapes
import Corvane.Desktop

// A vector icon drawn from path data in a 24 by 24 box (CorvaneStyles.icon...),
// scaled to whatever size it is given; on its own it is 24 by 24.
Item {
    id: icon

    required property string pathData
    property color color: Theme.foregroundColor

    // "F1" selects the non-zero rule, "F0" (or nothing) even-odd.
    readonly property bool nonZero: pathData.startsWith("F1")
    readonly property string svgPath: /^F[01]\s/.test(pathData) ? pathData.substring(3) : pathData

    implicitWidth: 24
    implicitHeight: 24
    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    Shape {
        width: 24
        height: 24
        antialiasing: true
        transform: Scale {
            xScale: icon.width / 24
            yScale: icon.height / 24
        }

        ShapePath {
            fillColor: icon.color
            fillRule: icon.nonZero ? ShapePath.WindingFill : ShapePath.OddEvenFill
            strokeColor: "transparent"
            strokeWidth: 0

            PathSvg {
                path: icon.svgPath
            }
        }
    }
}
