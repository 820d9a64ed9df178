import QtQuick
import QtQuick.Controls.Universal
import Corvane.Desktop

// The assistant in a window of its own (made by the dock's Pop out). It shows
// the conversation it was given; its Dock button closes it, and the dock takes
// the assistant back.
Window {
    id: window

    required property AssistantViewModel vm

    objectName: "AssistantWindow"
    title: "Corvane AI Assistant"
    width: 520
    height: 720
    minimumWidth: 320
    minimumHeight: 400
    color: Theme.backgroundColor
    Universal.theme: Theme.universalTheme

    AssistantPanel {
        objectName: "Panel"
        anchors.fill: parent
        vm: window.vm
        canDock: true
        onDockRequested: window.close()
    }
}
