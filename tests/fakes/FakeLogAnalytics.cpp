/*
 * Serves diagnostic-settings listings and workspace queries: setup calls fill per-resource setting
 * lists and per-customer-id tables, and the two handlers registered on the cloud read them back.
 * The settings handler takes every GET under "/subscriptions", so any path that is not a settings
 * listing is passed on to the manager. That manager also stores the workspaces that addWorkspace
 * creates. Query texts are kept in arrival order.
 */
#include "FakeLogAnalytics.h"

namespace Corvane::Fakes {

namespace {

const QString settingsSuffix = QStringLiteral("/providers/Microsoft.Insights/diagnosticSettings");

// Trailing slashes are dropped and the rest lower-cased, so ".../Vaults/V/" and ".../vaults/v"
// reach the same settings list.
QString keyOf(QString id)
{
    while (id.endsWith(QLatin1Char('/')))
        id.chop(1);
    return id.toLower();
}

// The error shape of the Log Analytics query service.
FakeResponse queryError(int status, const QString &code, const QString &message)
{
    return FakeResponse::json(status, {{"error", {{"message", message}, {"code", code}}}});
}

} // namespace

FakeLogAnalytics::FakeLogAnalytics(FakeCloud &cloud, FakeResourceManager &manager, const QString &origin)
    : m_manager(manager)
{
    cloud.route("GET", QStringLiteral("/subscriptions/{*rest}"),
                [this](const FakeRequest &request) { return handleSettings(request); }, origin);
    cloud.route("POST", QStringLiteral("/v1/workspaces/{customerId}/query"),
                [this](const FakeRequest &request) { return handleQuery(request); }, origin);
}

void FakeLogAnalytics::addDiagnosticSetting(const QString &resourceId, const QString &name,
                                            nlohmann::ordered_json properties)
{
    nlohmann::ordered_json setting;
    // The setting's id is the resource id, the settings suffix and its name; the list is keyed by
    // the normalized resource id, so lookups ignore case and trailing slashes.
    setting["id"] = QString(resourceId + settingsSuffix + QLatin1Char('/') + name);
    setting["type"] = "Microsoft.Insights/diagnosticSettings";
    setting["name"] = name;
    setting["properties"] = std::move(properties);
    m_settings[keyOf(resourceId)].push_back(std::move(setting));
}

void FakeLogAnalytics::addWorkspace(const QString &workspaceId, nlohmann::ordered_json customerId)
{
    m_manager.put(workspaceId, {{"name", workspaceId.section(QLatin1Char('/'), -1)},
                                {"type", "Microsoft.OperationalInsights/workspaces"},
                                {"properties", {{"customerId", customerId}, {"provisioningState", "Succeeded"}}}});
    // A customer id that is not a string, such as null, gets no table, so any query for it answers
    // 404.
    if (customerId.is_string())
        setTable(QString::fromStdString(customerId.get<std::string>()),
                 columns({QStringLiteral("TimeGenerated"), QStringLiteral("Who"), QStringLiteral("OperationName"),
                          QStringLiteral("SecretName")}),
                 nlohmann::ordered_json::array());
}

void FakeLogAnalytics::setTable(const QString &customerId, nlohmann::ordered_json columns, nlohmann::ordered_json rows)
{
    // Keyed in lower case to match the lower-cased route parameter in handleQuery; a second call
    // replaces the table.
    m_tables[customerId.toLower()] = Table{std::move(columns), std::move(rows)};
}

nlohmann::ordered_json FakeLogAnalytics::columns(const QStringList &names)
{
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    for (const QString &name : names)
        columns.push_back({{"name", name}, {"type", name == QLatin1String("TimeGenerated") ? "datetime" : "string"}});
    return columns;
}

FakeResponse FakeLogAnalytics::handleSettings(const FakeRequest &request)
{
    // Decoded before the suffix test so an encoded path still matches; chopping the suffix leaves
    // the resource id, e.g.
    // "/subscriptions/s/.../vaults/v/providers/Microsoft.Insights/diagnosticSettings" gives
    // "/subscriptions/s/.../vaults/v".
    const QString path = QUrl::fromPercentEncoding(request.path.toUtf8());
    if (!path.endsWith(settingsSuffix, Qt::CaseInsensitive))
        return m_manager.handle(request);
    if (auto refusal = FakeResponse::refuseUnauthorized(request))
        return *refusal;
    nlohmann::ordered_json value = nlohmann::ordered_json::array();
    if (const auto found = m_settings.find(keyOf(path.chopped(settingsSuffix.size()))); found != m_settings.end())
        for (const auto &setting : found->second)
            value.push_back(setting);
    return FakeResponse::json(200, {{"value", value}});
}

FakeResponse FakeLogAnalytics::handleQuery(const FakeRequest &request)
{
    // Only the presence of a token is checked, and the refusal takes the query service's error
    // shape rather than the Resource Manager's.
    if (!request.bearerToken())
        return queryError(401, QStringLiteral("AuthorizationRequiredError"),
                          QStringLiteral("Valid authentication was not provided"));
    nlohmann::ordered_json body;
    try {
        body = request.json();
    } catch (const std::exception &) {
    }
    if (!body.is_object() || !body.contains("query") || !body["query"].is_string())
        return queryError(400, QStringLiteral("BadArgumentError"), QStringLiteral("The request had some invalid properties"));
    // Recorded before the workspace lookup, so a query to an unknown workspace still shows in
    // queries().
    m_queries.append(QString::fromStdString(body["query"].get<std::string>()));

    const auto table = m_tables.find(request.params.value(QStringLiteral("customerId")).toLower());
    if (table == m_tables.end())
        return queryError(404, QStringLiteral("WorkspaceNotFoundError"),
                          QStringLiteral("The workspace could not be found"));
    nlohmann::ordered_json answer;
    answer["tables"] = nlohmann::ordered_json::array(
        {{{"name", "PrimaryResult"}, {"columns", table->second.columns}, {"rows", table->second.rows}}});
    return FakeResponse::json(200, answer);
}

} // namespace Corvane::Fakes
