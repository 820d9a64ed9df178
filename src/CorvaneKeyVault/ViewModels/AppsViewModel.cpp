/*
 * Loads the web and function apps through the service hub, groups them into one entry per site,
 * filters the entries by text and runs confirmed restarts followed by a health-check wait. A load
 * fetches the list for the current tenant, replaces m_all and reruns applyFilter, which rebuilds
 * the shown rows and the count line. A generation counter ties a load's list, error and busy state
 * to the newest load or clear. A restart copies the hub and its timings before waiting and writes
 * only to the group it was given.
 */
#include "AppsViewModel.h"

#include "../Services/KeyVaultServices.h"

#include <Corvane.Core/Apps/IWebAppService.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Dialogs/IDialogService.h>
#include <Corvane.Desktop/Errors/ErrorText.h>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Core::Apps::AppRestartReport;
using Corvane::Core::Apps::HealthResult;
using Corvane::Core::Apps::WebAppInfo;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;

namespace {

// Sites with their slots: one group per (resource group, name), exactly; groups
// by name ignoring case, each site before its slots, slots by name.
QList<QList<WebAppInfo>> groupApps(const std::vector<WebAppInfo> &apps)
{
    QList<QList<WebAppInfo>> groups;
    for (const auto &app : apps) {
        // A linear search over the groups made so far. Names and resource groups compare with
        // case, so "api" in "rg1" joins an earlier "api" in "rg1", while "Api" there starts a
        // group of its own.
        const auto same = std::find_if(groups.begin(), groups.end(), [&](const QList<WebAppInfo> &group) {
            return group.first().resourceGroup == app.resourceGroup && group.first().name == app.name;
        });
        if (same != groups.end())
            same->append(app);
        else
            groups.append({app});
    }
    // A stable sort keeps the fetch order among groups whose names are equal ignoring case, such
    // as one name in two resource groups.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        return OrdinalIgnoreCase::compare(a.first().name, b.first().name) < 0;
    });
    for (auto &group : groups)
        std::stable_sort(group.begin(), group.end(), [](const WebAppInfo &a, const WebAppInfo &b) {
            // The site has no slot name and compares as the empty string, so it sorts before every
            // named slot.
            return OrdinalIgnoreCase::compare(a.slotName.value_or(QString()), b.slotName.value_or(QString())) < 0;
        });
    return groups;
}

// Whole seconds, halves to the even neighbour, capped at the largest int.
int wholeSeconds(std::chrono::milliseconds elapsed)
{
    // For example, 2500 ms is 2.5 and gives 2, while 3500 ms gives 4.
    const double seconds = std::nearbyint(double(elapsed.count()) / 1000.0);
    // The cap comes before the cast because converting a double past the int range is undefined.
    if (seconds >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(seconds);
}

QString healthText(const QString &displayName, const HealthResult &health)
{
    const QString seconds = QString::number(wholeSeconds(health.elapsed));
    // For example, status 200 after 42500 ms in 3 attempts reads "... Healthy: status 200 after 42
    // seconds (3 checks)." A healthy result without a status code shows 0.
    if (health.healthy)
        return QStringLiteral("Restarted ") + displayName + QStringLiteral(". Healthy: status ")
               + QString::number(health.statusCode.value_or(0)) + QStringLiteral(" after ") + seconds
               + QStringLiteral(" seconds (") + QString::number(health.attempts)
               + (health.attempts == 1 ? QStringLiteral(" check).") : QStringLiteral(" checks)."));
    // The reason prefers the last status code, then the last error text, then "no response".
    const QString reason = health.statusCode ? QStringLiteral("last status ") + QString::number(*health.statusCode)
                                             : health.lastError.value_or(QStringLiteral("no response"));
    return QStringLiteral("Restarted ") + displayName + QStringLiteral(", but it was not healthy after ") + seconds
           + QStringLiteral(" seconds: ") + reason + QStringLiteral(".");
}

} // namespace

AppsViewModel::AppsViewModel(std::shared_ptr<Services::KeyVaultServices> services, std::optional<Duration> firstWait,
                             std::optional<Duration> pollInterval, std::optional<Duration> healthTimeout,
                             QObject *parent)
    : ViewModelBase(parent)
    , m_services(std::move(services))
    , m_firstWait(firstWait.value_or(defaultFirstWait))
    , m_pollInterval(pollInterval.value_or(defaultPollInterval))
    , m_healthTimeout(healthTimeout.value_or(defaultHealthTimeout))
    , m_apps(new ObjectListModel(this))
    , m_refreshCommand(new AsyncRelayCommand([this] { return refreshAsync(); }, {},
                                             QStringLiteral("Refreshing the apps"), this))
{
    // Applying the filter here makes the summary read "0 apps" before any load.
    applyFilter();
}

AppsViewModel::~AppsViewModel() = default;

void AppsViewModel::setFilter(QString value)
{
    // A changed filter is applied at once to the loaded list, without a new load.
    assign(m_filter, std::move(value), &AppsViewModel::filterChanged, [this] { applyFilter(); });
}

void AppsViewModel::setIsLoading(bool value)
{
    assign(m_isLoading, value, &AppsViewModel::isLoadingChanged);
}

void AppsViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &AppsViewModel::errorChanged);
}

void AppsViewModel::setSummary(QString value)
{
    assign(m_summary, std::move(value), &AppsViewModel::summaryChanged);
}

QCoro::Task<void> AppsViewModel::refreshAsync()
{
    return loadAsync();
}

QCoro::Task<void> AppsViewModel::loadAsync(std::stop_token cancel)
{
    // The main view model owns the tab; a load still under way when it goes
    // stops at its next step.
    QPointer<AppsViewModel> self(this);
    const auto services = m_services;
    // The generation taken here is compared after the fetch. A clear or a newer load in between
    // turns this load's list, error and busy state into no-ops.
    const quint32 load = ++m_generation;
    setIsLoading(true);
    setError(std::nullopt);
    try {
        const auto service = co_await services->getWebAppServiceAsync(cancel);
        // Only destruction is checked here. An outdated load still fetches the list, and the
        // generation check below then discards it.
        if (!self)
            co_return;
        const std::vector<WebAppInfo> apps = co_await service->getWebAppsAsync(services->tenantId(), cancel);
        if (self && load == m_generation) {
            QList<QSharedPointer<AppGroupViewModel>> groups;
            for (auto &members : groupApps(apps))
                groups.append(ObjectListModel::makeRow<AppGroupViewModel>(std::move(members), this));
            m_all = std::move(groups);
            m_isLoaded = true;
            applyFilter();
        }
    } catch (...) {
        // An error from an outdated load is dropped as well, so it never overwrites the newer
        // state.
        if (self && load == m_generation)
            setError(ErrorText::shortText(std::current_exception()));
    }
    // Only the newest load ends the busy state. An older load finishing late leaves it on while
    // the newer one runs.
    if (self && load == m_generation)
        setIsLoading(false);
}

void AppsViewModel::clear()
{
    // Bumping the generation makes any running load drop its list, its error and the end of its
    // busy state.
    ++m_generation;
    m_all.clear();
    m_isLoaded = false;
    applyFilter();
    // The load this clear overtook will not end the busy state: left on, it
    // would keep the tab saying it is busy and from ever loading by itself.
    setError(std::nullopt);
    setIsLoading(false);
}

void AppsViewModel::applyFilter()
{
    // The filter is trimmed and upper-cased, then matched as a substring of the upper-cased search
    // text, so " api " matches "MyApi". An empty filter shows every entry.
    const QString needle = OrdinalIgnoreCase::upper(m_filter.trimmed());
    QList<QSharedPointer<AppGroupViewModel>> shown;
    for (const auto &group : std::as_const(m_all))
        if (needle.isEmpty() || OrdinalIgnoreCase::upper(group->searchText()).contains(needle))
            shown.append(group);
    m_apps->reset(shown);
    const QString total = QString::number(m_all.size());
    // For example, 1 entry reads "1 app" and 5 read "5 apps". With a filter, it reads "2 of 5
    // apps", which is always plural.
    if (needle.isEmpty())
        setSummary(total + (m_all.size() == 1 ? QStringLiteral(" app") : QStringLiteral(" apps")));
    else
        setSummary(QString::number(shown.size()) + QStringLiteral(" of ") + total + QStringLiteral(" apps"));
}

QCoro::Task<void> AppsViewModel::restartAsync(QSharedPointer<AppGroupViewModel> group,
                                              QSharedPointer<RestartTargetViewModel> target)
{
    // Only the group and what is copied here are used after a wait: the group
    // shows the outcome even when a reload has dropped it meanwhile.
    const auto services = m_services;
    const Duration firstWait = m_firstWait;
    const Duration interval = m_pollInterval;
    const Duration timeout = m_healthTimeout;
    const WebAppInfo app = target->app();
    const QString name = app.displayName();
    // A slot asks "Restart name?", while the site adds " in production?" because it has no slot
    // name.
    const QString question = QStringLiteral("Restart ") + name
                             + (app.slotName ? QStringLiteral("?") : QStringLiteral(" in production?"));
    const QString detail = QStringLiteral("This restarts ") + name + QStringLiteral(" in ") + app.resourceGroup
                           + QStringLiteral(", then waits up to 3 minutes for its health check.");
    try {
        // A "no" returns before anything is changed, so the group keeps its previous result.
        if (!co_await services->dialogs().confirmAsync(question, detail))
            co_return;
        group->setIsRestarting(true);
        group->setResult(QStringLiteral("Restarting ") + name + QStringLiteral(" and waiting for its health check..."));
        group->setResultIsError(false);
        // The service is fetched only after the user has confirmed. It is fetched without a stop
        // token, so nothing here can stop it.
        const auto service = co_await services->getWebAppServiceAsync();
        const AppRestartReport report = co_await service->restartAndCheckAsync(
            app, std::nullopt, false, firstWait, interval, timeout, services->tenantId());
        // No health result means the app has no health check path. The result is then not an
        // error, and the flag stays false as set above.
        if (!report.health) {
            group->setResult(QStringLiteral("Restarted ") + name
                             + QStringLiteral(". It has no health check path set, so its health was not checked."));
        } else {
            group->setResult(healthText(name, *report.health));
            group->setResultIsError(!report.health->healthy);
        }
    } catch (...) {
        // Any failure, including one from the dialog or the credential, becomes an error result in
        // the group instead of leaving the task.
        group->setResult(QStringLiteral("Could not restart ") + name + QStringLiteral(": ")
                         + ErrorText::shortText(std::current_exception()));
        group->setResultIsError(true);
    }
    // Reached after both success and failure, so the busy state always ends once the restart path
    // has been entered.
    group->setIsRestarting(false);
}

} // namespace CorvaneKeyVault::ViewModels
