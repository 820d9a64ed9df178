import QtQuick
import QtQuick.Controls.Universal
import QtTest
import Corvane.Desktop
import CorvaneDesktopTestBench

// The dock's width: read from "assistant-dock.txt" at start, dragged within its
// limits, stored when a drag ends.
Item {
    id: root

    width: 200
    height: 200

    Component {
        id: windowComponent

        Window {
            property alias dock: dock

            width: 1000
            height: 600
            visible: true
            color: Theme.backgroundColor
            Universal.theme: Theme.universalTheme

            AssistantDock {
                id: dock

                anchors.right: parent.right
                height: parent.height
            }
        }
    }

    // The dock as the main window holds it in a narrow window: given way to
    // the page, narrower than its own width.
    Component {
        id: givenWayComponent

        Window {
            property alias dock: dock

            width: 1000
            height: 600
            visible: true
            color: Theme.backgroundColor
            Universal.theme: Theme.universalTheme

            AssistantDock {
                id: dock

                anchors.right: parent.right
                width: Math.min(implicitWidth, 320)
                height: parent.height
            }
        }
    }

    TestCase {
        name: "AssistantDock"
        when: windowShown

        function open(stored, width) {
            AssistantTestBench.setDockFile(stored)
            const window = createTemporaryObject(windowComponent, root, { width: width || 1000 })
            verify(window)
            window.dock.assistant = AssistantTestBench.assistant(true)
            waitForRendering(window.contentItem)
            return window
        }

        function handleOf(window) {
            const handle = findChild(window.dock, "Handle")
            verify(handle)
            return handle
        }

        // Drags the handle by dx in one step and lets go.
        function drag(window, dx) {
            const handle = handleOf(window)
            mousePress(handle, 3, 20)
            mouseMove(handle, 3 + dx, 20)
            mouseRelease(handle, 3 + dx, 20)
        }

        function test_storedWidth_data() {
            return [
                { tag: "no file", stored: null, width: 400 },
                { tag: "299", stored: "299", width: 400 },
                { tag: "300", stored: "300", width: 300 },
                { tag: "fraction with white space", stored: "  523.7 \n", width: 523.7 },
                { tag: "sign and exponent", stored: "+4.5e2", width: 450 },
                { tag: "a word", stored: "wide", width: 400 },
                { tag: "empty", stored: "", width: 400 },
                { tag: "negative", stored: "-500", width: 400 },
                { tag: "group separator", stored: "1,000", width: 400 },
                { tag: "infinity", stored: "inf", width: 400 },
                { tag: "Infinity", stored: "Infinity", width: 400 },
                { tag: "not a number", stored: "NaN", width: 400 },
                { tag: "huge exponent", stored: "1e999", width: 400 },
                { tag: "wider than the window", stored: "5000", width: 5000 }
            ]
        }

        function test_storedWidth(data) {
            const window = open(data.stored)
            compare(window.dock.dockWidth, data.width)
            compare(window.dock.width, data.width)
            // Reading stores nothing.
            compare(AssistantTestBench.dockFile(), data.stored)
        }

        function test_dragLimits_data() {
            return [
                { tag: "widest in 1000", windowWidth: 1000, dx: -800, width: 640 },
                { tag: "narrowest", windowWidth: 1000, dx: 500, width: 300 },
                { tag: "a little wider", windowWidth: 1000, dx: -100, width: 500 },
                { tag: "a little narrower", windowWidth: 1000, dx: 60, width: 340 },
                { tag: "no room in 600", windowWidth: 600, dx: -200, width: 300 }
            ]
        }

        function test_dragLimits(data) {
            const window = open(null, data.windowWidth)
            drag(window, data.dx)
            compare(window.dock.dockWidth, data.width)
            compare(AssistantTestBench.dockFile(), String(data.width))
        }

        // A stored width wider than the window is used as it is until the first
        // drag step, which brings it within the limit.
        function test_aTooWideWidthIsClampedByTheFirstDrag() {
            const window = open("5000")
            compare(window.dock.dockWidth, 5000)
            drag(window, 1)
            compare(window.dock.dockWidth, 640)
        }

        // A dock that has given way moves from the width on show, at once.
        function test_aDockThatGaveWayMovesFromItsShownWidth() {
            AssistantTestBench.setDockFile("500")
            const window = createTemporaryObject(givenWayComponent, root)
            verify(window)
            window.dock.assistant = AssistantTestBench.assistant(true)
            waitForRendering(window.contentItem)
            compare(window.dock.width, 320)
            drag(window, 10)
            compare(window.dock.dockWidth, 310)
            tryCompare(window.dock, "width", 310)
            compare(AssistantTestBench.dockFile(), "310")
        }

        // A click without a move still ends a drag: the width is stored, rounded
        // halves to even.
        function test_aClickStoresTheWidthRounded_data() {
            return [
                { tag: "523.7", stored: "523.7", written: "524" },
                { tag: "300.5", stored: "300.5", written: "300" },
                { tag: "301.5", stored: "301.5", written: "302" },
                { tag: "no file", stored: null, written: "400" }
            ]
        }

        function test_aClickStoresTheWidthRounded(data) {
            const window = open(data.stored, 2000)
            mouseClick(handleOf(window), 3, 20)
            compare(AssistantTestBench.dockFile(), data.written)
            compare(window.dock.dockWidth, Number(data.stored || 400))
        }
    }
}
