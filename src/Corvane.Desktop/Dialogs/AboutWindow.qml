import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop

// The about box (made by AboutWindow::show). Close is the default and the cancel
// button; Enter on a link the user moved to with Tab opens that link.
Window {
    id: window

    required property string name
    required property string note
    // "" when the version is unknown.
    required property string version
    required property string websiteDomain
    required property string website
    required property string supportAddress
    required property string supportLink

    objectName: "AboutWindow"
    title: "About " + name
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

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                window.close()
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (websiteLink.activeFocus)
                    websiteLink.clicked()
                else if (supportLink.activeFocus)
                    supportLink.clicked()
                else
                    window.close()
                event.accepted = true
            }
        }

        ColumnLayout {
            id: content

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 10

            Heading {
                objectName: "NameText"
                Layout.fillWidth: true
                text: window.name
                wrapMode: Text.Wrap
            }

            Muted {
                objectName: "VersionText"
                Layout.fillWidth: true
                text: "Version " + (window.version.length > 0 ? window.version : "unknown")
            }

            Label {
                objectName: "NoteText"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: window.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }

            GridLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                columns: 2
                columnSpacing: 12

                Muted {
                    Layout.alignment: Qt.AlignVCenter
                    text: "Website"
                }

                LinkButton {
                    id: websiteLink
                    objectName: "WebsiteLink"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    text: window.websiteDomain
                    onClicked: Qt.openUrlExternally(window.website)
                }

                Muted {
                    Layout.alignment: Qt.AlignVCenter
                    text: "Support"
                }

                LinkButton {
                    id: supportLink
                    objectName: "SupportLink"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    text: window.supportAddress
                    onClicked: Qt.openUrlExternally(window.supportLink)
                }
            }

            TextButton {
                objectName: "CloseButton"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 6
                leftPadding: 16
                rightPadding: 16
                topPadding: 5
                bottomPadding: 5
                text: "Close"
                highlighted: true
                onClicked: window.close()
                Accessible.onPressAction: clicked()
            }
        }
    }
}
