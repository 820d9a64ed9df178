#include "RestartTargetViewModel.h"

#include "AppGroupViewModel.h"
#include "AppsViewModel.h"

namespace CorvaneKeyVault::ViewModels {

RestartTargetViewModel::RestartTargetViewModel(AppGroupViewModel *group, AppsViewModel *owner,
                                               Corvane::Core::Apps::WebAppInfo app)
    : m_group(group)
    , m_owner(owner)
    , m_app(std::move(app))
    , m_restartCommand(new Corvane::Desktop::ViewModels::AsyncRelayCommand(
          [this] { return restartAsync(); }, {}, QStringLiteral("Restarting an app"), this))
{
}

RestartTargetViewModel::~RestartTargetViewModel() = default;

QString RestartTargetViewModel::label() const
{
    return m_app.slotName.value_or(QStringLiteral("Production"));
}

QCoro::Task<void> RestartTargetViewModel::restartAsync()
{
    // Both held for the whole restart: a reload may drop the entry meanwhile,
    // and its result line then simply goes with it.
    QSharedPointer<RestartTargetViewModel> self = sharedFromThis();
    QSharedPointer<AppGroupViewModel> group = m_group ? m_group->sharedFromThis() : nullptr;
    if (!self || !group || !m_owner)
        co_return;
    co_await m_owner->restartAsync(std::move(group), std::move(self));
}

} // namespace CorvaneKeyVault::ViewModels
