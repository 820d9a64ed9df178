pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The left column of the Compare and Rules check pages: the vaults to tick, and
// the page's own action (Compare, Check) at its foot, `columnWidth` wide (the
// page gives it 260, fewer where the page is narrow) with 12 of room on its
// right. The action is disabled while its command runs or may not run.
// What went wrong when it was pressed (`actionNotes`) stands right under it.
Item {
    id: root

    required property ObjectListModel choices
    required property AsyncRelayCommand command
    required property string actionText
    // The action button's object name, for the page's tests.
    property string actionName: "actionButton"
    property alias actionNotes: notesUnderAction.data
    property real columnWidth: 260

    implicitWidth: columnWidth
    Layout.preferredWidth: columnWidth
    Layout.fillHeight: true

    ColumnLayout {
        anchors.fill: parent
        anchors.rightMargin: 12
        spacing: 0

        ColumnCaption {
            text: "VAULTS"
            Layout.bottomMargin: 6
        }

        ListArea {
            objectName: "vaultChoices"
            accessibleName: "Vaults"
            model: root.choices
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: CheckBox {
                id: choice

                required property VaultChoiceViewModel item

                objectName: "vaultChoice"
                width: ListView.view.width
                // The style's 6 around the box, and 2 between choices; the
                // list's scroll bar over the right.
                topPadding: 8
                bottomPadding: 8
                rightPadding: 12
                text: item.name
                checked: item.isChecked
                onToggled: item.isChecked = checked
                Accessible.description: item.region
                // Qt 6.4's own actions report success without ticking.
                Accessible.onPressAction: item.isChecked = !item.isChecked
                Accessible.onToggleAction: item.isChecked = !item.isChecked

                contentItem: Column {
                    leftPadding: choice.indicator.width + choice.spacing
                    spacing: 1

                    CutLabel {
                        width: parent.width - parent.leftPadding
                        text: choice.item.name
                        elide: Text.ElideMiddle
                    }

                    Muted {
                        width: parent.width - parent.leftPadding
                        text: choice.item.region
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }
        }

        TextButton {
            objectName: root.actionName
            text: root.actionText
            highlighted: true
            enabled: root.command.canExecute
            onClicked: root.command.execute()
            Layout.fillWidth: true
            Layout.topMargin: 10
            Accessible.onPressAction: clicked()
        }

        ColumnLayout {
            id: notesUnderAction

            spacing: 6
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.topMargin: visibleChildren.length > 0 ? 6 : 0
        }
    }
}
