#include "AssistantSettingsWindow.h"

#include "OwnedWindow.h"

#include <Corvane.Desktop/Dialogs/DialogService.h>
#include <Corvane.Desktop/ViewModels/AssistantSettingsViewModel.h>

#include <QPointer>
#include <QQuickWindow>

namespace Corvane::Desktop::Views {

using ViewModels::AssistantSettingsViewModel;

QQuickWindow *AssistantSettingsWindow::show(QQuickWindow *owner, std::shared_ptr<Assistant::AssistantService> service)
{
    // The dialog's own questions are asked over the dialog itself, which exists
    // only once its view model does.
    auto dialog = std::make_shared<QPointer<QQuickWindow>>();
    auto dialogs = std::make_shared<Dialogs::DialogService>([dialog] { return dialog->data(); });
    *dialog = OwnedWindow::showDialog(owner, QStringLiteral("Views/AssistantSettingsWindow.qml"),
                                      new AssistantSettingsViewModel(std::move(service), std::move(dialogs)),
                                      &AssistantSettingsViewModel::saved);
    return *dialog;
}

} // namespace Corvane::Desktop::Views
