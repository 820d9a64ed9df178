import QtQuick
import QtQuick.Controls
import Corvane.Desktop

// A small badge beside a name. `kind` picks its colours: "" (faint, theme text),
// "warn" and "differs" (amber, black text), "source" (green), "target" and
// "failed" (red, white text). The coloured kinds look the same in both themes.
Control {
    id: tag

    property string text
    property string kind: ""

    readonly property color fillColor: {
        switch (kind) {
        case "warn":
        case "differs":
            return Theme.warnBadgeColor;
        case "source":
            return Theme.sourceBadgeColor;
        case "target":
        case "failed":
            return Theme.failedBadgeColor;
        default:
            return Theme.baseLowColor;
        }
    }
    readonly property color textColor: {
        switch (kind) {
        case "warn":
        case "differs":
            return Theme.darkBadgeTextColor;
        case "source":
        case "target":
        case "failed":
            return Theme.lightBadgeTextColor;
        default:
            return Theme.foregroundColor;
        }
    }

    // 8 of room before the badge, inside it 6 across and 1 down. A row layout
    // centres it vertically by itself.
    leftInset: 8
    leftPadding: 14
    rightPadding: 6
    topPadding: 1
    bottomPadding: 1

    contentItem: Label {
        text: tag.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        // Given less than its width, the badge ends in an ellipsis.
        elide: Text.ElideRight
        color: tag.textColor
        // A badge reads the same in a disabled row (the style's Label would fade).
        opacity: 1
    }

    background: Rectangle {
        radius: 8
        color: tag.fillColor
    }
}
