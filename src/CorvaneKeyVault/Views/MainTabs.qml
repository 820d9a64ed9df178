pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import CorvaneKeyVault

// The five tabs of the signed-in window and their pages. The Vaults page is
// built with the tabs, each other page the first time its tab is shown.
ColumnLayout {
    id: root

    required property MainViewModel vm
    // The least width the page on show is laid out at without scrolling
    // sideways; 0 for a page that fits any width.
    readonly property real leastWidth: {
        switch (root.vm.selectedTab) {
        case MainViewModel.VaultsTab:
            return vaultPane.leastWidth;
        case MainViewModel.FindTab:
            return (findPage.item as FindView)?.leastWidth ?? 0;
        case MainViewModel.CompareTab:
            return (comparePage.item as CompareView)?.leastWidth ?? 0;
        case MainViewModel.RulesCheckTab:
            return (rulesPage.item as RulesCheckView)?.leastWidth ?? 0;
        default:
            return 0;
        }
    }

    spacing: 0

    TabBar {
        objectName: "TabBar"
        // Follows the view model; only a click on a tab writes it back.
        currentIndex: root.vm.selectedTab
        Layout.fillWidth: true

        TabItem {
            objectName: "VaultsTab"
            width: implicitWidth
            text: "Vaults"
            onClicked: root.vm.selectedTab = MainViewModel.VaultsTab
        }

        TabItem {
            objectName: "FindTab"
            width: implicitWidth
            text: "Find"
            onClicked: root.vm.selectedTab = MainViewModel.FindTab
        }

        TabItem {
            objectName: "CompareTab"
            width: implicitWidth
            text: "Compare"
            onClicked: root.vm.selectedTab = MainViewModel.CompareTab
        }

        TabItem {
            objectName: "RulesCheckTab"
            width: implicitWidth
            text: "Rules check"
            onClicked: root.vm.selectedTab = MainViewModel.RulesCheckTab
        }

        TabItem {
            objectName: "AppsTab"
            width: implicitWidth
            text: "Apps"
            onClicked: root.vm.selectedTab = MainViewModel.AppsTab
        }
    }

    StackLayout {
        currentIndex: root.vm.selectedTab
        Layout.fillWidth: true
        Layout.fillHeight: true

        VaultPane {
            id: vaultPane

            objectName: "VaultPane"
            vm: root.vm
        }

        LazyPage {
            id: findPage

            shown: root.vm.selectedTab === MainViewModel.FindTab
            Component.onCompleted: setSource("FindView.qml", {objectName: "FindView", vm: root.vm.find})
        }

        LazyPage {
            id: comparePage

            shown: root.vm.selectedTab === MainViewModel.CompareTab
            Component.onCompleted: setSource("CompareView.qml", {objectName: "CompareView", vm: root.vm.compare})
        }

        LazyPage {
            id: rulesPage

            shown: root.vm.selectedTab === MainViewModel.RulesCheckTab
            Component.onCompleted: setSource("RulesCheckView.qml", {objectName: "RulesCheckView", vm: root.vm.rulesCheck})
        }

        LazyPage {
            shown: root.vm.selectedTab === MainViewModel.AppsTab
            Component.onCompleted: setSource("AppsView.qml", {objectName: "AppsView", vm: root.vm.apps})
        }
    }
}
