import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop

// The yes/no question asked before a change. Shown and awaited by DialogService:
// `answer` is read when the window closes, and only Yes sets it; No, Enter,
// Escape and the window's close box all answer no.
Window {
    id: window

    required property string question
    required property string detail
    property bool answer: false
    // A screen reader names the dialog by its question, not by the title every
    // confirmation shares (see DialogAccessible).
    readonly property string accessibleName: question
    readonly property string accessibleDescription: detail

    function answerWith(yes: bool) {
        answer = yes
        close()
    }

    objectName: "ConfirmWindow"
    title: "Corvane"
    // Fixed: 480 wide and as tall as the content. The limits follow the
    // content, never the window's own size, which a window manager may have
    // clamped; OwnedWindow sizes the window within them.
    width: 480
    minimumWidth: 480
    maximumWidth: 480
    minimumHeight: content.implicitHeight + 40
    maximumHeight: minimumHeight
    color: Theme.backgroundColor
    Universal.theme: Theme.universalTheme

    Item {
        anchors.fill: parent
        focus: true

        // No is the default and the cancel button; Enter on a button the user
        // moved to with Tab presses that button.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                window.answerWith(false)
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                window.answerWith(yesButton.activeFocus)
                event.accepted = true
            }
        }

        ColumnLayout {
            id: content

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 14

            Label {
                objectName: "QuestionText"
                Layout.fillWidth: true
                text: window.question
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }

            Muted {
                objectName: "DetailText"
                Layout.fillWidth: true
                text: window.detail
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10

                TextButton {
                    id: yesButton
                    objectName: "YesButton"
                    Layout.minimumWidth: 80
                    text: "Yes"
                    highlighted: true
                    onClicked: window.answerWith(true)
                    Accessible.onPressAction: clicked()
                }

                TextButton {
                    objectName: "NoButton"
                    Layout.minimumWidth: 80
                    text: "No"
                    onClicked: window.answerWith(false)
                    Accessible.onPressAction: clicked()
                }
            }
        }
    }
}
