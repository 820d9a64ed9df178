/*
 * Opens the settings dialog by handing a new view model over the store to OwnedWindow::showDialog,
 * which shows it over the owner.
 */
#include "SettingsWindow.h"

#include "OwnedWindow.h"

#include <Corvane.Desktop/ViewModels/SettingsViewModel.h>

#include <QQuickWindow>

namespace Corvane::Desktop::Views {

QQuickWindow *SettingsWindow::show(QQuickWindow *owner, Settings::SettingsStore &store)
{
    // The window takes the view model and deletes it once closed; `saved` is the signal that
    // closes it.
    return OwnedWindow::showDialog(owner, QStringLiteral("Views/SettingsWindow.qml"),
                                   new ViewModels::SettingsViewModel(store), &ViewModels::SettingsViewModel::saved);
}

} // namespace Corvane::Desktop::Views
