#pragma once

#include "../Services/IKeyVaultWindows.h"

#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>

class QObject;
class QQuickWindow;

namespace CorvaneKeyVault::Views {

// Opens the application's secondary windows for the view models: the history,
// deleted-secrets and recent-changes windows (not modal) and the copy dialog
// (modal), each over the main window. It keeps no list of what it opened: each
// window holds its view model for as long as it lives and deletes itself once
// closed; the view model lives on only while its own work still holds it.
class KeyVaultWindows final : public Services::IKeyVaultWindows
{
public:
    // Gives the main window, or null while there is none.
    using OwnerFunction = std::function<QQuickWindow *()>;

    // The windows are made in the engine given, which must outlive them.
    KeyVaultWindows(OwnerFunction owner, QQmlEngine *engine);

    // Without a main window these show an ordinary window with a taskbar entry.
    void showHistory(QSharedPointer<ViewModels::HistoryViewModel> viewModel) override;
    void showDeleted(QSharedPointer<ViewModels::DeletedSecretsViewModel> viewModel) override;
    void showChanges(QSharedPointer<ViewModels::RecentChangesViewModel> viewModel) override;
    QCoro::Task<void> showCopyAsync(QSharedPointer<ViewModels::CopyToVaultsViewModel> viewModel) override;

private:
    // The window of that file with the view model as its `vm`; the window holds
    // the view model and deletes itself once closed, after `onClosed` ran.
    QQuickWindow *make(const QString &file, QSharedPointer<QObject> viewModel, std::function<void()> onClosed = {});
    // Owned by the main window when there is one, else on its own.
    void show(QQuickWindow *window);

    OwnerFunction m_owner;
    QPointer<QQmlEngine> m_engine;
};

} // namespace CorvaneKeyVault::Views
