/*
 * Reads a vault's audit trail in three steps: the vault's diagnostic settings name a Log Analytics
 * workspace, the workspace gives a customer id, and a filled-in query template run against that id
 * gives rows that become changes. The free coroutines in the anonymous namespace do all the work
 * and take the REST client by value, while the VaultAuditService members only forward to them.
 * getSecretChanges and getVaultChanges check names, range and resource id first. They then turn a
 * vault without a workspace, or any AzureRestException, into a note. Answers of the wrong JSON
 * shape throw InvalidOperationException, which reaches the caller.
 */
#include "VaultAuditService.h"

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/ArgumentOutOfRangeException.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Regex.h>
#include <Corvane.Core/Resources/AzureRestException.h>
#include <Corvane.Core/Resources/ResourceId.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <initializer_list>

namespace Corvane::Vault::History {

using Core::ArgumentException;
using Core::InvalidOperationException;
using Core::Regex;
using Core::Resources::AzureRestClient;
using Core::Resources::AzureRestException;
using nlohmann::json;

namespace {

// The lines are joined with a line feed between them and none after the last, so each template
// reads as multi-line KQL. Each piece is a raw string, so KQL quotes and backslashes need no
// escaping.
QString joinLines(std::initializer_list<const char *> lines)
{
    QStringList joined;
    for (const char *line : lines)
        joined.append(QString::fromUtf8(line));
    return joined.join(QLatin1Char('\n'));
}

// Thrown both when the workspace request returns no body and when the workspace's customerId is
// null.
const QString noCustomerId = QStringLiteral("The Log Analytics workspace has no customer id.");
// Ends in a space because the AzureRestException message is appended straight after it.
const QString readFailure = QStringLiteral("The audit logs could not be read. ");

// Names go into a query text, so only letters, digits and dashes may pass. "\z"
// rather than "$": "$" would also let a name with a final line feed through.
const Regex &safeNamePattern()
{
    // Besides being quoted in KQL, the secret name is placed inside a regex in
    // secretQueryTemplate. The class admits no regex metacharacter (the final dash is literal), so
    // the name matches only itself there.
    static const Regex pattern(QStringLiteral("\\A[0-9A-Za-z-]{1,127}\\z"));
    return pattern;
}

bool isSafeName(const QString &name)
{
    return safeNamePattern().isMatch(name);
}

bool isGuid(const QString &id)
{
    // Hex digits in groups of 8-4-4-4-12, either case. A customer id is placed in a URL path by
    // queryRows, so this check guards both what getWorkspaceCustomerId returns and what queryRows
    // receives.
    static const Regex pattern(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return pattern.isMatch(id);
}

// Used whenever an answer's JSON types or members differ from what the parsers expect. Unlike
// AzureRestException it is not caught by getSecretChanges or getVaultChanges, so it reaches the
// caller.
InvalidOperationException malformed(const char *step)
{
    return InvalidOperationException(QStringLiteral("Azure answered the %1 request in an unexpected shape.")
                                         .arg(QLatin1String(step)));
}

// Starts from the client's Resource Manager base, sets the path as decoded text and replaces any
// existing query with api-version alone. Every caller checks the resource id with
// requireResourceId before building the path.
QUrl resourceManagerUrl(const AzureRestClient &rest, const QString &path, const char *apiVersion)
{
    QUrl url = rest.endpoints().resourceManager;
    url.setPath(path, QUrl::DecodedMode);
    url.setQuery(QStringLiteral("api-version=") + QLatin1String(apiVersion));
    return url;
}

// Throws ArgumentException naming paramName, so the caller sees which argument failed.
void requireResourceId(const QString &id, const char *paramName)
{
    if (!Corvane::Core::Resources::ResourceId::isValid(id))
        throw ArgumentException(QStringLiteral("An Azure resource id must start with /subscriptions/ and hold no "
                                               "\"?\", \"#\" or \"..\"."),
                                QLatin1String(paramName));
}

// A "TimeGenerated" text: an ISO 8601 date, optionally with a time (seconds and
// up to seven fraction digits optional) and an offset; no offset means UTC.
std::optional<QDateTime> readTime(const QString &text)
{
    static const Regex pattern(QStringLiteral(
        "\\A(?<year>[0-9]{4})-(?<month>[0-9]{2})-(?<day>[0-9]{2})"
        "(?:[T ](?<hour>[0-9]{2}):(?<minute>[0-9]{2})(?::(?<second>[0-9]{2})(?:\\.(?<fraction>[0-9]{1,7}))?)?"
        "(?:(?<utc>Z)|(?<sign>[+-])(?<offsetHours>[0-9]{2}):?(?<offsetMinutes>[0-9]{2}))?)?\\z"));
    // The pattern is anchored at both ends, so any extra text, such as a trailing space, gives no
    // time.
    const auto found = pattern.match(text);
    if (!found)
        return std::nullopt;
    // Groups that took no part capture empty text, whose toInt is 0. So a date alone gives
    // midnight, and a missing offset gives offset 0, which is UTC.
    const auto number = [&](const char *name) {
        return Regex::captured(text, *found, pattern.groupNumber(QLatin1String(name))).toInt();
    };
    // An impossible date, such as month 13 or day 31 of a 30-day month, makes the QDate invalid,
    // and it is rejected below.
    const QDate date(number("year"), number("month"), number("day"));
    const QString fraction = Regex::captured(text, *found, pattern.groupNumber(QStringLiteral("fraction")));
    // Milliseconds are as fine as QDateTime goes; the rest of the digits are dropped.
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(number("hour"), number("minute"), number("second"), milliseconds);
    const int offsetHours = number("offsetHours");
    const int offsetMinutes = number("offsetMinutes");
    // An hour above 23 or a minute or second above 59 makes the QTime invalid. Offsets are limited
    // to 14 hours and 59 minutes, each checked separately.
    if (!date.isValid() || !time.isValid() || offsetHours > 14 || offsetMinutes > 59)
        return std::nullopt;
    const int sign = Regex::captured(text, *found, pattern.groupNumber(QStringLiteral("sign"))) == QLatin1String("-")
                         ? -1 : 1;
    // Example: "-05:30" gives sign -1 and -(5*3600 + 30*60) = -19800 seconds. toUTC then moves the
    // time 5 h 30 min later, so every result is in UTC.
    const int offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
}

// Replaces every occurrence of each placeholder as plain text with no quoting. Callers pass only
// names that passed isSafeName, so nothing inserted can close the KQL string or the regex.
QString fill(QString query, const QString &vaultName, const QString &secretName, int days)
{
    return query.replace(QLatin1String("@@VAULT@@"), vaultName)
        .replace(QLatin1String("@@SECRET@@"), secretName)
        .replace(QLatin1String("@@DAYS@@"), QString::number(days));
}

// Returns the first non-empty workspaceId among the settings. No body, no "value" member, or no
// setting naming a workspace gives none. Settings without properties, or with a null or empty
// workspaceId, are skipped, but a member of the wrong JSON type throws instead.
QCoro::Task<std::optional<QString>> findWorkspaceId(AzureRestClient rest, QString resourceId,
                                                    std::optional<QString> tenantId, std::stop_token cancel)
{
    requireResourceId(resourceId, "resourceId");
    const QUrl url = resourceManagerUrl(rest, resourceId + QStringLiteral("/providers/Microsoft.Insights/diagnosticSettings"),
                                        "2021-05-01-preview");
    // Sends no request body; the token is asked for the Resource Manager scope under the given
    // tenant.
    const std::optional<json> answer = co_await rest.sendAsync("GET", url, rest.endpoints().resourceManagerScope,
                                                               std::nullopt, std::move(tenantId), cancel);
    if (!answer)
        co_return std::nullopt;
    if (!answer->is_object())
        throw malformed("diagnostic settings");
    const auto settings = answer->find("value");
    if (settings == answer->end())
        co_return std::nullopt;
    if (!settings->is_array())
        throw malformed("diagnostic settings");
    for (const json &setting : *settings) {
        if (!setting.is_object())
            throw malformed("diagnostic settings");
        const auto properties = setting.find("properties");
        if (properties == setting.end())
            continue;
        if (!properties->is_object())
            throw malformed("diagnostic settings");
        const auto workspace = properties->find("workspaceId");
        if (workspace == properties->end() || workspace->is_null())
            continue;
        if (!workspace->is_string())
            throw malformed("diagnostic settings");
        const QString workspaceId = QString::fromStdString(workspace->get<std::string>());
        if (workspaceId.isEmpty())
            continue;
        // The id is later used as a Resource Manager path, so an invalid one stops the lookup
        // instead of moving on to the next setting.
        if (!Corvane::Core::Resources::ResourceId::isValid(workspaceId))
            throw InvalidOperationException(QStringLiteral("A diagnostic setting of the vault names a Log Analytics "
                                                           "workspace whose id is not an Azure resource id."));
        co_return workspaceId;
    }
    co_return std::nullopt;
}

// Reads the workspace resource and returns properties.customerId, the id that queryRows addresses.
// A missing body or a null id throws InvalidOperationException with noCustomerId. A missing member
// or a wrong type counts as a malformed answer.
QCoro::Task<QString> getWorkspaceCustomerId(AzureRestClient rest, QString workspaceId,
                                            std::optional<QString> tenantId, std::stop_token cancel)
{
    requireResourceId(workspaceId, "workspaceId");
    const QUrl url = resourceManagerUrl(rest, workspaceId, "2023-09-01");
    const std::optional<json> answer = co_await rest.sendAsync("GET", url, rest.endpoints().resourceManagerScope,
                                                               std::nullopt, std::move(tenantId), cancel);
    if (!answer)
        throw InvalidOperationException(noCustomerId);
    if (!answer->is_object())
        throw malformed("workspace");
    const auto properties = answer->find("properties");
    if (properties == answer->end() || !properties->is_object())
        throw malformed("workspace");
    const auto customerId = properties->find("customerId");
    if (customerId == properties->end())
        throw malformed("workspace");
    if (customerId->is_null())
        throw InvalidOperationException(noCustomerId);
    if (!customerId->is_string())
        throw malformed("workspace");
    QString text = QString::fromStdString(customerId->get<std::string>());
    if (!isGuid(text))
        throw InvalidOperationException(QStringLiteral("The Log Analytics workspace's customer id is not a GUID."));
    co_return text;
}

// Makes two requests in order: the workspace id, then its customer id. A vault without a workspace
// gives none, but a workspace without a usable customer id throws. tenantId is copied into the
// first call and only moved into the second, so both calls get it.
QCoro::Task<std::optional<QString>> findCustomerId(AzureRestClient rest, QString resourceId,
                                                   std::optional<QString> tenantId, std::stop_token cancel)
{
    const std::optional<QString> workspaceId = co_await findWorkspaceId(rest, std::move(resourceId), tenantId, cancel);
    if (!workspaceId)
        co_return std::nullopt;
    co_return co_await getWorkspaceCustomerId(rest, *workspaceId, std::move(tenantId), cancel);
}

// Posts the query to the workspace's Log Analytics endpoint and reads only the first table. Each
// row holds one cell per entry of columns, in that order, so callers index cells by the position
// of the wanted name.
QCoro::Task<QList<VaultAuditService::Row>> queryRows(AzureRestClient rest, QString customerId, QString query,
                                                     QStringList columns, std::optional<QString> tenantId,
                                                     std::stop_token cancel)
{
    if (!isGuid(customerId))
        throw ArgumentException(QStringLiteral("A Log Analytics customer id must be a GUID."), QStringLiteral("customerId"));
    QUrl url = rest.endpoints().logAnalytics;
    url.setPath(QStringLiteral("/v1/workspaces/") + customerId + QStringLiteral("/query"));
    const std::optional<json> answer = co_await rest.sendAsync("POST", url, rest.endpoints().logAnalyticsScope,
                                                               VaultAuditService::toQueryBody(query),
                                                               std::move(tenantId), cancel);
    QList<VaultAuditService::Row> rows;
    // When the client returns no body, the result is no rows rather than an error.
    if (!answer)
        co_return rows;

    if (!answer->is_object())
        throw malformed("Log Analytics query");
    const auto tables = answer->find("tables");
    if (tables == answer->end() || !tables->is_array() || tables->empty() || !tables->front().is_object())
        throw malformed("Log Analytics query");
    const json &table = tables->front();
    const auto names = table.find("columns");
    const auto cells = table.find("rows");
    if (names == table.end() || !names->is_array() || cells == table.end() || !cells->is_array())
        throw malformed("Log Analytics query");

    // Column names are kept as optionals so a null name never matches a wanted name. A name of any
    // other non-string type is malformed.
    std::vector<std::optional<QString>> columnNames;
    for (const json &column : *names) {
        const auto name = column.is_object() ? column.find("name") : column.end();
        if (!column.is_object() || name == column.end() || !(name->is_string() || name->is_null()))
            throw malformed("Log Analytics query");
        columnNames.push_back(Core::Json::stringMember(column, "name"));
    }
    // For each wanted column, this holds the index of the first column with that exact name, or
    // none. Example: wanted {TimeGenerated, Who} against a table with columns Who, TimeGenerated,
    // Extra gives positions {1, 0}.
    std::vector<std::optional<size_t>> positions;
    for (const QString &wanted : std::as_const(columns)) {
        const auto at = std::find(columnNames.begin(), columnNames.end(), std::optional<QString>(wanted));
        positions.push_back(at == columnNames.end() ? std::nullopt
                                                    : std::optional<size_t>(size_t(at - columnNames.begin())));
    }

    for (const json &cellsOfRow : *cells) {
        if (!cellsOfRow.is_array())
            throw malformed("Log Analytics query");
        VaultAuditService::Row row;
        // A wanted column the table lacks yields none in every row, so each row's length equals
        // columns.size(). A row too short to reach a found position is malformed.
        for (const auto &position : positions) {
            if (!position) {
                row.append(std::nullopt);
                continue;
            }
            if (*position >= cellsOfRow.size())
                throw malformed("Log Analytics query");
            const json &cell = cellsOfRow[*position];
            // Numbers, booleans and nulls become none; only string cells keep their text.
            row.append(cell.is_string() ? std::optional<QString>(QString::fromStdString(cell.get<std::string>()))
                                        : std::nullopt);
        }
        rows.append(std::move(row));
    }
    co_return rows;
}

bool isMissingOrEmpty(const std::optional<QString> &cell)
{
    return !cell || cell->isEmpty();
}

// Runs secretQueryTemplate over the fixed secretLookupDays window and keeps the query's order,
// newest first. Rows whose Who is missing or empty, or whose time is missing or unreadable by
// readTime, are dropped, which keeps SecretChange's who non-empty.
QCoro::Task<QList<SecretChange>> queryChanges(AzureRestClient rest, QString customerId, QString vaultName,
                                              QString secretName, std::optional<QString> tenantId,
                                              std::stop_token cancel)
{
    const QString query = fill(VaultAuditService::secretQueryTemplate, vaultName, secretName,
                               VaultAuditService::secretLookupDays);
    const QStringList columns{QStringLiteral("TimeGenerated"), QStringLiteral("Who")};
    const QList<VaultAuditService::Row> rows =
        co_await queryRows(rest, std::move(customerId), query, columns, std::move(tenantId), cancel);
    QList<SecretChange> changes;
    for (const auto &row : rows) {
        // row[0] is TimeGenerated and row[1] is Who, following the order of columns above.
        if (isMissingOrEmpty(row[1]) || !row[0])
            continue;
        if (const auto at = readTime(*row[0]))
            changes.append(SecretChange{*at, *row[1]});
    }
    co_return changes;
}

// Checks both names and the resource id first; these throw ArgumentException and never become a
// note. It then finds the customer id and queries. No workspace gives a note, and an
// AzureRestException at any step gives empty changes with readFailure plus the error's message.
QCoro::Task<AuditLookup> getSecretChanges(AzureRestClient rest, QString resourceId, QString vaultName,
                                          QString secretName, std::optional<QString> tenantId, std::stop_token cancel)
{
    if (!isSafeName(vaultName) || !isSafeName(secretName))
        throw ArgumentException(QStringLiteral("Vault and secret names may only use letters, digits and dashes."),
                                isSafeName(vaultName) ? QStringLiteral("secretName") : QStringLiteral("vaultName"));
    requireResourceId(resourceId, "resourceId");

    AuditLookup lookup;
    try {
        const std::optional<QString> customerId = co_await findCustomerId(rest, std::move(resourceId), tenantId, cancel);
        if (customerId)
            lookup.changes = co_await queryChanges(rest, *customerId, vaultName, secretName, tenantId, cancel);
        else
            lookup.note = QStringLiteral("This vault does not send audit logs to Log Analytics, so who made each "
                                         "change is not known.");
    } catch (const AzureRestException &error) {
        // changes is assigned only after queryChanges completes, so a lookup never holds both
        // changes and a note.
        lookup = AuditLookup{{}, readFailure + error.message()};
    }
    co_return lookup;
}

// Follows the same steps as getSecretChanges, but for the whole vault. The caller's window is
// checked to be 1 to maxDays before any request.
QCoro::Task<VaultAuditService::ChangesAndNote> getVaultChanges(AzureRestClient rest, QString resourceId,
                                                               QString vaultName, int days,
                                                               std::optional<QString> tenantId,
                                                               std::stop_token cancel)
{
    if (!isSafeName(vaultName))
        throw ArgumentException(QStringLiteral("Vault names may only use letters, digits and dashes."),
                                QStringLiteral("vaultName"));
    if (days < 1 || days > VaultAuditService::maxDays)
        throw Core::ArgumentOutOfRangeException(QStringLiteral("Days must be between 1 and ")
                                                    + QString::number(VaultAuditService::maxDays) + QStringLiteral("."),
                                                QStringLiteral("Days"));
    requireResourceId(resourceId, "resourceId");

    VaultAuditService::ChangesAndNote result;
    try {
        const std::optional<QString> customerId = co_await findCustomerId(rest, std::move(resourceId), tenantId, cancel);
        if (customerId) {
            // vaultQueryTemplate has no secret placeholder, so no secret name is inserted here.
            const QString query = fill(VaultAuditService::vaultQueryTemplate, vaultName, QString(), days);
            const QStringList columns{QStringLiteral("TimeGenerated"), QStringLiteral("Who"),
                                      QStringLiteral("OperationName"), QStringLiteral("SecretName")};
            const QList<VaultAuditService::Row> rows = co_await queryRows(rest, *customerId, query, columns, tenantId,
                                                                          cancel);
            for (const auto &row : rows) {
                // Cells are TimeGenerated, Who, OperationName and SecretName. A row needs an
                // operation, a secret name and a readable time, or it is skipped.
                if (isMissingOrEmpty(row[2]) || isMissingOrEmpty(row[3]) || !row[0])
                    continue;
                const auto at = readTime(*row[0]);
                if (!at)
                    continue;
                // Unlike queryChanges, an empty or missing Who does not drop the row; it is shown
                // as "unknown".
                result.changes.append(VaultChange{*at, isMissingOrEmpty(row[1]) ? QStringLiteral("unknown") : *row[1],
                                                  *row[2], *row[3]});
            }
        } else {
            result.note = QStringLiteral("This vault does not send audit logs to Log Analytics, so its changes "
                                         "cannot be listed.");
        }
    } catch (const AzureRestException &error) {
        // Clears any changes already appended, so the result holds only the note.
        result = VaultAuditService::ChangesAndNote{{}, readFailure + error.message()};
    }
    co_return result;
}

} // namespace

// Unions the two Key Vault log tables fuzzily, so a workspace lacking one table still answers. It
// keeps the six secret operations on this vault that have a 2xx status inside the window, takes
// the secret name from the request URI (deleted secrets included), and returns at most 1000 rows,
// newest first. column_ifexists supplies defaults where a table lacks a column, so a missing
// status counts as 200. Who is the first non-empty UPN, app id or object id claim in
// AzureDiagnostics, or the upn or appid pulled from the Identity text in AZKVAuditLogs.
const QString VaultAuditService::vaultQueryTemplate = joinLines({
    R"kql(let vaultName = "@@VAULT@@";)kql",
    R"kql(let operations = dynamic(["SecretSet", "SecretUpdate", "SecretDelete", "SecretRecover", "SecretPurge", "SecretRestore"]);)kql",
    R"kql(union isfuzzy=true)kql",
    R"kql(()kql",
    R"kql(    AzureDiagnostics)kql",
    R"kql(    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName in (operations) and Resource =~ vaultName)kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),)kql",
    R"kql(             Status = toint(column_ifexists("httpStatusCode_d", 200)),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_appid_g", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", ""))))kql",
    R"kql(),)kql",
    R"kql(()kql",
    R"kql(    AZKVAuditLogs)kql",
    R"kql(    | where OperationName in (operations) and _ResourceId endswith strcat("/", vaultName))kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),)kql",
    R"kql(             Status = toint(column_ifexists("HttpStatusCode", 200)),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),)kql",
    R"kql(                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null))))))kql",
    R"kql())kql",
    R"kql(| where TimeGenerated > ago(@@DAYS@@d) and Status between (200 .. 299))kql",
    R"kql(| extend SecretName = extract("(?i)/(deleted)?secrets/([0-9a-z-]+)", 2, RequestUri))kql",
    R"kql(| where isnotempty(SecretName))kql",
    R"kql(| project TimeGenerated, Who, OperationName, SecretName)kql",
    R"kql(| order by TimeGenerated desc)kql",
    R"kql(| take 1000)kql",
});

// Reads the same two tables, but keeps only SecretSet, with any status, and only requests whose
// URI names this secret case-insensitively, followed by "/", "?" or the end. So a secret named a-b
// does not match a request for a-bc. Returns at most 500 rows, newest first.
const QString VaultAuditService::secretQueryTemplate = joinLines({
    R"kql(let vaultName = "@@VAULT@@";)kql",
    R"kql(let secretPattern = "(?i)/secrets/@@SECRET@@([/?]|$)";)kql",
    R"kql(union isfuzzy=true)kql",
    R"kql(()kql",
    R"kql(    AzureDiagnostics)kql",
    R"kql(    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName == "SecretSet" and Resource =~ vaultName)kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_appid_g", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", ""))))kql",
    R"kql(),)kql",
    R"kql(()kql",
    R"kql(    AZKVAuditLogs)kql",
    R"kql(    | where OperationName == "SecretSet" and _ResourceId endswith strcat("/", vaultName))kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),)kql",
    R"kql(                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null))))))kql",
    R"kql())kql",
    R"kql(| where RequestUri matches regex secretPattern)kql",
    R"kql(| where TimeGenerated > ago(@@DAYS@@d))kql",
    R"kql(| project TimeGenerated, Who)kql",
    R"kql(| order by TimeGenerated desc)kql",
    R"kql(| take 500)kql",
});

VaultAuditService::VaultAuditService(AzureRestClient rest)
    : m_rest(std::move(rest))
{
}

// Each operation hands a copy of the client to a free coroutine, so that the
// task holds nothing of this object.

QCoro::Task<AuditLookup> VaultAuditService::getSecretChangesAsync(QString resourceId, QString vaultName,
                                                                  QString secretName, std::optional<QString> tenantId,
                                                                  std::stop_token cancel) const
{
    return getSecretChanges(m_rest, std::move(resourceId), std::move(vaultName), std::move(secretName),
                            std::move(tenantId), std::move(cancel));
}

QCoro::Task<VaultAuditService::ChangesAndNote> VaultAuditService::getVaultChangesAsync(
    QString resourceId, QString vaultName, int days, std::optional<QString> tenantId, std::stop_token cancel) const
{
    return getVaultChanges(m_rest, std::move(resourceId), std::move(vaultName), days, std::move(tenantId),
                           std::move(cancel));
}

QCoro::Task<std::optional<QString>> VaultAuditService::findCustomerIdAsync(QString resourceId,
                                                                           std::optional<QString> tenantId,
                                                                           std::stop_token cancel) const
{
    return findCustomerId(m_rest, std::move(resourceId), std::move(tenantId), std::move(cancel));
}

QCoro::Task<std::optional<QString>> VaultAuditService::findWorkspaceIdAsync(QString resourceId,
                                                                            std::optional<QString> tenantId,
                                                                            std::stop_token cancel) const
{
    return findWorkspaceId(m_rest, std::move(resourceId), std::move(tenantId), std::move(cancel));
}

QCoro::Task<QString> VaultAuditService::getWorkspaceCustomerIdAsync(QString workspaceId,
                                                                    std::optional<QString> tenantId,
                                                                    std::stop_token cancel) const
{
    return getWorkspaceCustomerId(m_rest, std::move(workspaceId), std::move(tenantId), std::move(cancel));
}

QCoro::Task<QList<SecretChange>> VaultAuditService::queryChangesAsync(QString customerId, QString vaultName,
                                                                      QString secretName,
                                                                      std::optional<QString> tenantId,
                                                                      std::stop_token cancel) const
{
    return queryChanges(m_rest, std::move(customerId), std::move(vaultName), std::move(secretName),
                        std::move(tenantId), std::move(cancel));
}

QCoro::Task<QList<VaultAuditService::Row>> VaultAuditService::queryRowsAsync(QString customerId, QString query,
                                                                             QStringList columns,
                                                                             std::optional<QString> tenantId,
                                                                             std::stop_token cancel) const
{
    return queryRows(m_rest, std::move(customerId), std::move(query), std::move(columns), std::move(tenantId),
                     std::move(cancel));
}

// The templates span several lines and hold quotes, so the text is set as a member of a JSON
// object rather than pasted into the body, leaving quoting to the JSON writer.
QString VaultAuditService::toQueryBody(const QString &query)
{
    return QString::fromUtf8(Core::Json::dump(json{{"query", query}}));
}

} // namespace Corvane::Vault::History
