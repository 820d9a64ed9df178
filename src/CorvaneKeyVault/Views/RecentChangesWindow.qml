import QtQuick
import QtQuick.Controls.Universal
import CorvaneKeyVault

// Not built yet: the window's layout comes with its own change.
Window {
    id: root

    required property RecentChangesViewModel vm

    width: 720
    height: 520
    color: Universal.background
}
