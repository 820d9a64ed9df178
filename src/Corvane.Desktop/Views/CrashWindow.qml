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
    // Fixed: 680 wide and as tall as the content. The limits follow the
    // content, never the window's own size, which a window manager may have
    // clamped; OwnedWindow sizes the window within them.
    width: 680
    minimumWidth: 680
    maximumWidth: 680
    minimumHeight: content.implicitHeight + 40
    maximumHeight: minimumHeight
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
                id: detailsView

                // More to see that way: the line is longer than the box (the
                // one that says why a start failed often is), or there are more
                // lines. A bar takes room from the other direction.
                readonly property real barSize: ScrollBar.vertical.implicitWidth
                readonly property bool wide: contentWidth > width
                                             || (contentHeight > height && contentWidth > width - barSize)
                readonly property bool tall: contentHeight > height
                                             || (contentWidth > width && contentHeight > height - barSize)

                objectName: "detailsView"

                Layout.fillWidth: true
                Layout.preferredHeight: 260
                // The bars show for as long as there is more to see, not only
                // while the pointer is on them, and cover no text.
                rightPadding: tall ? barSize : 0
                bottomPadding: wide ? barSize : 0
                ScrollBar.horizontal.policy: wide ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                ScrollBar.vertical.policy: tall ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

                TextBoxArea {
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

                TextButton {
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

                TextButton {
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

                TextButton {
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

                TextButton {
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
