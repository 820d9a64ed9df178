/*
 * Backs one vault's recent-changes window. loadAsync fetches the vault's changes for the chosen
 * period from the vault service and keeps every returned row in m_all. applyFilter then copies the
 * rows that match the filter into the list model and rewrites the summary. Changing the period
 * spawns a new load, changing the filter only refilters, and the refresh command reruns the load.
 * Each load bumps a shared generation counter, and only the load holding the latest number may set
 * rows, note, error or the busy flag.
 */
#include "RecentChangesViewModel.h"

#include "../Services/IKeyVaultWindows.h"
#include "../Services/KeyVaultServices.h"
#include "HistoryViewModel.h"

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Errors/ErrorText.h>

#include <array>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Vault::VaultReference;
using Corvane::Vault::History::VaultChanges;
using Services::KeyVaultServices;

namespace {

// Days for each entry of dayNames, in the same order; index 1 (7 days) is the starting choice.
constexpr std::array<int, 4> periodDays{1, 7, 30, 90};
// The service answers at most this many changes, the newest.
constexpr qsizetype changesLimit = 1000;

} // namespace

// Null services throw before anything is built. The deleter is deleteLater, so the object is
// deleted from the event loop rather than inside the release of its last reference.
QSharedPointer<RecentChangesViewModel> RecentChangesViewModel::create(Corvane::Vault::VaultInfo vault,
                                                                      std::shared_ptr<KeyVaultServices> services)
{
    if (!services)
        throw Corvane::Core::ArgumentException(QStringLiteral("Recent changes need the service hub."),
                                               QStringLiteral("services"));
    return QSharedPointer<RecentChangesViewModel>(new RecentChangesViewModel(std::move(vault), std::move(services)),
                                                  &QObject::deleteLater);
}

RecentChangesViewModel::RecentChangesViewModel(Corvane::Vault::VaultInfo vault,
                                               std::shared_ptr<KeyVaultServices> services)
    : m_vault(std::move(vault))
    , m_services(std::move(services))
    , m_dayNames{QStringLiteral("Last day"), QStringLiteral("Last 7 days"), QStringLiteral("Last 30 days"),
                 QStringLiteral("Last 90 days")}
    , m_changes(new ObjectListModel(this))
    , m_refreshCommand(new AsyncRelayCommand([this] { return refreshAsync(); }, {},
                                             QStringLiteral("Refreshing the recent changes"), this))
{
}

RecentChangesViewModel::~RecentChangesViewModel() = default;

int RecentChangesViewModel::days() const noexcept
{
    // Index 2 gives 30, while -1 or 4, outside the four choices, fall back to 7.
    return m_daysIndex >= 0 && m_daysIndex < int(periodDays.size()) ? periodDays[size_t(m_daysIndex)] : 7;
}

void RecentChangesViewModel::setDaysIndex(int value)
{
    // The spawned load takes a new generation, so a load still running for the old period finishes
    // without applying anything.
    assign(m_daysIndex, value, &RecentChangesViewModel::daysIndexChanged,
           [this] { Corvane::Core::Async::spawn(loadAsync(), QStringLiteral("Loading a vault's recent changes")); });
}

void RecentChangesViewModel::setFilter(QString value)
{
    assign(m_filter, std::move(value), &RecentChangesViewModel::filterChanged, [this] { applyFilter(); });
}

void RecentChangesViewModel::setIsLoading(bool value)
{
    assign(m_isLoading, value, &RecentChangesViewModel::isLoadingChanged);
}

void RecentChangesViewModel::setNote(std::optional<QString> value)
{
    assign(m_note, std::move(value), &RecentChangesViewModel::noteChanged);
}

void RecentChangesViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &RecentChangesViewModel::errorChanged);
}

void RecentChangesViewModel::setSummary(std::optional<QString> value)
{
    assign(m_summary, std::move(value), &RecentChangesViewModel::summaryChanged);
}

QCoro::Task<void> RecentChangesViewModel::refreshAsync()
{
    return loadAsync();
}

QCoro::Task<void> RecentChangesViewModel::loadAsync(std::stop_token cancel)
{
    // The strong reference keeps this model alive across both awaits even if the window lets go of
    // it meanwhile.
    const QSharedPointer<RecentChangesViewModel> self = sharedFromThis();
    const auto services = m_services;
    // The number is taken before the first await, so any later call always holds a higher number
    // than this one.
    const quint32 load = ++m_generation;
    setIsLoading(true);
    setError(std::nullopt);
    try {
        const auto service = co_await services->getVaultServiceAsync(cancel);
        const VaultReference vault = KeyVaultServices::toReference(m_vault);
        const VaultChanges found = co_await service->getVaultChangesAsync(vault, days(), services->tenantId(), cancel);
        // An older load that finishes after a newer one has started drops its result here.
        if (load == m_generation) {
            QList<QSharedPointer<ChangeRowViewModel>> rows;
            rows.reserve(found.changes.size());
            for (const auto &change : found.changes)
                rows.append(ObjectListModel::makeRow<ChangeRowViewModel>(change, self.toWeakRef()));
            // m_all keeps every returned row; the list model only ever gets the filtered subset.
            m_all = std::move(rows);
            setNote(found.note);
            applyFilter();
        }
    } catch (...) {
        if (load == m_generation)
            setError(ErrorText::shortText(std::current_exception()));
    }
    // Only the newest load clears the busy flag, so an older one ending first does not hide the
    // progress of the one still running.
    if (load == m_generation)
        setIsLoading(false);
}

void RecentChangesViewModel::applyFilter()
{
    // Upper-casing both sides makes the match ignore case, and an empty or all-blank filter shows
    // every row.
    const QString needle = m_filter.trimmed();
    const QString upperNeedle = OrdinalIgnoreCase::upper(needle);
    QList<QSharedPointer<ChangeRowViewModel>> shown;
    for (const auto &row : std::as_const(m_all))
        if (needle.isEmpty() || OrdinalIgnoreCase::upper(row->secretName()).contains(upperNeedle)
            || OrdinalIgnoreCase::upper(row->who()).contains(upperNeedle))
            shown.append(row);
    m_changes->reset(shown);

    // A note from the service replaces the count summary entirely.
    if (m_note) {
        setSummary(m_note);
        return;
    }
    const int period = days();
    const QString periodText =
        period == 1 ? QStringLiteral("the last day") : QStringLiteral("the last %1 days").arg(period);
    // For example, 3 matching rows of 10 loaded over 7 days give "3 of 10 changes in the last 7
    // days.". Exactly 1000 loaded rows add the newest-1000 remark, because the service stops at
    // that many.
    setSummary(QString::number(shown.size()) + QStringLiteral(" of ") + QString::number(m_all.size())
               + QStringLiteral(" changes in ") + periodText
               + (m_all.size() == changesLimit ? QStringLiteral(" (the newest 1000)") : QString())
               + QStringLiteral("."));
}

void RecentChangesViewModel::showHistory(ChangeRowViewModel *row)
{
    if (!row)
        return;
    // A roll back there leaves these changes as they are until the next refresh.
    const auto history = HistoryViewModel::create(m_vault, row->secretName(), m_services, [] {});
    // The window gets the history before its load is spawned, so the load's progress shows in an
    // open window.
    m_services->windows().showHistory(history);
    Corvane::Core::Async::spawn(history->loadAsync(), QStringLiteral("Loading a secret's history"));
}

} // namespace CorvaneKeyVault::ViewModels
