import QtQuick
import CorvaneKeyVault

// Not built yet: the page's layout comes with its own change.
Item {
    id: root

    required property CompareViewModel vm
}
