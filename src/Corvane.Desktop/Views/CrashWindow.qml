import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Corvane.Desktop

// The report of an error nobody handled: what happened, and how to send it to
// support. Shown over the window in front by the crash handler, one at a time.
Window {
    id: window

    required property CrashViewModel vm

    objectName: "CrashWindow"
    title: vm.appName
    width: 680
    height: content.implicitHeight + 40
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    Universal.theme: Theme.universalTheme
    color: Theme.backgroundColor

    Item {
        anchors.fill: parent
        focus: true

        // "Close" is both the default and the cancel button: Enter and Escape
        // close the window wherever the focus is.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                window.close()
                event.accepted = true
            }
        }

        ColumnLayout {
            id: content

            x: 20
            y: 20
            width: window.width - 40
            spacing: 10

            Heading {
                objectName: "heading"
                text: window.vm.heading
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Label {
                objectName: "note"
                text: window.vm.note
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Layout.fillWidth: true
            }

            Muted {
                text: "The details hold no passwords, connection strings or tokens."
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            ScrollView {
                objectName: "detailsView"

                Layout.fillWidth: true
                Layout.preferredHeight: 260
                ScrollBar.horizontal.policy: ScrollBar.AsNeeded
                ScrollBar.vertical.policy: ScrollBar.AsNeeded

                TextArea {
                    objectName: "details"
                    text: window.vm.report
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.NoWrap
                    textFormat: TextEdit.PlainText
                    font.family: Theme.valueFontFamily
                    font.pixelSize: 12
                    Accessible.name: "Crash details"
                }
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.topMargin: 4

                Button {
                    objectName: "copyButton"
                    text: "Copy details"
                    highlighted: true
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: window.vm.copyDetails()
                    Accessible.onPressAction: clicked()
                }

                Button {
                    objectName: "emailButton"
                    text: "Email support"
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 5
                    bottomPadding: 5
                    ToolTip.text: window.vm.emailToolTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    onClicked: window.vm.emailSupport()
                    Accessible.description: window.vm.emailToolTip
                    Accessible.onPressAction: clicked()
                }

                Button {
                    objectName: "logsButton"
                    text: "Open logs folder"
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: LogsFolder.open(window)
                    Accessible.onPressAction: clicked()
                }

                Muted {
                    objectName: "status"
                    text: window.vm.status
                    Layout.leftMargin: 4
                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: true
                }

                Button {
                    objectName: "closeButton"
                    text: "Close"
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: window.close()
                    Accessible.onPressAction: clicked()
                }
            }
        }
    }
}
