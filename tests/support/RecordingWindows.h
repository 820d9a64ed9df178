#pragma once

// The window opener of the application's view-model tests: keeps each view
// model it is asked to show, as an open window would, until closeAll(). The copy
// dialog stays "open" while `copyDialog` holds it, else closes at once.

#include "Gate.h"

#include <CorvaneKeyVault/Services/IKeyVaultWindows.h>

#include <QList>
#include <QSharedPointer>

namespace CorvaneTest {

class RecordingWindowOpener final : public CorvaneKeyVault::Services::IKeyVaultWindows
{
public:
    QList<QSharedPointer<CorvaneKeyVault::ViewModels::HistoryViewModel>> history;
    QList<QSharedPointer<CorvaneKeyVault::ViewModels::DeletedSecretsViewModel>> deleted;
    QList<QSharedPointer<CorvaneKeyVault::ViewModels::RecentChangesViewModel>> changes;
    QList<QSharedPointer<CorvaneKeyVault::ViewModels::CopyToVaultsViewModel>> copies;
    // Copy dialogs shown and closed again.
    int copiesClosed = 0;
    Gate *copyDialog = nullptr;

    void showHistory(QSharedPointer<CorvaneKeyVault::ViewModels::HistoryViewModel> viewModel) override
    {
        history.append(std::move(viewModel));
    }
    void showDeleted(QSharedPointer<CorvaneKeyVault::ViewModels::DeletedSecretsViewModel> viewModel) override
    {
        deleted.append(std::move(viewModel));
    }
    void showChanges(QSharedPointer<CorvaneKeyVault::ViewModels::RecentChangesViewModel> viewModel) override
    {
        changes.append(std::move(viewModel));
    }
    QCoro::Task<void> showCopyAsync(QSharedPointer<CorvaneKeyVault::ViewModels::CopyToVaultsViewModel> viewModel) override
    {
        copies.append(viewModel);
        if (copyDialog)
            co_await copyDialog->pass();
        copies.removeOne(viewModel);
        ++copiesClosed;
    }

    // Every window closes: the opener lets go of its view models.
    void closeAll()
    {
        history.clear();
        deleted.clear();
        changes.clear();
        copies.clear();
    }
};

} // namespace CorvaneTest
