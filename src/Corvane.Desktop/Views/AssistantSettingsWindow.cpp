#include "AssistantSettingsWindow.h"

#include "OwnedWindow.h"

#include <Corvane.Desktop/ViewModels/AssistantSettingsViewModel.h>

#include <QQuickWindow>

namespace Corvane::Desktop::Views {

using ViewModels::AssistantSettingsViewModel;

QQuickWindow *AssistantSettingsWindow::show(QQuickWindow *owner, std::shared_ptr<Assistant::AssistantService> service)
{
    return OwnedWindow::showDialog(owner, QStringLiteral("Views/AssistantSettingsWindow.qml"),
                                   new AssistantSettingsViewModel(std::move(service)),
                                   &AssistantSettingsViewModel::saved);
}

} // namespace Corvane::Desktop::Views
