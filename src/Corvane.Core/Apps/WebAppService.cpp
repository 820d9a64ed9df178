/*
 * Carries out the web-app operations through Resource Graph, an Azure REST client and a plain HTTP
 * client held as members. The listing turns each graph row into a WebAppInfo. Restart and
 * configuration reads build a Resource Manager address from the checked resource id, and the
 * health wait polls an address built from the checked host name. restartAndCheckAsync chains these
 * steps: it checks durations and any given path, restarts, reads the configured health path when
 * none was given, then waits. Each coroutine copies the member it uses into a local before it
 * first suspends.
 */
#include "WebAppService.h"

#include "../ArgumentException.h"
#include "../Async/Cancellation.h"
#include "../Error.h"
#include "../Http/HttpRequestException.h"
#include "../Resources/ResourceGraphService.h"
#include "../Resources/ResourceId.h"

#include <QUrlQuery>

namespace Corvane::Core::Apps {

namespace {

using Clock = std::chrono::steady_clock;

QString textMember(const nlohmann::json &row, const char *name)
{
    // Any member for which stringMember gives no value reads as "", so no WebAppInfo text field is
    // ever absent.
    return Json::stringMember(row, name).value_or(QString());
}

// Letters, digits and inner hyphens in dot-separated labels: nothing that could
// carry a port, a user, a path or a second host into the address.
bool isDnsName(const QString &host)
{
    // The caps follow DNS: 253 characters for the whole name and 63 for each label.
    if (host.isEmpty() || host.size() > 253)
        return false;
    // split keeps empty parts, so "a..b", a leading dot or a trailing dot yields an empty label
    // and is refused.
    for (const QString &label : host.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            // Letters must lie below code point 128, so a host such as "café.example" is refused.
            // Underscores, colons and "@" fail every test.
            if (!(c.isDigit() || c == QLatin1Char('-') || (c.unicode() < 128 && c.isLetter())))
                return false;
        }
    }
    return true;
}

// "host:port" on this computer, as the test cloud's apps answer.
std::optional<QUrl> loopbackOrigin(const QString &hostAndPort)
{
    const QUrl candidate(QStringLiteral("http://") + hostAndPort, QUrl::StrictMode);
    // The authority must match the input exactly. So "localhost:5001/x" is refused for its path,
    // and "LOCALHOST:5001" is refused because QUrl lowercases the host.
    if (!AzureEndpoints::isLoopbackHttp(candidate) || candidate.authority() != hostAndPort || !candidate.path().isEmpty())
        return std::nullopt;
    return candidate;
}

// A resource id goes into an address that carries a token.
void checkResourceId(const WebAppInfo &app)
{
    // The id is checked before any address is built from it, so a bad id fails without contacting
    // Azure.
    if (!Resources::ResourceId::isValid(app.resourceId))
        throw Error(QStringLiteral("The web app %1 has no valid Azure resource id; no request was sent.")
                        .arg(app.displayName()));
}

void checkDuration(std::chrono::milliseconds value, const char *name)
{
    // Zero is allowed. Only values below zero throw, and the exception names the parameter.
    if (value.count() < 0)
        throw ArgumentException(QStringLiteral("The duration must not be negative."), QString::fromLatin1(name));
}

std::chrono::milliseconds since(Clock::time_point start)
{
    // duration_cast truncates, so 1.9 ms elapsed reports as 1 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

} // namespace

// m_endpoints is declared last, so the parameter is moved only after the graph and REST defaults
// have used it. Reordering the members would hand those defaults a moved-from value. Only the
// health client gets healthAttemptTimeout and no credential.
WebAppService::WebAppService(std::shared_ptr<Identity::TokenCredential> credential, QNetworkAccessManager *network,
                             AzureEndpoints endpoints, Options options)
    : m_graph(options.graph ? std::move(options.graph)
                            : std::make_shared<Resources::ResourceGraphService>(credential, Http::HttpClient(network),
                                                                                endpoints))
    , m_rest(options.rest ? std::move(*options.rest)
                          : Resources::AzureRestClient(credential, Http::HttpClient(network), endpoints))
    , m_health(options.health.value_or(Http::HttpClient(network, healthAttemptTimeout)))
    , m_endpoints(std::move(endpoints))
{
}

WebAppInfo WebAppService::fromRow(const nlohmann::json &row)
{
    WebAppInfo app;
    const QString name = textMember(row, "name");
    // The type is compared case-insensitively, so "Microsoft.Web/sites/slots" counts as a slot.
    const bool slot = textMember(row, "type").endsWith(QLatin1String("/slots"), Qt::CaseInsensitive);
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    // A slot row named "shop/staging" gives site "shop" and slot "staging". A slot row with no
    // slash, or with the slash at index 0, keeps the whole name and no slot.
    if (slot && slash > 0) {
        app.name = name.left(slash);
        app.slotName = name.mid(slash + 1);
    } else {
        app.name = name;
    }
    app.kind = textMember(row, "kind");
    app.state = textMember(row, "state");
    app.location = textMember(row, "location");
    app.resourceGroup = textMember(row, "resourceGroup");
    app.subscriptionName = textMember(row, "subscriptionName");
    app.defaultHostName = textMember(row, "defaultHostName");
    app.resourceId = textMember(row, "id");
    return app;
}

QUrl WebAppService::healthUrl(const WebAppInfo &app, const QString &healthPath) const
{
    QUrl url;
    // The loopback form is tried first, and only when the endpoints allow it. Otherwise, or when
    // the host does not match, it must pass isDnsName and gets https on the default port.
    if (const auto loopback = m_endpoints.allowsLoopbackHttp ? loopbackOrigin(app.defaultHostName) : std::nullopt) {
        url = *loopback;
    } else if (isDnsName(app.defaultHostName)) {
        url.setScheme(QStringLiteral("https"));
        url.setHost(app.defaultHostName);
    } else {
        throw Error(QStringLiteral("The web app %1 has no valid host name; its health was not checked.")
                        .arg(app.displayName()));
    }
    qsizetype start = 0;
    // Leading slashes are dropped and one is added back: "//healthz", "/healthz" and "healthz" all
    // become "/healthz", and "" becomes "/".
    while (start < healthPath.size() && healthPath.at(start) == QLatin1Char('/'))
        ++start;
    // The path as configured, character for character: "?", "#" and "%" in it
    // are part of the path and get escaped, never read as a query or an escape.
    url.setPath(QLatin1Char('/') + healthPath.mid(start), QUrl::DecodedMode);
    return url;
}

QUrl WebAppService::resourceUrl(const WebAppInfo &app, const QString &suffix) const
{
    checkResourceId(app);
    QUrl url = m_endpoints.resourceManager;
    // The id becomes the whole path on the Resource Manager base, e.g.
    // "/subscriptions/s/resourceGroups/g/providers/Microsoft.Web/sites/shop" plus "/restart",
    // replacing any base path.
    url.setPath(app.resourceId + suffix, QUrl::DecodedMode);
    QUrlQuery query;
    // setQuery replaces any query the base held, so api-version is the only query item.
    query.addQueryItem(QStringLiteral("api-version"), apiVersion);
    url.setQuery(query);
    return url;
}

QCoro::Task<std::vector<WebAppInfo>> WebAppService::getWebAppsAsync(std::optional<QString> tenantId,
                                                                    std::stop_token cancel)
{
    // Copying the shared pointer keeps the graph service alive across the suspension.
    const auto graph = m_graph;
    const std::vector<nlohmann::json> rows = co_await graph->queryAsync(webAppsQuery, std::move(tenantId), cancel);
    std::vector<WebAppInfo> apps;
    apps.reserve(rows.size());
    // Rows are mapped one to one and keep the query's name order.
    for (const auto &row : rows)
        apps.push_back(fromRow(row));
    co_return apps;
}

QCoro::Task<void> WebAppService::restartAsync(WebAppInfo app, std::optional<QString> tenantId, std::stop_token cancel)
{
    const auto rest = m_rest;
    const QUrl url = resourceUrl(app, QStringLiteral("/restart"));
    // No body is sent, and whatever the REST client answers is dropped.
    co_await rest.sendAsync("POST", url, m_endpoints.resourceManagerScope, std::nullopt, std::move(tenantId), cancel);
}

QCoro::Task<std::optional<QString>> WebAppService::getHealthCheckPathAsync(WebAppInfo app,
                                                                           std::optional<QString> tenantId,
                                                                           std::stop_token cancel)
{
    const auto rest = m_rest;
    const QUrl url = resourceUrl(app, QStringLiteral("/config/web"));
    const std::optional<nlohmann::json> answer =
        co_await rest.sendAsync("GET", url, m_endpoints.resourceManagerScope, std::nullopt, std::move(tenantId), cancel);
    // An empty answer, or one that is not a JSON object, means "no path" rather than an error.
    if (!answer || !answer->is_object())
        co_return std::nullopt;
    const auto properties = answer->find("properties");
    if (properties == answer->end())
        co_return std::nullopt;
    std::optional<QString> path = Json::stringMember(*properties, "healthCheckPath");
    // An empty path counts as unset, so restartAndCheckAsync skips the health wait instead of
    // polling "/".
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<HealthResult> WebAppService::waitForHealthAsync(QUrl url, std::chrono::milliseconds initialDelay,
                                                            std::chrono::milliseconds interval,
                                                            std::chrono::milliseconds timeout, std::stop_token cancel)
{
    // Durations are checked before any wait, so a negative value throws before any request is
    // made.
    checkDuration(initialDelay, "initialDelay");
    checkDuration(interval, "interval");
    checkDuration(timeout, "timeout");
    const auto health = m_health;
    // The clock starts before the initial delay, so that delay counts against the time-out.
    const Clock::time_point start = Clock::now();
    co_await Async::delayAsync(initialDelay, cancel);

    HealthResult result;
    // attempts rises only after an interval wait, so it counts every request started, the last one
    // included.
    result.attempts = 1;
    while (true) {
        // This resets each round so lastError describes only the latest attempt. statusCode is not
        // reset, so it keeps the last answer seen.
        result.lastError.reset();
        try {
            // No credential and no log entry: the app's own address is not Azure's.
            const Http::HttpResponse answer = co_await health.sendAsync(Http::HttpRequest("GET", url), cancel);
            result.statusCode = answer.statusCode;
            // A non-success answer such as 503 falls through to the time-out check, just like a
            // failed request.
            if (answer.isSuccess()) {
                result.healthy = true;
                result.elapsed = since(start);
                co_return result;
            }
        } catch (const Http::HttpRequestException &failure) {
            result.lastError = failure.message();
        } catch (const TimeoutException &) {
            // Any other exception is not caught and ends the wait.
            result.lastError = QStringLiteral("The request timed out.");
        }
        // The wait stops when another interval would overrun the budget. With timeout 60 s,
        // interval 10 s and 55 s spent, 55 + 10 > 60 returns now instead of sleeping.
        if (Clock::now() - start + interval > timeout) {
            result.elapsed = since(start);
            co_return result;
        }
        // With a zero interval, requests run back to back until the elapsed time passes the
        // time-out.
        co_await Async::delayAsync(interval, cancel);
        ++result.attempts;
    }
}

QCoro::Task<AppRestartReport> WebAppService::restartAndCheckAsync(WebAppInfo app, std::optional<QString> healthPath,
                                                                  bool skipHealthCheck,
                                                                  std::chrono::milliseconds initialDelay,
                                                                  std::chrono::milliseconds interval,
                                                                  std::chrono::milliseconds timeout,
                                                                  std::optional<QString> tenantId,
                                                                  std::stop_token cancel)
{
    // A copy, so that the steps after the restart do not depend on this object.
    WebAppService self = *this;
    // Checked here too, so bad durations throw before any restart rather than after it.
    checkDuration(initialDelay, "initialDelay");
    checkDuration(interval, "interval");
    checkDuration(timeout, "timeout");
    // A given path lets a bad host name be refused before anything is restarted.
    if (healthPath && !skipHealthCheck)
        self.healthUrl(app, *healthPath);

    // tenantId is copied, not moved, because getHealthCheckPathAsync may still need it.
    co_await self.restartAsync(app, tenantId, cancel);
    AppRestartReport report;
    report.app = app;
    // Skipping returns a report holding only the app, so checkedHealth is false.
    if (skipHealthCheck)
        co_return report;
    // The configuration is read only when no path was given. A given empty path is kept and checks
    // "/".
    if (!healthPath)
        healthPath = co_await self.getHealthCheckPathAsync(app, tenantId, cancel);
    if (!healthPath)
        co_return report;
    // For a configured path the host is checked only now, so a bad host throws after the app was
    // already restarted.
    const QUrl url = self.healthUrl(app, *healthPath);
    report.health = co_await self.waitForHealthAsync(url, initialDelay, interval, timeout, cancel);
    // Both health fields are set together, so they are both present or both absent.
    report.healthUrl = url;
    co_return report;
}

} // namespace Corvane::Core::Apps
