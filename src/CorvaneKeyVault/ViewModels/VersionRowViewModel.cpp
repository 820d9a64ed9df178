/*
 * Builds one history row from a version entry. Its display strings are fixed in the constructor;
 * only the view state, the value and the unavailable text change later, each through assign with
 * its own signal. Both commands forward to the owning history window through a weak pointer and
 * pass this row as a QPointer.
 */
#include "VersionRowViewModel.h"

#include "../Services/Labels.h"
#include "HistoryViewModel.h"

#include <QPointer>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Services::Labels;

VersionRowViewModel::VersionRowViewModel(const Corvane::Vault::History::SecretVersionEntry &entry,
                                         QWeakPointer<HistoryViewModel> owner)
    : m_version(entry.version)
    , m_created(Labels::when(entry.createdOn))
    , m_isCurrent(entry.isCurrent)
    , m_stateText(entry.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
    , m_letter(entry.value ? Labels::cell(*entry.value) : QString())
    , m_who(entry.changedBy.value_or(QString()))
    , m_canRollBack(!entry.isCurrent && entry.enabled)
    , m_owner(std::move(owner))
    , m_toggleValueCommand(new AsyncRelayCommand([this] { return toggleValueAsync(); }, {},
                                                 QStringLiteral("Showing a version's value"), this))
    , m_rollBackCommand(new AsyncRelayCommand([this] { return rollBackAsync(); }, {},
                                              QStringLiteral("Rolling back a secret"), this))
{
}

VersionRowViewModel::~VersionRowViewModel() = default;

QString VersionRowViewModel::eyeText() const
{
    // Every state but Shown, including Reading and Unavailable, offers "Show".
    return isShown() ? QStringLiteral("Hide") : QStringLiteral("Show");
}

QCoro::Task<void> VersionRowViewModel::toggleValueAsync()
{
    // The strong reference lives in the coroutine frame, so the window's view model stays alive
    // for the whole await.
    const QSharedPointer<HistoryViewModel> owner = m_owner.toStrongRef();
    if (!owner)
        co_return;
    co_await owner->toggleValueAsync(QPointer<VersionRowViewModel>(this));
}

QCoro::Task<void> VersionRowViewModel::rollBackAsync()
{
    const QSharedPointer<HistoryViewModel> owner = m_owner.toStrongRef();
    if (!owner)
        co_return;
    co_await owner->rollBackAsync(QPointer<VersionRowViewModel>(this));
}

void VersionRowViewModel::forget()
{
    setValue(std::nullopt);
    setView(SecretValueView::Hidden);
}

void VersionRowViewModel::setView(SecretValueView value)
{
    assign(m_view, value, &VersionRowViewModel::viewChanged);
}

void VersionRowViewModel::setValue(std::optional<QString> value)
{
    assign(m_value, std::move(value), &VersionRowViewModel::valueChanged);
}

void VersionRowViewModel::setUnavailableText(std::optional<QString> value)
{
    assign(m_unavailableText, std::move(value), &VersionRowViewModel::unavailableTextChanged);
}

} // namespace CorvaneKeyVault::ViewModels
