import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtTest
import Corvane.Desktop

// The root is a visible item: objects made under an invisible TestCase get no
// pointer input.
Item {
    id: root

    width: 400
    height: 300
    Universal.theme: Theme.universalTheme

    Component {
        id: mutedComponent

        Muted {
            text: "A note"
        }
    }

    Component {
        id: rowComponent

        RowFrame {
            width: 300
            height: 40
        }
    }

    Component {
        id: rowWithButtonComponent

        RowFrame {
            property alias button: button

            width: 300

            SmallButton {
                id: button

                text: "Show"
            }
        }
    }

    Component {
        id: iconAloneComponent

        PathIcon {
            pathData: CorvaneStyles.iconCopy
        }
    }

    Component {
        id: iconButtonComponent

        IconButton {
            text: "Copy"
            iconData: CorvaneStyles.iconCopy
        }
    }

    Component {
        id: statusBarButtonComponent

        StatusBarButton {
            text: "Assistant"
            checkable: true
            iconData: CorvaneStyles.iconAssistant
        }
    }

    Component {
        id: plainButtonComponent

        Button {
            Accessible.name: "Pop out"
            contentItem: PathIcon {
                pathData: CorvaneStyles.iconPopOut
            }
        }
    }

    Component {
        id: tagComponent

        Tag {
            text: "badge"
        }
    }

    Component {
        id: valueTextComponent

        ValueText {
            width: 300
            text: "Server=sql;Password=two"
        }
    }

    Component {
        id: selectableMutedComponent

        SelectableMuted {
            width: 300
            text: "https://kv-contoso-prod.vault.azure.net/"
        }
    }

    Component {
        id: linkComponent

        LinkButton {
            text: "Replace without reading"
        }
    }

    FontMetrics {
        id: valueFont

        font.family: Theme.valueFontFamily
    }

    Label {
        id: plainText
    }

    FontMetrics {
        id: plainFont

        font: plainText.font
    }

    TestCase {
        name: "Styles"
        when: windowShown

        function cleanup() {
            Theme.requestedVariant = Theme.Light;
        }

        function findIcon(item) {
            if (item instanceof PathIcon)
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = findIcon(item.children[i]);
                if (found)
                    return found;
            }
            return null;
        }

        function test_mutedTextSwitchesWithTheTheme() {
            Theme.requestedVariant = Theme.Light;
            const muted = createTemporaryObject(mutedComponent, root);
            verify(Qt.colorEqual(muted.color, "#99000000"), muted.color);
            // No event loop turn in between: the colour follows at once.
            Theme.requestedVariant = Theme.Dark;
            verify(Qt.colorEqual(muted.color, "#99ffffff"), muted.color);
            Theme.requestedVariant = Theme.Light;
            verify(Qt.colorEqual(muted.color, "#99000000"), muted.color);
        }

        function test_anEmptyRowLightsUnderThePointer() {
            const row = createTemporaryObject(rowComponent, root);
            mouseMove(root, 350, 280);
            verify(!row.lit);
            verify(Qt.colorEqual(row.background.color, "transparent"));
            mouseMove(row, 150, 20);
            tryVerify(() => row.lit);
            verify(Qt.colorEqual(row.background.color, "#f2f2f2"), row.background.color);
            mouseMove(root, 350, 280);
            tryVerify(() => !row.lit);
        }

        function test_aRowStaysLitOverItsButton() {
            const row = createTemporaryObject(rowWithButtonComponent, root);
            mouseMove(row.button, 5, 5);
            tryVerify(() => row.lit);
            verify(row.button.hovered);
        }

        function test_iconSizes_data() {
            return [
                { tag: "alone", component: iconAloneComponent, size: 24 },
                { tag: "ordinary button", component: plainButtonComponent, size: 24 },
                { tag: "icon button", component: iconButtonComponent, size: 14 },
                { tag: "status bar toggle", component: statusBarButtonComponent, size: 14 }
            ];
        }

        function test_iconSizes(data) {
            const holder = createTemporaryObject(data.component, root);
            const icon = findIcon(holder);
            verify(icon !== null);
            compare(icon.width, data.size);
            compare(icon.height, data.size);
        }

        function test_settingsIconFillsNonZeroAndTheOthersEvenOdd() {
            const icon = createTemporaryObject(iconAloneComponent, root);
            verify(!icon.nonZero);
            verify(icon.svgPath.startsWith("M9,3"));
            icon.pathData = CorvaneStyles.iconSettings;
            verify(icon.nonZero);
            verify(icon.svgPath.startsWith("M3,6"));
        }

        function test_badgeColours_data() {
            return [
                { tag: "warn", kind: "warn", fill: "#d9a300", text: "#000000" },
                { tag: "differs", kind: "differs", fill: "#d9a300", text: "#000000" },
                { tag: "source", kind: "source", fill: "#278442", text: "#ffffff" },
                { tag: "target", kind: "target", fill: "#d43d3d", text: "#ffffff" },
                { tag: "failed", kind: "failed", fill: "#d43d3d", text: "#ffffff" }
            ];
        }

        function test_badgeColours(data) {
            const tag = createTemporaryObject(tagComponent, root, { kind: data.kind });
            for (const variant of [Theme.Light, Theme.Dark]) {
                Theme.requestedVariant = variant;
                verify(Qt.colorEqual(tag.background.color, data.fill), tag.background.color);
                verify(Qt.colorEqual(tag.contentItem.color, data.text), tag.contentItem.color);
            }
        }

        function test_aPlainBadgeFollowsTheTheme() {
            const tag = createTemporaryObject(tagComponent, root);
            Theme.requestedVariant = Theme.Dark;
            verify(Qt.colorEqual(tag.background.color, "#33ffffff"), tag.background.color);
            verify(Qt.colorEqual(tag.contentItem.color, "#ffffff"), tag.contentItem.color);
        }
    
        // A selectable text is as tall as its line and draws it inside its own
        // box, so a layout puts it on the line of the texts beside it.
        function test_aSelectableTextHoldsItsLine_data() {
            return [
                { tag: "value", component: valueTextComponent, metrics: valueFont },
                { tag: "muted", component: selectableMutedComponent, metrics: plainFont }
            ];
        }

        function test_aSelectableTextHoldsItsLine(data) {
            const text = createTemporaryObject(data.component, root);
            verify(text.height >= data.metrics.height, `${text.height} < ${data.metrics.height}`);
            const line = text.positionToRectangle(0);
            verify(line.y >= 0, `the line starts at ${line.y}`);
            verify(line.y + line.height <= text.height, `the line ends at ${line.y + line.height} of ${text.height}`);
        }

        function test_aLinkDrawsItsTextInsideItsBox() {
            const link = createTemporaryObject(linkComponent, root);
            verify(link.contentItem.y >= 0, `the text starts at ${link.contentItem.y}`);
            verify(link.height >= plainFont.height, `${link.height} < ${plainFont.height}`);
            compare(link.baselineOffset, plainText.baselineOffset);
        }

        // Narrower than its text, a link goes on over more lines and grows to hold them.
        function test_aNarrowLinkWraps() {
            const link = createTemporaryObject(linkComponent, root, { width: 80 });
            verify(link.contentItem.lineCount > 1, link.contentItem.lineCount);
            verify(link.contentItem.contentWidth <= 80, link.contentItem.contentWidth);
            verify(link.height >= link.contentItem.contentHeight, `${link.height} < ${link.contentItem.contentHeight}`);
        }

        function test_aFocusedValueKeepsThePagesColour() {
            const text = createTemporaryObject(valueTextComponent, root);
            for (const variant of [Theme.Light, Theme.Dark]) {
                Theme.requestedVariant = variant;
                text.forceActiveFocus();
                verify(text.activeFocus);
                verify(Qt.colorEqual(text.color, Theme.foregroundColor), `${text.color} on ${Theme.backgroundColor}`);
            }
        }
    }
}
