/*
 * Tests VaultAuditService, which finds who changed a vault's secrets: it reads the vault's
 * diagnostic settings through Resource Manager, follows the setting that names a Log Analytics
 * workspace, reads that workspace's customer id, then posts a filled query to the workspace's
 * query endpoint and turns the returned table into changes. The Azure, Resource Manager and Log
 * Analytics fakes share one FakeCloud that records every request in a journal, so tests count
 * requests and check each one's path, query string, body and token. init builds all three fakes
 * anew for each test and cleanup drops them in the reverse order, since each later fake is given
 * the earlier ones. Failures Azure reports become a note with no changes, while bad arguments,
 * unsafe ids and malformed answers throw.
 */
#include <Corvane.Core/ArgumentOutOfRangeException.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Resources/AzureRestClient.h>
#include <Corvane.Vault/History/VaultAuditService.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeLogAnalytics.h>
#include <fakes/FakeResourceManager.h>
#include <support/TestMain.h>

#include "AuditQueries.h"

using namespace Corvane::Core;
using namespace Corvane::Core::Resources;
using namespace Corvane::Fakes;
using namespace Corvane::Vault::History;
using json = nlohmann::ordered_json;

// Lets the JSON type travel through Qt's data-driven test columns.
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// A full resource id under /subscriptions/, the form the service accepts; settingsPath hangs the
// diagnostic settings endpoint off it.
const QString vaultId =
    QStringLiteral("/subscriptions/00000000-0000-0000-0000-0000000000a1/resourceGroups/rg-audit/providers/"
                   "Microsoft.KeyVault/vaults/kv-audit");
const QString workspaceId =
    QStringLiteral("/subscriptions/00000000-0000-0000-0000-0000000000a1/resourceGroups/rg-logs/providers/"
                   "Microsoft.OperationalInsights/workspaces/logs-audit");
// The workspace's GUID, which the query endpoint puts in its path; queryPath is where the fake
// records query posts.
const QString customerId = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f");
const QString settingsPath = vaultId + QStringLiteral("/providers/Microsoft.Insights/diagnosticSettings");
const QString queryPath = QStringLiteral("/v1/workspaces/") + customerId + QStringLiteral("/query");
// Resource Manager calls must use armScope and the query call logsScope.
const QString armScope = QStringLiteral("https://management.azure.com/.default");
const QString logsScope = QStringLiteral("https://api.loganalytics.io/.default");

// Fills the placeholders as the service is expected to, e.g. days 730 becomes "730"; the vault
// query has no @@SECRET@@, so an empty secret leaves it as it was.
QString filled(QString query, const QString &vault, const QString &secret, int days)
{
    return query.replace("@@VAULT@@", vault).replace("@@SECRET@@", secret).replace("@@DAYS@@", QString::number(days));
}

// Runs the task and returns the message of an E it throws; other exception types propagate, and a
// task that finishes returns "(no failure)", which then fails the comparison with the expected
// message.
template<typename E, typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        CorvaneTest::wait(std::move(task));
    } catch (const E &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// Parses ISO text with milliseconds and converts it to UTC, so expected times match the service's
// UTC times in both instant and time spec.
QDateTime utc(const QString &iso)
{
    QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.toUTC();
}

// One table row for the fake: a JSON array of cells in column order.
json row(std::initializer_list<json> cells)
{
    json array = json::array();
    for (const json &cell : cells)
        array.push_back(cell);
    return array;
}

} // namespace

class VaultAuditServiceTest : public QObject
{
    Q_OBJECT

    std::optional<FakeAzure> m_azure;
    std::optional<FakeResourceManager> m_manager;
    std::optional<FakeLogAnalytics> m_logs;

    FakeCloud &cloud() { return m_azure->cloud; }
    // A fresh service over the current fakes' credential, HTTP client and endpoints; each call
    // builds a new one.
    VaultAuditService service()
    {
        return VaultAuditService(AzureRestClient(m_azure->credential, m_azure->http(), m_azure->endpoints()));
    }
    // The vault sends its logs to a storage account first and to the workspace second.
    void sendLogsToWorkspace()
    {
        // The storage setting comes first so the lookup must pass over a setting with no
        // workspace; the second names the workspace, which is then given its customer id.
        m_logs->addDiagnosticSetting(vaultId, QStringLiteral("to-storage"),
                                     {{"storageAccountId", "/subscriptions/00000000-0000-0000-0000-0000000000a1/"
                                                           "resourceGroups/rg/providers/Microsoft.Storage/"
                                                           "storageAccounts/starchive"},
                                      {"logs", json::array()}});
        m_logs->addDiagnosticSetting(vaultId, QStringLiteral("to-workspace"), {{"workspaceId", workspaceId}});
        m_logs->addWorkspace(workspaceId, customerId);
    }
    // Looks up db-password by default, for tenant-a.
    AuditLookup secretChanges(const QString &secret = QStringLiteral("db-password"))
    {
        return CorvaneTest::wait(service().getSecretChangesAsync(vaultId, QStringLiteral("kv-audit"), secret,
                                                                 QStringLiteral("tenant-a")));
    }
    // Seven days by default, within the accepted range of 1 to 365.
    VaultAuditService::ChangesAndNote vaultChanges(int days = 7)
    {
        return CorvaneTest::wait(service().getVaultChangesAsync(vaultId, QStringLiteral("kv-audit"), days,
                                                                QStringLiteral("tenant-a")));
    }

private Q_SLOTS:
    void init()
    {
        m_azure.emplace();
        m_manager.emplace(cloud());
        m_logs.emplace(cloud(), *m_manager);
    }
    void cleanup()
    {
        m_logs.reset();
        m_manager.reset();
        m_azure.reset();
    }

    // The service's templates must match AuditQueries.h character for character, their lengths
    // checked first.
    void templatesAreKeptExactly()
    {
        QCOMPARE(VaultAuditService::vaultQueryTemplate.size(), 1668);
        QCOMPARE(VaultAuditService::secretQueryTemplate.size(), 1331);
        QCOMPARE(VaultAuditService::vaultQueryTemplate, vaultQuery);
        QCOMPARE(VaultAuditService::secretQueryTemplate, secretQuery);
    }

    // The body is one compact JSON object with a single "query" member: the quote, the backslash
    // and the newline are escaped, so b\c becomes b\\c and the newline becomes \n.
    void queryBodyIsOneCompactMember()
    {
        QCOMPARE(VaultAuditService::toQueryBody(QStringLiteral("let a = \"b\\c\";\n| take 1")),
                 QStringLiteral("{\"query\":\"let a = \\\"b\\\\c\\\";\\n| take 1\"}"));
    }

    // The secret lookup uses a 730-day window. Settings, workspace and query are each requested
    // once, with api-versions 2021-05-01-preview and 2023-09-01 on the two Resource Manager calls,
    // and the seven fraction digits of the first time are cut to milliseconds, .1234567 to .123.
    void secretLookupFollowsTheSettingThatNamesAWorkspace()
    {
        sendLogsToWorkspace();
        m_logs->setTable(customerId, FakeLogAnalytics::columns({"TimeGenerated", "Who"}),
                         json::array({row({"2024-05-02T08:00:00.1234567Z", "ana@contoso.com"}),
                                      row({"2024-05-01T07:30:00Z", "3f1e0c6a-app"})}));

        const AuditLookup lookup = secretChanges();

        QCOMPARE(lookup.note, std::nullopt);
        QCOMPARE(lookup.changes,
                 (QList<SecretChange>{{utc("2024-05-02T08:00:00.123Z"), QStringLiteral("ana@contoso.com")},
                                      {utc("2024-05-01T07:30:00.000Z"), QStringLiteral("3f1e0c6a-app")}}));
        QCOMPARE(m_logs->queries(), QStringList{filled(secretQuery, "kv-audit", "db-password", 730)});

        const auto settings = cloud().requests("GET", settingsPath);
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings[0].query, QStringLiteral("api-version=2021-05-01-preview"));
        const auto workspace = cloud().requests("GET", workspaceId);
        QCOMPARE(workspace.size(), 1);
        QCOMPARE(workspace[0].query, QStringLiteral("api-version=2023-09-01"));
        const auto queries = cloud().requests("POST", queryPath);
        QCOMPARE(queries.size(), 1);
        QCOMPARE(QString::fromUtf8(queries[0].body),
                 VaultAuditService::toQueryBody(filled(secretQuery, "kv-audit", "db-password", 730)));
    }

    // Three tokens are handed out, all for tenant-a: two for Resource Manager (settings, then
    // workspace) and the third, for Log Analytics, goes with the query.
    void eachRequestHasATokenForItsService()
    {
        sendLogsToWorkspace();
        secretChanges();

        const auto &tokens = m_azure->credential->requests();
        QCOMPARE(tokens.size(), 3);
        QCOMPARE(tokens[0].scopes, QStringList{armScope});
        QCOMPARE(tokens[1].scopes, QStringList{armScope});
        QCOMPARE(tokens[2].scopes, QStringList{logsScope});
        for (const auto &token : tokens)
            QCOMPARE(token.tenantId, QStringLiteral("tenant-a"));
        // The third token handed out is the one that went to the query service.
        QCOMPARE(cloud().requests("POST", queryPath).at(0).bearerToken(), std::optional<QString>("fake-token-3"));
    }

    // Cells are found by column name, not position. Rows with an empty secret name, a null or
    // non-string operation, or a time that is not a parseable string ("yesterday", a number) are
    // dropped; an empty, null or non-string caller becomes "unknown". A time with an offset is
    // moved to UTC, 05:00:00.5+02:00 to 03:00:00.500, and the kept rows stay in their input order.
    // The vault query is filled with 30 days and no secret.
    void vaultChangesReadColumnsByName()
    {
        sendLogsToWorkspace();
        // Columns in another order than asked, and cells of every kind.
        m_logs->setTable(customerId, FakeLogAnalytics::columns({"SecretName", "OperationName", "Who", "TimeGenerated"}),
                         json::array({
                             row({"db-password", "SecretSet", "ana@contoso.com", "2024-05-03T10:00:00Z"}),
                             row({"api-key", "SecretDelete", "", "2024-05-02T10:00:00Z"}),
                             row({"api-key", "SecretPurge", nullptr, "2024-05-02T09:00:00"}),
                             row({"tls-cert", "SecretSet", 42, "2024-05-02T08:00:00Z"}),
                             row({"", "SecretSet", "bo@contoso.com", "2024-05-02T07:00:00Z"}),
                             row({"api-key", nullptr, "bo@contoso.com", "2024-05-02T06:00:00Z"}),
                             row({"api-key", 7, "bo@contoso.com", "2024-05-02T06:00:00Z"}),
                             row({"api-key", "SecretSet", "bo@contoso.com", "yesterday"}),
                             row({"api-key", "SecretSet", "bo@contoso.com", 1714629600}),
                             row({"old-key", "SecretRecover", "cy@contoso.com", "2024-05-01T05:00:00.5+02:00"}),
                         }));

        const auto answer = vaultChanges(30);

        QCOMPARE(answer.note, std::nullopt);
        const QList<VaultChange> expected{
            {utc("2024-05-03T10:00:00.000Z"), "ana@contoso.com", "SecretSet", "db-password"},
            {utc("2024-05-02T10:00:00.000Z"), "unknown", "SecretDelete", "api-key"},
            {utc("2024-05-02T09:00:00.000Z"), "unknown", "SecretPurge", "api-key"},
            {utc("2024-05-02T08:00:00.000Z"), "unknown", "SecretSet", "tls-cert"},
            {utc("2024-05-01T03:00:00.500Z"), "cy@contoso.com", "SecretRecover", "old-key"},
        };
        QCOMPARE(answer.changes, expected);
        QCOMPARE(m_logs->queries(), QStringList{filled(vaultQuery, "kv-audit", QString(), 30)});
    }

    // With no Who column, vault changes keep the row with "unknown" as caller, while the secret
    // lookup drops it: a secret change needs a caller.
    void missingWhoColumn()
    {
        sendLogsToWorkspace();
        m_logs->setTable(customerId, FakeLogAnalytics::columns({"TimeGenerated", "OperationName", "SecretName"}),
                         json::array({row({"2024-05-03T10:00:00Z", "SecretSet", "db-password"})}));

        QCOMPARE(vaultChanges().changes,
                 (QList<VaultChange>{{utc("2024-05-03T10:00:00.000Z"), "unknown", "SecretSet", "db-password"}}));
        QCOMPARE(secretChanges().changes, QList<SecretChange>());
    }

    // Accepted forms: Z, no offset taken as UTC, one to seven fraction digits cut to milliseconds,
    // positive and negative offsets, a space before the time with minutes only, and a date alone
    // as midnight. Eight fraction digits, impossible days or hours, words, empty text, a trailing
    // line feed and non-ASCII digits are all refused.
    void readingTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: the row is dropped

        QTest::newRow("utc") << "2024-05-01T10:20:30Z" << utc("2024-05-01T10:20:30.000Z");
        QTest::newRow("no offset is utc") << "2024-05-01T10:20:30" << utc("2024-05-01T10:20:30.000Z");
        QTest::newRow("seven fraction digits") << "2024-05-01T10:20:30.9876543Z" << utc("2024-05-01T10:20:30.987Z");
        QTest::newRow("one fraction digit") << "2024-05-01T10:20:30.5" << utc("2024-05-01T10:20:30.500Z");
        QTest::newRow("offset") << "2024-05-01T12:20:30+02:00" << utc("2024-05-01T10:20:30.000Z");
        QTest::newRow("negative offset") << "2024-04-30T23:20:30-11:00" << utc("2024-05-01T10:20:30.000Z");
        QTest::newRow("space and minutes") << "2024-05-01 10:20" << utc("2024-05-01T10:20:00.000Z");
        QTest::newRow("date only") << "2024-05-01" << utc("2024-05-01T00:00:00.000Z");
        QTest::newRow("eight fraction digits") << "2024-05-01T10:20:30.12345678Z" << QDateTime();
        QTest::newRow("no such day") << "2024-02-30T10:20:30Z" << QDateTime();
        QTest::newRow("no such hour") << "2024-05-01T24:00:00Z" << QDateTime();
        QTest::newRow("words") << "last Tuesday" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("trailing line feed") << "2024-05-01T10:20:30Z\n" << QDateTime();
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٢٠٢٤-05-01T10:20:30Z") << QDateTime();
    }
    // A refused time drops the row rather than failing the lookup; an accepted one must come back
    // with time spec UTC, not just the same instant.
    void readingTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        sendLogsToWorkspace();
        m_logs->setTable(customerId, FakeLogAnalytics::columns({"TimeGenerated", "Who"}),
                         json::array({row({text, "ana@contoso.com"})}));

        const AuditLookup lookup = secretChanges();

        if (!expected.isValid()) {
            QCOMPARE(lookup.changes, QList<SecretChange>());
            return;
        }
        QCOMPARE(lookup.changes.size(), 1);
        QCOMPARE(lookup.changes[0].at, expected);
        QCOMPARE(lookup.changes[0].at.timeSpec(), Qt::UTC);
    }

    // A secret row needs a non-empty string caller and a time: the empty, null and numeric callers
    // and the null time are dropped, leaving only bo's row.
    void secretRowsWithoutWhoOrTimeAreDropped()
    {
        sendLogsToWorkspace();
        m_logs->setTable(customerId, FakeLogAnalytics::columns({"TimeGenerated", "Who"}),
                         json::array({row({"2024-05-03T10:00:00Z", ""}), row({"2024-05-03T09:00:00Z", nullptr}),
                                      row({"2024-05-03T08:00:00Z", 12}), row({nullptr, "ana@contoso.com"}),
                                      row({"2024-05-03T07:00:00Z", "bo@contoso.com"})}));

        QCOMPARE(secretChanges().changes,
                 (QList<SecretChange>{{utc("2024-05-03T07:00:00.000Z"), QStringLiteral("bo@contoso.com")}}));
    }

    void withoutAWorkspaceThereIsANoteAndNoQuery_data()
    {
        QTest::addColumn<json>("settings"); // the "value" of the diagnostic settings
        QTest::newRow("no settings") << json::array();
        QTest::newRow("storage only")
            << json::array({{{"name", "s"}, {"properties", {{"storageAccountId", "/subscriptions/s/x"}}}}});
        QTest::newRow("empty workspace id") << json::array({{{"name", "s"}, {"properties", {{"workspaceId", ""}}}}});
        QTest::newRow("null workspace id") << json::array({{{"name", "s"}, {"properties", {{"workspaceId", nullptr}}}}});
        QTest::newRow("no properties") << json::array({{{"name", "s"}}});
    }
    // Two settings answers are scripted because both lookups read the settings. Each lookup gives
    // its own note and no changes, and a journal of two requests shows neither the workspace nor
    // the query was fetched.
    void withoutAWorkspaceThereIsANoteAndNoQuery()
    {
        QFETCH(json, settings);
        for (int call = 0; call < 2; ++call)
            cloud().script("GET", settingsPath, FakeResponse::json(200, {{"value", settings}}));

        const AuditLookup lookup = secretChanges();
        QCOMPARE(lookup.changes, QList<SecretChange>());
        QCOMPARE(lookup.note,
                 std::optional<QString>("This vault does not send audit logs to Log Analytics, so who made each change "
                                        "is not known."));
        const auto changes = vaultChanges();
        QCOMPARE(changes.changes, QList<VaultChange>());
        QCOMPARE(changes.note,
                 std::optional<QString>("This vault does not send audit logs to Log Analytics, so its changes cannot "
                                        "be listed."));
        QCOMPARE(cloud().journal().size(), 2);
        QVERIFY(m_logs->queries().isEmpty());
    }

    // With nothing set up on the fake, one settings request is made and no customer id is found.
    void aVaultWithoutSettingsHasNone()
    {
        QCOMPARE(CorvaneTest::wait(service().findCustomerIdAsync(vaultId, std::nullopt)), std::nullopt);
        QCOMPARE(cloud().journal().size(), 1);
    }

    // The resource id is checked before any request: the ".." path is refused and the journal
    // stays empty.
    void anUnsafeVaultResourceIdIsRefused()
    {
        const QString unsafe = vaultId + QStringLiteral("/../../../providers/Microsoft.Authorization/roleAssignments");
        QCOMPARE(failureOf<ArgumentException>(service().getVaultChangesAsync(unsafe, "kv-audit", 7, std::nullopt)),
                 QStringLiteral("An Azure resource id must start with /subscriptions/ and hold no \"?\", \"#\" or \"..\"."));
        QVERIFY(cloud().journal().isEmpty());
    }

    // An empty body and an object without "value" both mean no workspace, not a malformed answer.
    void anEmptySettingsAnswerMeansNoWorkspace()
    {
        cloud().script("GET", settingsPath, FakeResponse::empty(200));
        cloud().script("GET", settingsPath, FakeResponse::json(200, json::object()));
        QCOMPARE(CorvaneTest::wait(service().findWorkspaceIdAsync(vaultId, std::nullopt)), std::nullopt);
        QCOMPARE(CorvaneTest::wait(service().findWorkspaceIdAsync(vaultId, std::nullopt)), std::nullopt);
    }

    void aRefusedRequestBecomesANote_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("diagnostic settings") << "GET" << settingsPath;
        QTest::newRow("workspace") << "GET" << workspaceId;
        QTest::newRow("query") << "POST" << queryPath;
    }
    // A 403 at any of the three steps ends the lookup with the same note, built from the status,
    // error code and message. The refusal is scripted again before the vault lookup so that it too
    // meets the refusal.
    void aRefusedRequestBecomesANote()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        sendLogsToWorkspace();
        const auto refusal = FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"),
                                                      QStringLiteral("The client does not have authorization."));
        const QString note = QStringLiteral("The audit logs could not be read. Azure request failed (403): "
                                            "AuthorizationFailed: The client does not have authorization.");

        cloud().script(method.toUtf8(), path, refusal);
        const AuditLookup lookup = secretChanges();
        QCOMPARE(lookup.changes, QList<SecretChange>());
        QCOMPARE(lookup.note, std::optional<QString>(note));

        cloud().script(method.toUtf8(), path, refusal);
        const auto changes = vaultChanges();
        QCOMPARE(changes.changes, QList<VaultChange>());
        QCOMPARE(changes.note, std::optional<QString>(note));
    }

    // Names go into the query text, so they are checked before any request: only ASCII letters,
    // digits and dashes, and at most 127 characters, since 128 fails. The secret lookup checks the
    // vault and secret names under one message; the vault lookup checks only the vault name, under
    // its own.
    void namesAreCheckedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("vaultNameFails");

        QTest::newRow("secret with a trailing line feed") << "kv-audit" << "db-password\n" << false;
        QTest::newRow("vault with a trailing line feed") << "kv-audit\n" << "db-password" << true;
        QTest::newRow("secret with a dot") << "kv-audit" << "db.password" << false;
        QTest::newRow("secret with an underscore") << "kv-audit" << "db_password" << false;
        QTest::newRow("secret with a quote") << "kv-audit" << "db\"password" << false;
        QTest::newRow("empty secret") << "kv-audit" << "" << false;
        QTest::newRow("128 characters") << "kv-audit" << QString(128, QLatin1Char('a')) << false;
        QTest::newRow("non-ascii letter") << "kv-audit" << QString::fromUtf8("db-pässword") << false;
        QTest::newRow("vault with a space") << "kv audit" << "db-password" << true;
    }
    void namesAreCheckedBeforeAnyRequest()
    {
        QFETCH(QString, vault);
        QFETCH(QString, secret);
        QFETCH(bool, vaultNameFails);
        sendLogsToWorkspace();

        QCOMPARE(failureOf<ArgumentException>(
                     service().getSecretChangesAsync(vaultId, vault, secret, std::nullopt)),
                 QStringLiteral("Vault and secret names may only use letters, digits and dashes."));
        if (vaultNameFails)
            QCOMPARE(failureOf<ArgumentException>(service().getVaultChangesAsync(vaultId, vault, 7, std::nullopt)),
                     QStringLiteral("Vault names may only use letters, digits and dashes."));
        QVERIFY(cloud().journal().isEmpty());
    }

    // 127 characters, the longest accepted, reaches the query unchanged.
    void longestNameIsAccepted()
    {
        sendLogsToWorkspace();
        const QString name(127, QLatin1Char('z'));
        secretChanges(name);
        QCOMPARE(m_logs->queries(), QStringList{filled(secretQuery, "kv-audit", name, 730)});
    }

    void daysOutsideTheRangeFailBeforeAnyRequest_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("365") << 365 << true;
        QTest::newRow("366") << 366 << false;
        QTest::newRow("negative") << -1 << false;
    }
    // Days from 1 to 365 inclusive are accepted; 0, 366 and -1 throw ArgumentOutOfRangeException
    // naming Days, with the journal still empty.
    void daysOutsideTheRangeFailBeforeAnyRequest()
    {
        QFETCH(int, days);
        QFETCH(bool, accepted);
        sendLogsToWorkspace();
        if (accepted) {
            QCOMPARE(vaultChanges(days).note, std::nullopt);
            QCOMPARE(m_logs->queries(), QStringList{filled(vaultQuery, "kv-audit", QString(), days)});
            return;
        }
        try {
            vaultChanges(days);
            QFAIL("the days were accepted");
        } catch (const ArgumentOutOfRangeException &error) {
            QCOMPARE(error.message(), QStringLiteral("Days must be between 1 and 365."));
            QCOMPARE(error.paramName(), QStringLiteral("Days"));
        }
        QVERIFY(cloud().journal().isEmpty());
    }

    void unsafeWorkspaceIdsAreRefused_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::newRow("climbs up") << "/subscriptions/s/resourceGroups/rg/../../../providers/Evil/x";
        QTest::newRow("query") << "/subscriptions/s/workspaces/w?api-version=1&x=";
        QTest::newRow("fragment") << "/subscriptions/s/workspaces/w#x";
        QTest::newRow("another host") << "https://attacker.example/subscriptions/s/workspaces/w";
        QTest::newRow("protocol-relative") << "//attacker.example/subscriptions/s";
        QTest::newRow("not a subscription") << "/providers/Microsoft.Authorization/roleAssignments";
    }
    // The workspace id read from the settings must be a resource id under /subscriptions/ with no
    // "..", "?" or "#" and no host of its own. It is refused after the settings request alone,
    // with one token handed out, so the workspace is never fetched.
    void unsafeWorkspaceIdsAreRefused()
    {
        QFETCH(QString, workspace);
        m_logs->addDiagnosticSetting(vaultId, QStringLiteral("to-workspace"), {{"workspaceId", workspace}});

        QCOMPARE(failureOf<InvalidOperationException>(service().getSecretChangesAsync(vaultId, "kv-audit", "db-password",
                                                                                       std::nullopt)),
                 QStringLiteral("A diagnostic setting of the vault names a Log Analytics workspace whose id is not an "
                                "Azure resource id."));
        QCOMPARE(cloud().journal().size(), 1);
        QCOMPARE(m_azure->credential->requests().size(), 1);
    }

    void unsafeCustomerIdsAreRefused_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::newRow("path") << "../../../subscriptions/s";
        QTest::newRow("query") << "6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f?x=1";
        QTest::newRow("braces") << "{6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f}";
        QTest::newRow("line feed") << "6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f\n";
        QTest::newRow("empty") << "";
    }
    // The customer id must be a bare GUID: paths, query strings, braces, a line feed and empty
    // text are refused after the settings and workspace reads (two tokens) and before any query is
    // posted.
    void unsafeCustomerIdsAreRefused()
    {
        QFETCH(QString, customer);
        m_logs->addDiagnosticSetting(vaultId, QStringLiteral("to-workspace"), {{"workspaceId", workspaceId}});
        m_logs->addWorkspace(workspaceId, customer);

        QCOMPARE(failureOf<InvalidOperationException>(
                     service().getVaultChangesAsync(vaultId, "kv-audit", 7, std::nullopt)),
                 QStringLiteral("The Log Analytics workspace's customer id is not a GUID."));
        QVERIFY(m_logs->queries().isEmpty());
        QCOMPARE(m_azure->credential->requests().size(), 2);
    }

    // A null customer id and an empty workspace answer both fail with the same message; unlike a
    // missing workspace setting, this throws rather than giving a note.
    void aWorkspaceWithoutCustomerIdFails()
    {
        m_logs->addDiagnosticSetting(vaultId, QStringLiteral("to-workspace"), {{"workspaceId", workspaceId}});
        m_logs->addWorkspace(workspaceId, nullptr);
        QCOMPARE(failureOf<InvalidOperationException>(
                     service().getSecretChangesAsync(vaultId, "kv-audit", "db-password", std::nullopt)),
                 QStringLiteral("The Log Analytics workspace has no customer id."));

        cloud().script("GET", workspaceId, FakeResponse::empty(200));
        QCOMPARE(failureOf<InvalidOperationException>(service().getWorkspaceCustomerIdAsync(workspaceId, std::nullopt)),
                 QStringLiteral("The Log Analytics workspace has no customer id."));
    }

    // Each case breaks one expected shape: settings "value" not an array, a numeric workspace id,
    // a workspace without properties or customerId or with a numeric one, a query answer without
    // tables or with an empty table list, a column without a name, and a row shorter than its
    // columns.
    void malformedAnswersFail_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<json>("answer");

        QTest::newRow("settings value is not an array") << "GET" << settingsPath << json{{"value", {{"a", 1}}}};
        QTest::newRow("workspace id is a number")
            << "GET" << settingsPath << json{{"value", json::array({{{"properties", {{"workspaceId", 5}}}}})}};
        QTest::newRow("workspace without properties") << "GET" << workspaceId << json{{"name", "logs-audit"}};
        QTest::newRow("workspace without customer id")
            << "GET" << workspaceId << json{{"properties", {{"sku", "PerGB2018"}}}};
        QTest::newRow("customer id is a number") << "GET" << workspaceId << json{{"properties", {{"customerId", 7}}}};
        QTest::newRow("query without tables") << "POST" << queryPath << json{{"rows", json::array()}};
        QTest::newRow("query with no table") << "POST" << queryPath << json{{"tables", json::array()}};
        QTest::newRow("column without name")
            << "POST" << queryPath
            << json{{"tables", json::array({{{"columns", json::array({{{"type", "string"}}})}, {"rows", json::array()}}})}};
        QTest::newRow("row shorter than its columns")
            << "POST" << queryPath
            << json{{"tables", json::array({{{"columns", FakeLogAnalytics::columns({"TimeGenerated", "Who"})},
                                             {"rows", json::array({json::array({"2024-05-01T00:00:00Z"})})}}})}};
    }
    // Every malformed answer throws InvalidOperationException whose message names the request
    // between "Azure answered the " and " request in an unexpected shape."
    void malformedAnswersFail()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(json, answer);
        sendLogsToWorkspace();
        cloud().script(method.toUtf8(), path, FakeResponse::json(200, answer));

        const QString failure = failureOf<InvalidOperationException>(
            service().getSecretChangesAsync(vaultId, "kv-audit", "db-password", std::nullopt));
        QVERIFY2(failure.startsWith(QStringLiteral("Azure answered the ")), qPrintable(failure));
        QVERIFY2(failure.endsWith(QStringLiteral(" request in an unexpected shape.")), qPrintable(failure));
    }

    // An empty query answer body gives no rows, unlike a body that lacks "tables", which fails.
    void anEmptyQueryAnswerHasNoRows()
    {
        cloud().script("POST", queryPath, FakeResponse::empty(200));
        const auto rows = CorvaneTest::wait(service().queryRowsAsync(customerId, QStringLiteral("x"),
                                                                     {QStringLiteral("Who")}, std::nullopt));
        QVERIFY(rows.isEmpty());
    }
};

CORVANE_TEST_MAIN(VaultAuditServiceTest)
#include "VaultAuditServiceTest.moc"
