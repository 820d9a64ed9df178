/*
 * Loads the vault list through the services and sorts it by name, ignoring case. It keeps every
 * loaded row in m_all and the filtered rows in the list model the view shows. Each load and each
 * clear bumps m_generation. A load checks its own number and a QPointer to itself after its
 * awaits, and returns without touching anything when it was superseded or the object is gone. Once
 * a list is applied, a second pass counts each vault's secrets with one search. applyFilter
 * rebuilds the shown rows, keeps the selection when its vault is still shown, and rewrites the
 * summary line.
 */
#include "VaultListViewModel.h"

#include "../Services/KeyVaultServices.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Errors/ErrorText.h>

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Vault::IVaultService;
using Corvane::Vault::VaultInfo;

namespace {

// Expects the needle already upper-cased, as applyFilter does once per pass, so only the text is
// converted on each call.
bool containsIgnoringCase(const QString &text, const QString &upperNeedle)
{
    return OrdinalIgnoreCase::upper(text).contains(upperNeedle);
}

} // namespace

VaultListViewModel::VaultListViewModel(std::shared_ptr<Services::KeyVaultServices> services, QObject *parent)
    : ViewModelBase(parent)
    , m_services(std::move(services))
    , m_vaults(new ObjectListModel(this))
    , m_refreshCommand(new AsyncRelayCommand([this] { return refreshAsync(); }, {},
                                             QStringLiteral("Refreshing the vault list"), this))
{
}

VaultListViewModel::~VaultListViewModel() = default;

std::vector<VaultInfo> VaultListViewModel::allVaults() const
{
    std::vector<VaultInfo> vaults;
    vaults.reserve(size_t(m_all.size()));
    for (const auto &item : m_all)
        vaults.push_back(item->vault());
    return vaults;
}

void VaultListViewModel::setFilter(QString value)
{
    // applyFilter is passed as the follow-up step after the new filter is stored.
    assign(m_filter, std::move(value), &VaultListViewModel::filterChanged, [this] { applyFilter(); });
}

void VaultListViewModel::setSelected(VaultItemViewModel *item)
{
    // Looks the raw pointer up in m_all to get its shared owner; a pointer not in the full list,
    // or null, leaves found empty and clears the selection.
    QSharedPointer<VaultItemViewModel> found;
    for (const auto &candidate : m_all)
        if (candidate.data() == item)
            found = candidate;
    setSelectedItem(found);
}

void VaultListViewModel::setSelectedItem(QSharedPointer<VaultItemViewModel> item)
{
    assign(m_selected, std::move(item), &VaultListViewModel::selectedChanged);
}

void VaultListViewModel::setIsLoading(bool value)
{
    assign(m_isLoading, value, &VaultListViewModel::isLoadingChanged);
}

void VaultListViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &VaultListViewModel::errorChanged);
}

void VaultListViewModel::setSummary(QString value)
{
    assign(m_summary, std::move(value), &VaultListViewModel::summaryChanged);
}

QCoro::Task<void> VaultListViewModel::refreshAsync()
{
    return loadAsync();
}

QCoro::Task<void> VaultListViewModel::loadAsync(std::stop_token cancel)
{
    // The main view model owns the list; a load still under way when it goes
    // stops at its next step.
    QPointer<VaultListViewModel> self(this);
    // Copies the services pointer into the coroutine frame so it can still be used after the
    // awaits.
    const auto services = m_services;
    // Numbers this load: with m_generation at 4 this load is 5; a refresh or clear started
    // meanwhile makes it 6, so the checks below see 5 != 6 and drop this result.
    const quint32 load = ++m_generation;
    setIsLoading(true);
    setError(std::nullopt);
    try {
        const std::shared_ptr<IVaultService> service = co_await services->getVaultServiceAsync(cancel);
        if (!self)
            co_return;
        std::vector<VaultInfo> vaults = co_await service->getVaultsAsync(services->tenantId(), cancel);
        if (!self || load != m_generation)
            co_return;
        // stable_sort keeps the service's order among names that compare equal ignoring case.
        std::stable_sort(vaults.begin(), vaults.end(), [](const VaultInfo &a, const VaultInfo &b) {
            return OrdinalIgnoreCase::compare(a.name, b.name) < 0;
        });
        QList<QSharedPointer<VaultItemViewModel>> items;
        items.reserve(qsizetype(vaults.size()));
        for (const auto &vault : vaults)
            items.append(ObjectListModel::makeRow<VaultItemViewModel>(vault));
        // The full list is replaced before filtering, so applyFilter finds the selected vault
        // again by its URI among the new rows.
        m_all = std::move(items);
        applyFilter();
        // The busy state ends once the list is shown, before the secret counts are fetched.
        setIsLoading(false);
        Q_EMIT loaded();
        // A listener of loaded() may have destroyed this object, so self is checked again before
        // any member is touched.
        if (!self)
            co_return;
        co_await countSecretsAsync(service, std::move(vaults), load, cancel);
    } catch (...) {
        // A failure of a superseded or destroyed load shows nothing; a failure before m_all is
        // replaced leaves the previous rows in place.
        if (self && load == m_generation)
            setError(ErrorText::shortText(std::current_exception()));
    }
    // Ends the busy state on the error path too; after a success it was already cleared above.
    if (self && load == m_generation)
        setIsLoading(false);
}

QCoro::Task<void> VaultListViewModel::countSecretsAsync(std::shared_ptr<IVaultService> service,
                                                        std::vector<VaultInfo> vaults, quint32 load,
                                                        std::stop_token cancel)
{
    QPointer<VaultListViewModel> self(this);
    Corvane::Vault::SecretSearchResult found;
    try {
        // The empty text matches every name: every listable secret of every vault,
        // and a problem line for each vault that refused its listing.
        found = co_await service->findSecretsAsync(std::move(vaults), QString(), false, cancel);
    } catch (...) {
        // Counts are a nicety: without them the rows keep "Counting...".
        co_return;
    }
    if (!self || load != m_generation)
        co_return;
    // Matches problems to rows by the "name: " prefix, e.g. "alpha: " for vault alpha; a vault
    // with a problem line is marked unavailable rather than given a count of zero.
    for (const auto &item : std::as_const(m_all)) {
        const QString prefix = item->name() + QStringLiteral(": ");
        const bool refused = std::any_of(found.problems.cbegin(), found.problems.cend(),
                                         [&](const QString &problem) { return problem.startsWith(prefix); });
        if (refused) {
            item->setCountUnavailable();
            continue;
        }
        // Counts matches by vault URI, not by name; a vault with no listed secrets gets 0.
        const auto count = std::count_if(found.matches.cbegin(), found.matches.cend(), [&](const auto &match) {
            return match.vaultUri == item->vault().vaultUri;
        });
        item->setCount(int(count));
    }
}

void VaultListViewModel::clear()
{
    // Bumping the generation makes a load still under way drop its list, its error and its busy
    // change.
    ++m_generation;
    m_all.clear();
    applyFilter();
    setError(std::nullopt);
    setIsLoading(false);
    Q_EMIT loaded();
}

void VaultListViewModel::applyFilter()
{
    const QString needle = m_filter.trimmed();
    const QString upperNeedle = OrdinalIgnoreCase::upper(needle);
    // Remembers the selected vault's URI rather than the row, so a reload that made new rows for
    // the same vault keeps it selected.
    const std::optional<QUrl> remembered =
        m_selected ? std::optional(m_selected->vault().vaultUri) : std::nullopt;
    {
        // The scope guard lowers the flag when the block ends, even if it is left by an exception.
        m_isApplyingFilter = true;
        const auto done = qScopeGuard([this] { m_isApplyingFilter = false; });
        QList<QSharedPointer<VaultItemViewModel>> shown;
        // An empty or all-space filter shows every row; otherwise a row shows when its name or
        // region label contains the text, ignoring case.
        for (const auto &item : std::as_const(m_all))
            if (needle.isEmpty() || containsIgnoringCase(item->name(), upperNeedle)
                || containsIgnoringCase(item->regionLabel(), upperNeedle))
                shown.append(item);
        m_vaults->reset(shown);
        if (remembered) {
            const auto same = std::find_if(shown.cbegin(), shown.cend(), [&](const auto &item) {
                return item->vault().vaultUri == *remembered;
            });
            // A selected vault that the filter hides is deselected rather than left selected off
            // screen.
            setSelectedItem(same != shown.cend() ? *same : QSharedPointer<VaultItemViewModel>());
        }
    }
    // Listeners that ignored the change made under the flag learn now that the
    // selection is gone.
    if (remembered && !m_selected)
        Q_EMIT selectedChanged();
    // With no filter, 12 vaults give "12 vaults" and one gives "1 vault"; with a filter that
    // leaves 3 of 12 on show it gives "3 of 12 vaults".
    if (needle.isEmpty())
        setSummary(QString::number(m_all.size()) + (m_all.size() == 1 ? QStringLiteral(" vault") : QStringLiteral(" vaults")));
    else
        setSummary(QString::number(m_vaults->count()) + QStringLiteral(" of ") + QString::number(m_all.size())
                   + QStringLiteral(" vaults"));
}

} // namespace CorvaneKeyVault::ViewModels
