pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The "Vaults" tab: the vault list on the left (its filter, Refresh, what went
// wrong, the search under way, the vaults and a count line), and the open
// vault's editor on the right. The selection is written back only from the
// user's own clicks and arrow keys, never from the list's index.
//
// Where the tab is narrow (beside the assistant, in a small window), the open
// vault keeps the least width its page shows whole, and the list gives way
// from 300 to 190; narrower still (`leastWidth`, which the assistant's dock
// gives way to), the pane scrolls sideways. Where it is low, the pane scrolls
// up and down so the open vault's list keeps room for rows, while the vault
// list stays in view.
Item {
    id: root

    required property MainViewModel vm

    readonly property VaultEditorView editor: vm.hasEditor ? editorLoader.item as VaultEditorView : null
    // The open vault's least size, with its margins; none while no vault is open.
    readonly property real editorMinimum: editor ? editor.minimumWidth + 24 : 0
    readonly property real editorMinimumHeight: editor ? editor.minimumHeight + 24 : 0
    readonly property real listWidth: Math.max(190, Math.min(300, scroller.contentWidth - 1 - editorMinimum))
    readonly property real leastWidth: 190 + 1 + editorMinimum
    // Each scroll bar takes room from the other direction while it shows.
    readonly property bool scrollsDown: editorMinimumHeight > height - (leastWidth > width ? sideways.implicitHeight : 0)
    readonly property bool scrollsSideways: leastWidth > width - (scrollsDown ? downwards.implicitWidth : 0)

    Flickable {
        id: scroller

        objectName: "VaultPaneScroller"
        anchors.fill: parent
        contentWidth: Math.max(width - (root.scrollsDown ? downwards.implicitWidth : 0), root.leastWidth)
        contentHeight: Math.max(height - (root.scrollsSideways ? sideways.implicitHeight : 0), root.editorMinimumHeight)
        boundsBehavior: Flickable.StopAtBounds
        // Moved by its scroll bars only: a drag in the pane selects text.
        interactive: false
        clip: true

        // Placed by the pane rather than by the flickable, which would give each
        // the flickable's whole length: where both show, each stops short of
        // the corner where the other runs.
        ScrollBar.horizontal: ScrollBar {
            id: sideways

            objectName: "VaultPaneScrollBar"
            parent: root
            y: root.height - height
            width: root.width - (root.scrollsDown ? downwards.implicitWidth : 0)
            policy: root.scrollsSideways ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ScrollBar.vertical: ScrollBar {
            id: downwards

            objectName: "VaultPaneDownwardsBar"
            parent: root
            x: root.width - width
            height: root.height - (root.scrollsSideways ? sideways.implicitHeight : 0)
            policy: root.scrollsDown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        RowLayout {
            width: scroller.contentWidth
            height: scroller.contentHeight
            spacing: 0

            Item {
                Layout.preferredWidth: root.listWidth
                Layout.fillHeight: true

                // Where the pane scrolls up and down for the open vault, the
                // list keeps to the part on show, so its own scroll bar stays
                // in view whole and every vault can be reached.
                ColumnLayout {
                    x: 12
                    y: 12 + scroller.contentY
                    width: parent.width - 24
                    height: scroller.height - (root.scrollsSideways ? sideways.height : 0) - 24
                    spacing: 0

                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8

                        TextBox {
                            objectName: "VaultFilter"
                            placeholderText: "Filter by name or region"
                            text: root.vm.vaults.filter
                            selectByMouse: true
                            Accessible.name: "Filter vaults"
                            Layout.fillWidth: true
                            onTextEdited: root.vm.vaults.filter = text
                        }

                        TextButton {
                            objectName: "RefreshVaults"
                            text: "Refresh"
                            enabled: root.vm.vaults.refreshCommand.canExecute
                            onClicked: root.vm.vaults.refreshCommand.execute()
                            // Qt 6.4's own press action reports success without clicking.
                            Accessible.onPressAction: clicked()
                        }
                    }

                    ErrorLine {
                        objectName: "VaultsError"
                        visible: root.vm.vaults.hasError
                        text: root.vm.vaults.error
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8
                    }

                    BusyNote {
                        objectName: "VaultsBusy"
                        running: root.vm.vaults.isLoading
                        text: "Finding your vaults..."
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8
                    }

                    ListView {
                        id: vaultList

                        objectName: "VaultList"
                        model: root.vm.vaults.vaults
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        flickableDirection: Flickable.VerticalFlick
                        activeFocusOnTab: true
                        // The arrow keys below move the selection itself.
                        keyNavigationEnabled: false
                        Accessible.role: Accessible.List
                        Accessible.name: "Vaults"
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        readonly property bool overflows: contentHeight > height

                        // Shown for as long as there are more vaults than the
                        // list shows, not only while the pointer is on it, beside
                        // the rows rather than over their text.
                        ScrollBar.vertical: ScrollBar {
                            id: vaultBar

                            policy: vaultList.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                        }

                        // The row after (or before) the selected one becomes the
                        // selection; with none selected, the first row.
                        function selectNext(step: int) {
                            if (count === 0)
                                return
                            const next = root.vm.vaults.selected === null ? 0 : currentIndex + step
                            if (next < 0 || next >= count)
                                return
                            currentIndex = next
                            positionViewAtIndex(next, ListView.Contain)
                            const row = itemAtIndex(next) as VaultRow
                            if (row)
                                root.vm.vaults.selected = row.item
                        }

                        Keys.onUpPressed: selectNext(-1)
                        Keys.onDownPressed: selectNext(1)

                        delegate: VaultRow {
                            width: ListView.view.width - (vaultList.overflows ? vaultBar.width : 0)
                            selected: item === root.vm.vaults.selected
                            // The list's current row follows the selection, so the
                            // arrow keys start from it.
                            onSelectedChanged: if (selected) ListView.view.currentIndex = index
                            Component.onCompleted: if (selected) ListView.view.currentIndex = index
                            onClicked: {
                                vaultList.forceActiveFocus(Qt.MouseFocusReason)
                                root.vm.vaults.selected = item
                            }
                        }
                    }

                    Muted {
                        objectName: "VaultsSummary"
                        text: root.vm.vaults.summary
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                    }
                }
            }

            // The line between the vault list and the open vault.
            Rectangle {
                color: Theme.baseLowColor
                Layout.preferredWidth: 1
                Layout.fillHeight: true
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Item {
                    anchors.fill: parent
                    anchors.margins: 12

                    Muted {
                        objectName: "PickVault"
                        anchors.centerIn: parent
                        visible: !root.vm.hasEditor
                        text: "Pick a vault to open it."
                    }

                    // Built when the first vault opens, and kept for every vault
                    // opened after it.
                    LazyPage {
                        id: editorLoader

                        anchors.fill: parent
                        shown: root.vm.hasEditor
                        visible: shown

                        Component.onCompleted: setSource("VaultEditorView.qml", {objectName: "Editor"})
                    }

                    Binding {
                        target: editorLoader.item
                        property: "vm"
                        value: root.vm.editor
                        when: editorLoader.item !== null
                        restoreMode: Binding.RestoreNone
                    }
                }
            }
        }
    }
}
