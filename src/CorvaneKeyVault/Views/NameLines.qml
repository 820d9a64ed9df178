import QtQuick

// How a name is shown in a narrow column, in `font`: on one line where it fits,
// else on two, broken after a hyphen where one lets both lines fit, else
// wherever they fit. A name too long even for two lines keeps its start on the
// first and its end on the second, an ellipsis standing for the middle left out:
// the names of one family of vaults ("kv-contoso-app-dev", "kv-contoso-app-prod")
// share their start and differ at their end.
QtObject {
    id: root

    property alias font: metrics.font

    readonly property FontMetrics metrics: FontMetrics {
        id: metrics
    }

    // The narrowest width that shows the whole name, on two lines at most,
    // broken after a hyphen where it has one.
    function wholeWidth(name: string): real {
        const split = root.bestSplit(name, true);
        const wrapped = root.splitWidth(name, split >= 0 ? split : root.bestSplit(name, false));
        return Math.ceil(Math.min(metrics.advanceWidth(name), wrapped));
    }

    // The wider of the two lines the name makes when broken before character
    // `split`; infinite when there is no such break.
    function splitWidth(name: string, split: int): real {
        if (split <= 0 || split >= name.length)
            return Infinity;
        return Math.max(metrics.advanceWidth(name.slice(0, split)), metrics.advanceWidth(name.slice(split)));
    }

    // Where to break the name for the narrowest two lines, only after a hyphen,
    // dot, underscore or space when `atSeparators`; -1 when there is no such place.
    function bestSplit(name: string, atSeparators: bool): int {
        let best = -1;
        let bestWidth = Infinity;
        for (let i = 1; i < name.length; ++i) {
            if (atSeparators && "-._ ".indexOf(name[i - 1]) < 0)
                continue;
            const width = root.splitWidth(name, i);
            if (width < bestWidth) {
                best = i;
                bestWidth = width;
            }
        }
        return best;
    }

    // The lines that show the name in `room`.
    function fit(name: string, room: real): string {
        if (room <= 0 || metrics.advanceWidth(name) <= room)
            return name;
        for (const atSeparators of [true, false]) {
            const split = root.bestSplit(name, atSeparators);
            if (root.splitWidth(name, split) <= room)
                return name.slice(0, split) + "\n" + name.slice(split);
        }
        let start = name.length - 1;
        while (start > 1 && metrics.advanceWidth(name.slice(0, start)) > room)
            --start;
        return name.slice(0, start) + "\n" + metrics.elidedText(name.slice(start), Qt.ElideLeft, room);
    }
}
