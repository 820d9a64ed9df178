#pragma once

#include <QCoroTask>
#include <QSharedPointer>

namespace CorvaneKeyVault::ViewModels {
class CopyToVaultsViewModel;
class DeletedSecretsViewModel;
class HistoryViewModel;
class RecentChangesViewModel;
} // namespace CorvaneKeyVault::ViewModels

namespace CorvaneKeyVault::Services {

// The only way a view model opens a secondary window; the views implement it.
// A window shares ownership of its view model: a view model may outlive its
// window (a confirmed recovery or copy still ends and runs its callback), never
// the other way round.
class IKeyVaultWindows
{
public:
    virtual ~IKeyVaultWindows() = default;

    // Each shows a new window, not modal, over the main window, and returns at
    // once; the caller then starts the view model's loadAsync without awaiting it.
    virtual void showHistory(QSharedPointer<ViewModels::HistoryViewModel> viewModel) = 0;
    virtual void showDeleted(QSharedPointer<ViewModels::DeletedSecretsViewModel> viewModel) = 0;
    virtual void showChanges(QSharedPointer<ViewModels::RecentChangesViewModel> viewModel) = 0;

    // Shows the copy dialog modally over the main window and completes when it has
    // closed; completes at once, showing nothing, when there is no main window.
    // The caller starts the view model's loadAsync first.
    virtual QCoro::Task<void> showCopyAsync(QSharedPointer<ViewModels::CopyToVaultsViewModel> viewModel) = 0;
};

} // namespace CorvaneKeyVault::Services
