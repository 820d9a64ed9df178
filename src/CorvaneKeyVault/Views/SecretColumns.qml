import QtQml

// Where the vault editor's columns stand, worked out once for the column header
// and every row, so a caption always stands over its cells. `width` is the room
// the cells share (a row less its padding); positions are from its left edge.
//
// The columns keep the order name, value, date, buttons. Where they do not fit
// at their preferred widths, they give way in this order: the name column from
// 280 to 120 (a cut name ends in an ellipsis and shows whole in a tool tip), the
// value column from 160 to 100 (a shown value wraps), then the row's less-used buttons ("Copy",
// "Edit") leave the strip for the "..." menu, which holds every row action.
// Narrower than `minimumWidth`, the cells no longer fit: the page scrolls.
QtObject {
    property real width

    readonly property real gap: 12
    readonly property real namePreferred: 280
    readonly property real nameMinimum: 120
    readonly property real valuePreferred: 160
    readonly property real valueMinimum: 100
    readonly property real updatedWidth: 96
    // Three buttons of 58, the "..." button of 40 and the gaps between them,
    // with room to spare; the eye and "..." alone.
    readonly property real fullStripWidth: 242
    readonly property real compactStripWidth: 58 + 6 + 40
    readonly property real fixedWidth: 3 * gap + updatedWidth

    readonly property real minimumWidth: nameMinimum + valueMinimum + fixedWidth + compactStripWidth
    // The strip keeps only the eye and "..." buttons.
    readonly property bool compact: width - fixedWidth - fullStripWidth < nameMinimum + valueMinimum
    readonly property real stripWidth: compact ? compactStripWidth : fullStripWidth

    // The name and value columns share what the others leave.
    readonly property real shared: Math.max(nameMinimum + valueMinimum, width - fixedWidth - stripWidth)
    readonly property real nameWidth: Math.max(nameMinimum, Math.min(namePreferred, shared - valuePreferred))
    readonly property real valueWidth: shared - nameWidth

    readonly property real valueX: nameWidth + gap
    readonly property real updatedX: valueX + valueWidth + gap
    readonly property real stripX: updatedX + updatedWidth + gap
}
