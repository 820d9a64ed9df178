import QtQuick

// A part of a window built the first time it is shown, then kept: building
// every part at start would add to the start what many runs never show, and
// what a part shows lives in its view model, not in the part. Set the source
// as for any Loader; `shown` says when the part is on show.
Loader {
    id: page

    required property bool shown
    // Built a turn after it is first shown instead of at once, so that what
    // showed it goes on with its own work first.
    property bool buildLater: false

    function buildOnceShown() {
        if (!shown || active)
            return;
        if (buildLater)
            nextTurn.restart();
        else
            active = true;
    }

    active: false
    onShownChanged: buildOnceShown()
    Component.onCompleted: buildOnceShown()

    Timer {
        id: nextTurn

        interval: 0
        onTriggered: page.active = true
    }
}
