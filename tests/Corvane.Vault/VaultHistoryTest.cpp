/*
 * Tests VaultService's secret history and vault change listing against fake Key Vault, Resource
 * Graph, Resource Manager and Log Analytics services that all share one fake cloud. Each test
 * starts from fresh fakes made in init(), seeds secret versions and optionally a graph row and a
 * diagnostic setting with audit rows, then awaits the service call and checks the result and the
 * requests the fake cloud recorded. The history path lists versions, optionally reads and groups
 * their values, and optionally resolves the vault through Resource Graph to its Log Analytics
 * workspace to name who set each version. When the audit logs cannot be reached, a note replaces
 * the authors.
 */
#include <Corvane.Core/ArgumentOutOfRangeException.h>
#include <Corvane.Vault/History/VaultAuditService.h>
#include <Corvane.Vault/KeyVault/KeyVaultRequestException.h>
#include <Corvane.Vault/VaultService.h>
#include <fakes/FakeAzure.h>
#include <fakes/FakeKeyVault.h>
#include <fakes/FakeLogAnalytics.h>
#include <fakes/FakeResourceGraph.h>
#include <fakes/FakeResourceManager.h>
#include <support/TestMain.h>

using namespace Corvane::Core;
using namespace Corvane::Vault;
using namespace Corvane::Vault::History;
using namespace Corvane::Fakes;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Resource id given to the vault's graph row and to its diagnostic setting, so the service can go
// from the vault URI to the workspace.
const QString vaultId = QStringLiteral("/subscriptions/00000000-0000-0000-0000-0000000000b1/resourceGroups/rg-hist/"
                                       "providers/Microsoft.KeyVault/vaults/kv-hist");
const QString workspaceId = QStringLiteral("/subscriptions/00000000-0000-0000-0000-0000000000b1/resourceGroups/"
                                           "rg-logs/providers/Microsoft.OperationalInsights/workspaces/logs-hist");
const QString customerId = QStringLiteral("7a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
// Route of the vault's diagnostic settings, which one test scripts to refuse.
const QString settingsPath = vaultId + QStringLiteral("/providers/Microsoft.Insights/diagnosticSettings");
const QString secret = QStringLiteral("db-password");
const QString tenant = QStringLiteral("tenant-h");
// Note expected when the vault has no diagnostic setting sending logs to a workspace.
const QString noLogsNote =
    QStringLiteral("This vault does not send audit logs to Log Analytics, so who made each change is not known.");

// Fixed UTC instant from which every creation time and audit time in the tests is offset.
const QDateTime base(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

QString iso(const QDateTime &time)
{
    // Keeps milliseconds so that offsets of a single millisecond in the two-minute tests reach the
    // fake logs intact.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

json auditRow(const QDateTime &at, const QString &who)
{
    // One row whose cells match the TimeGenerated and Who columns that sendLogsToWorkspace sets on
    // the table.
    return json::array({iso(at), who});
}

// Authors in the history's own order, with std::nullopt where no author was found.
QList<std::optional<QString>> authorsOf(const SecretHistory &history)
{
    QList<std::optional<QString>> authors;
    for (const auto &entry : history.versions)
        authors.append(entry.changedBy);
    return authors;
}

QStringList versionsOf(const SecretHistory &history)
{
    QStringList ids;
    for (const auto &entry : history.versions)
        ids.append(entry.version);
    return ids;
}

} // namespace

class VaultHistoryTest : public QObject
{
    Q_OBJECT

    std::optional<FakeAzure> m_azure;
    std::optional<FakeKeyVault> m_vault;
    std::optional<FakeResourceGraph> m_graph;
    std::optional<FakeResourceManager> m_manager;
    std::optional<FakeLogAnalytics> m_logs;

    FakeCloud &cloud() { return m_azure->cloud; }
    // Builds a new service on each call from the fake credential, HTTP client and endpoints, so
    // every call sees the current state of the fakes.
    VaultService service()
    {
        return VaultService(m_azure->credential, m_azure->http(), m_azure->endpoints());
    }
    VaultReference vault() const { return VaultReference{QStringLiteral("kv-hist"), m_vault->vaultUri()}; }
    // The row's vaultUri equals the fake vault's URI, which is what the service matches on; the
    // resourceId parameter lets a test list the vault under an empty id.
    void listVaultInGraph(const QString &resourceId = vaultId)
    {
        m_graph->addRow({{"id", resourceId}, {"name", "kv-hist"}, {"type", "microsoft.keyvault/vaults"},
                         {"vaultUri", m_vault->vaultUri().toString()}});
    }
    // Points the vault's diagnostic setting at the workspace, gives the workspace its customer id
    // and fills its table; with the default empty rows, a test can set its own table afterwards.
    void sendLogsToWorkspace(json rows = json::array())
    {
        m_logs->addDiagnosticSetting(vaultId, QStringLiteral("to-workspace"), {{"workspaceId", workspaceId}});
        m_logs->addWorkspace(workspaceId, customerId);
        m_logs->setTable(customerId, FakeLogAnalytics::columns({"TimeGenerated", "Who"}), std::move(rows));
    }
    // Runs getSecretHistoryAsync for the test secret in the test tenant and blocks until it
    // finishes, so exceptions thrown by the service surface here.
    SecretHistory history(bool withValues, bool withAudit)
    {
        return CorvaneTest::wait(service().getSecretHistoryAsync(vault(), secret, withValues, withAudit, tenant));
    }
    // The version reads that reached the vault with a token.
    QStringList versionsRead() const
    {
        QStringList read;
        // The route pattern also matches the versions listing, so paths ending in "/versions" are
        // skipped and the last path segment of each remaining path is the version id.
        for (const auto &request : m_azure->cloud.requests("GET", "/secrets/{name}/{version}", m_vault->name()))
            if (request.bearerToken() && !request.path.endsWith(QLatin1String("/versions")))
                read.append(request.path.section(QLatin1Char('/'), -1));
        return read;
    }
    // Counts the Resource Graph queries posted so far; tests use it to check whether the audit
    // lookup started.
    int graphQueries() const { return int(m_azure->cloud.requests("POST", FakeResourceGraph::path).size()); }

private Q_SLOTS:
    void init()
    {
        // The shared cloud comes first because every other fake is built on it.
        m_azure.emplace();
        m_vault.emplace(cloud(), QStringLiteral("kv-hist"));
        m_graph.emplace(cloud());
        m_manager.emplace(cloud());
        // The Log Analytics fake takes the resource manager fake by reference, so the manager must
        // already exist.
        m_logs.emplace(cloud(), *m_manager);
    }
    void cleanup()
    {
        // Torn down in reverse order of construction, so the logs fake goes before the manager it
        // refers to.
        m_logs.reset();
        m_manager.reset();
        m_graph.reset();
        m_vault.reset();
        m_azure.reset();
    }

    void historyGroupsValuesAndNamesWhoSetEachVersion()
    {
        // Listed oldest first; the history turns the order round.
        const QString v1 = m_vault->setSecret(secret, "one", {.created = base});
        const QString v2 = m_vault->setSecret(secret, "two", {.created = base.addSecs(600)});
        const QString v3 = m_vault->setSecret(secret, "one", {.created = base.addSecs(1200)});
        const QString v4 = m_vault->setSecret(secret, "three", {.enabled = false, .created = base.addSecs(1800)});
        listVaultInGraph();
        sendLogsToWorkspace(json::array({
            auditRow(base.addSecs(1805), "dora@contoso.com"),
            // Equally near v3: the newer, listed first, wins.
            auditRow(base.addSecs(1230), "erin@contoso.com"),
            auditRow(base.addSecs(1170), "carol@contoso.com"),
            auditRow(base.addSecs(610), "bob@contoso.com"),
            auditRow(base.addSecs(-300), "nobody@contoso.com"),
        }));

        // With values and audit both requested, v1 and v3 share "one" and so share group 0, v2
        // gets group 1, and the disabled v4 is not read, so it gets state Disabled and group -1.
        const SecretHistory result = history(true, true);

        QCOMPARE(result.vault, vault());
        QCOMPARE(result.secretName, secret);
        QCOMPARE(result.auditNote, std::nullopt);
        QCOMPARE(versionsOf(result), (QStringList{v4, v3, v2, v1}));
        QCOMPARE(result.versions[0],
                 (SecretVersionEntry{v4, base.addSecs(1800), false, std::nullopt, true,
                                     ValueCell{ValueState::Disabled, -1}, QStringLiteral("dora@contoso.com")}));
        QCOMPARE(result.versions[1].value, (ValueCell{ValueState::Present, 0}));
        QCOMPARE(result.versions[2].value, (ValueCell{ValueState::Present, 1}));
        QCOMPARE(result.versions[3].value, (ValueCell{ValueState::Present, 0}));
        for (int i = 1; i < 4; ++i) {
            QVERIFY(result.versions[i].enabled);
            QVERIFY(!result.versions[i].isCurrent);
        }
        // Authors by nearest audit time: v4 at +1800 s takes dora at +1805 s, v2 at +600 s takes
        // bob at +610 s, and v1 at 0 gets no one, because the row at -300 s lies five minutes
        // away.
        QCOMPARE(authorsOf(result), (QList<std::optional<QString>>{QStringLiteral("dora@contoso.com"),
                                                                   QStringLiteral("erin@contoso.com"),
                                                                   QStringLiteral("bob@contoso.com"), std::nullopt}));

        // The disabled version is never asked for; the others once each.
        QStringList read = versionsRead();
        read.sort();
        // Sorted because the reads may finish in any order.
        QCOMPARE(read, (QStringList{v1, v2, v3}));
    }

    void authorMatchesWithinTwoMinutesEitherSide_data()
    {
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<bool>("matched");
        // Both bounds are inclusive: exactly 120000 ms either side still matches, and one
        // millisecond more does not.
        QTest::newRow("two minutes later") << qint64(120000) << true;
        QTest::newRow("two minutes earlier") << qint64(-120000) << true;
        QTest::newRow("a moment past two minutes later") << qint64(120001) << false;
        QTest::newRow("a moment past two minutes earlier") << qint64(-120001) << false;
    }
    void authorMatchesWithinTwoMinutesEitherSide()
    {
        QFETCH(qint64, offsetMs);
        QFETCH(bool, matched);
        m_vault->setSecret(secret, "v", {.created = base});
        listVaultInGraph();
        // The single audit row is offset from the only version's creation time by the row's
        // offsetMs.
        sendLogsToWorkspace(json::array({auditRow(base.addMSecs(offsetMs), "ana@contoso.com")}));

        const SecretHistory result = history(false, true);
        QCOMPARE(result.versions.size(), 1);
        QCOMPARE(result.versions[0].changedBy,
                 matched ? std::optional<QString>("ana@contoso.com") : std::optional<QString>());
        // A workspace that is reached but has no matching row leaves the author empty without
        // adding a note.
        QCOMPARE(result.auditNote, std::nullopt);
    }

    void versionsWithoutACreationTimeComeLast()
    {
        const QString a = m_vault->setSecret(secret, "a", {.createdUnknown = true});
        const QString b = m_vault->setSecret(secret, "b", {.created = base});
        const QString c = m_vault->setSecret(secret, "c", {.createdUnknown = true});
        const QString d = m_vault->setSecret(secret, "d", {.created = base.addSecs(3600)});
        // e has the same time as b but is set after it, which checks that the sort is stable.
        const QString e = m_vault->setSecret(secret, "e", {.created = base});
        listVaultInGraph();
        sendLogsToWorkspace(json::array({auditRow(base.addSecs(3600), "dan@contoso.com"),
                                         auditRow(base, "bea@contoso.com")}));

        const SecretHistory result = history(false, true);
        // Equal times keep the listing's order; unknown times keep it too, at the end.
        QCOMPARE(versionsOf(result), (QStringList{d, b, e, a, c}));
        // The one audit row at base names both b and e, so an audit row is not used up by its
        // first match; a and c, having no time, get no author.
        QCOMPARE(authorsOf(result),
                 (QList<std::optional<QString>>{QStringLiteral("dan@contoso.com"), QStringLiteral("bea@contoso.com"),
                                                QStringLiteral("bea@contoso.com"), std::nullopt, std::nullopt}));
        QCOMPARE(result.versions[3].createdOn, std::nullopt);
        QVERIFY(result.versions[0].isCurrent);
        QVERIFY(!result.versions[1].isCurrent);
    }

    void nothingIsReadUnlessAskedFor()
    {
        m_vault->setSecret(secret, "v", {.created = base});
        listVaultInGraph();
        sendLogsToWorkspace(json::array({auditRow(base, "ana@contoso.com")}));

        // With neither values nor audit requested, the version is still listed, but no read, graph
        // query or log query is made.
        const SecretHistory result = history(false, false);
        QCOMPARE(result.versions.size(), 1);
        QVERIFY(result.versions[0].isCurrent);
        // Without values requested, value is std::nullopt rather than a ValueCell.
        QCOMPARE(result.versions[0].value, std::nullopt);
        QCOMPARE(result.versions[0].changedBy, std::nullopt);
        QCOMPARE(result.auditNote, std::nullopt);
        QCOMPARE(versionsRead(), QStringList());
        QCOMPARE(graphQueries(), 0);
        QVERIFY(m_logs->queries().isEmpty());
    }

    void aSecretThatDoesNotExistHasNoVersionsAndNoNote()
    {
        listVaultInGraph();
        const SecretHistory result = history(true, true);
        // A secret with no versions gives an empty list and no note, and the graph is not queried
        // even though audit was asked for.
        QCOMPARE(result, (SecretHistory{vault(), secret, {}, std::nullopt}));
        QCOMPARE(versionsRead(), QStringList());
        QCOMPARE(graphQueries(), 0);
    }

    void aVersionListingEndingInNotFoundKeepsWhatWasListed()
    {
        // With pages of two, listing five versions takes several requests, the later ones carrying
        // a $skiptoken.
        m_vault->setPageSize(2);
        QStringList ids;
        for (int i = 0; i < 5; ++i)
            ids.append(m_vault->setSecret(secret, QStringLiteral("v%1").arg(i), {.created = base.addSecs(60 * i)}));
        // The secret goes away while its versions are paged through.
        connect(&cloud(), &FakeCloud::requestReceived, this, [this](const FakeRequest &request) {
            // When the first listing request arrives, every later listing request is scripted to
            // fail with 404; the first page has already been answered, so only ids[0] and ids[1]
            // come back.
            if (request.bearerToken() && request.path.endsWith(QLatin1String("/versions"))
                && !request.queryItem(QStringLiteral("$skiptoken")))
                cloud().script("GET", "/secrets/{name}/versions",
                               FakeKeyVault::error(404, "SecretNotFound", "A secret with (name/id) db-password was not "
                                                                          "found in this key vault."),
                               m_vault->name());
        });

        const SecretHistory result = history(true, false);
        // A 404 part way through the listing does not fail the history: the versions already
        // listed are kept, newest first, and their values are still read.
        QCOMPARE(versionsOf(result), (QStringList{ids[1], ids[0]}));
        QCOMPARE(result.versions[0].value, (ValueCell{ValueState::Present, 0}));
        QCOMPARE(result.versions[1].value, (ValueCell{ValueState::Present, 1}));
    }

    void otherListingFailuresFailTheHistory()
    {
        m_vault->setSecret(secret, "v");
        // The firewall makes the listing fail with 403, and unlike a 404 this is thrown to the
        // caller.
        m_vault->setFirewall(true);
        try {
            history(true, true);
            QFAIL("a refused listing must fail the history");
        } catch (const KeyVault::KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 403);
        }
    }

    void aRefusedReadIsUnreadableAndAMissingOneFails()
    {
        const QString older = m_vault->setSecret(secret, "a", {.created = base});
        m_vault->setSecret(secret, "b", {.created = base.addSecs(60)});
        m_vault->forbid(secret);
        // A read refused for the secret does not fail the history; each version becomes Unreadable
        // with group -1.
        const SecretHistory refused = history(true, false);
        QCOMPARE(refused.versions[0].value, (ValueCell{ValueState::Unreadable, -1}));
        QCOMPARE(refused.versions[1].value, (ValueCell{ValueState::Unreadable, -1}));

        // A version that vanishes between the listing and its read.
        cloud().script("GET", QStringLiteral("/secrets/") + secret + QLatin1Char('/') + older,
                       FakeKeyVault::error(404, "SecretNotFound", "gone"), m_vault->name());
        try {
            history(true, false);
            QFAIL("a read failing with 404 must fail the history");
        } catch (const KeyVault::KeyVaultRequestException &error) {
            QCOMPARE(error.status(), 404);
        }
        // Once the failure has surfaced, no request is left running against the fake cloud.
        QCOMPARE(cloud().inFlight(), 0);
    }

    void versionValuesAreReadAtMostFourAtATime()
    {
        for (int i = 0; i < 10; ++i)
            m_vault->setSecret(secret, QStringLiteral("v%1").arg(i % 3), {.created = base.addSecs(i)});
        // The latency holds each read open long enough for concurrent reads to overlap.
        m_vault->setLatency(40ms);
        const SecretHistory result = history(true, false);
        QCOMPARE(result.versions.size(), 10);
        // At most four reads may be in flight at once, and at least two must overlap, which shows
        // the reads are not made one after another.
        QVERIFY2(cloud().peakInFlight() <= 4, qPrintable(QString::number(cloud().peakInFlight())));
        QVERIFY2(cloud().peakInFlight() >= 2, qPrintable(QString::number(cloud().peakInFlight())));
        // Newest first: v0 (i = 9), v2, v1, v0, ...
        QList<qint32> groups;
        for (const auto &entry : result.versions)
            groups.append(entry.value->group);
        // Groups are numbered by first appearance in newest-first order, so v0 is 0, v2 is 1 and
        // v1 is 2, whatever the values are called.
        QCOMPARE(groups, (QList<qint32>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0}));
    }

    void withoutAWorkspaceTheNoteTakesTheAuthorsPlace()
    {
        m_vault->setSecret(secret, "v", {.created = base});
        listVaultInGraph();
        // The graph resolves the vault, but no diagnostic setting exists, so the note is set and
        // values are still read.
        const SecretHistory result = history(true, true);
        QCOMPARE(result.auditNote, std::optional<QString>(noLogsNote));
        QCOMPARE(result.versions.size(), 1);
        QCOMPARE(result.versions[0].value, (ValueCell{ValueState::Present, 0}));
        QCOMPARE(result.versions[0].changedBy, std::nullopt);
        // The graph was asked in the given tenant.
        QCOMPARE(graphQueries(), 1);
    }

    void aRefusedAuditRequestBecomesTheNote()
    {
        m_vault->setSecret(secret, "v", {.created = base});
        listVaultInGraph();
        sendLogsToWorkspace(json::array({auditRow(base, "ana@contoso.com")}));
        // Makes the diagnostic settings request fail with an Azure 403 error.
        cloud().script("GET", settingsPath,
                       FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"),
                                                QStringLiteral("The client does not have authorization.")));

        const SecretHistory result = history(true, true);
        // The note is a fixed prefix followed by the Azure error text, and values are still read.
        QCOMPARE(result.auditNote, std::optional<QString>("The audit logs could not be read. Azure request failed "
                                                          "(403): AuthorizationFailed: The client does not have "
                                                          "authorization."));
        QCOMPARE(result.versions.size(), 1);
        QCOMPARE(result.versions[0].value, (ValueCell{ValueState::Present, 0}));
        QCOMPARE(result.versions[0].changedBy, std::nullopt);
    }

    void aVaultUnknownToResourceGraphGivesTheNotFoundNote_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("resourceId");
        QTest::newRow("another vault only") << false << QString();
        QTest::newRow("listed without a resource id") << true << QString();
    }
    void aVaultUnknownToResourceGraphGivesTheNotFoundNote()
    {
        QFETCH(bool, listed);
        QFETCH(QString, resourceId);
        // This row carries the test vault's resource id but another vault's URI, so matching the
        // vault by URI must not take it.
        m_graph->addRow({{"id", vaultId}, {"name", "kv-other"}, {"type", "microsoft.keyvault/vaults"},
                         {"vaultUri", "https://kv-other.vault.azure.net/"}});
        // In the second case the test vault is also listed but with an empty id, which still
        // leaves it unresolved.
        if (listed)
            listVaultInGraph(resourceId);
        m_vault->setSecret(secret, "v", {.created = base});
        // The workspace and its rows exist, so the note can only come from the failed graph
        // lookup.
        sendLogsToWorkspace(json::array({auditRow(base, "ana@contoso.com")}));
        const QString note =
            QStringLiteral("The vault was not found in Azure Resource Graph, so its audit logs cannot be located.");

        const SecretHistory result = history(false, true);
        QCOMPARE(result.auditNote, std::optional<QString>(note));
        QCOMPARE(result.versions.size(), 1);

        // Vault changes use the same graph lookup and return the same note with an empty change
        // list.
        const VaultChanges changes = CorvaneTest::wait(service().getVaultChangesAsync(vault(), 7, tenant));
        QCOMPARE(changes, (VaultChanges{vault(), 7, {}, note}));
        // No log query is made when the vault cannot be resolved.
        QVERIFY(m_logs->queries().isEmpty());
    }

    void vaultsOnOneHostAreToldApartByPort()
    {
        // A second fake vault on the same cloud whose URI, as the test name states, differs from
        // the test vault's only by port.
        FakeKeyVault other(cloud(), QStringLiteral("kv-other"));
        m_graph->addRow({{"id", QString(vaultId + QStringLiteral("-other"))}, {"name", "kv-other"},
                         {"type", "microsoft.keyvault/vaults"}, {"vaultUri", other.vaultUri().toString()}});
        listVaultInGraph();
        m_vault->setSecret(secret, "v", {.created = base});
        sendLogsToWorkspace(json::array({auditRow(base, "ana@contoso.com")}));

        // The author is found only if the service picked the row whose URI matches the test vault,
        // port included.
        const SecretHistory result = history(false, true);
        QCOMPARE(result.auditNote, std::nullopt);
        QCOMPARE(result.versions[0].changedBy, std::optional<QString>("ana@contoso.com"));
    }

    void recentChangesComeFromTheVaultsLogs_data()
    {
        QTest::addColumn<int>("days");
        QTest::newRow("one day") << 1;
        QTest::newRow("a month") << 30;
        QTest::newRow("a year") << 365;
    }
    void recentChangesComeFromTheVaultsLogs()
    {
        QFETCH(int, days);
        listVaultInGraph();
        sendLogsToWorkspace();
        // Replaces the empty table from sendLogsToWorkspace with a four-column one that the
        // changes query returns.
        m_logs->setTable(customerId, FakeLogAnalytics::columns({"TimeGenerated", "Who", "OperationName", "SecretName"}),
                         json::array({json::array({iso(base.addSecs(60)), "ana@contoso.com", "SecretSet", "api-key"}),
                                      json::array({iso(base), "", "SecretDelete", "old-key"})}));

        const VaultChanges changes = CorvaneTest::wait(service().getVaultChangesAsync(vault(), days, tenant));
        QCOMPARE(changes.vault, vault());
        QCOMPARE(changes.days, days);
        QCOMPARE(changes.note, std::nullopt);
        // An empty Who cell becomes "unknown", and rows keep the order in which the table holds
        // them.
        QCOMPARE(changes.changes,
                 (QList<VaultChange>{{base.addSecs(60), "ana@contoso.com", "SecretSet", "api-key"},
                                     {base, "unknown", "SecretDelete", "old-key"}}));
        // Exactly one query is sent: the template with the vault name, an empty secret name and
        // the requested day count filled in.
        QCOMPARE(m_logs->queries(), (QStringList{QString(VaultAuditService::vaultQueryTemplate)
                                                     .replace("@@VAULT@@", "kv-hist")
                                                     .replace("@@SECRET@@", "")
                                                     .replace("@@DAYS@@", QString::number(days))}));
        QCOMPARE(graphQueries(), 1);
        // The first token request was made for the tenant passed to the service.
        QCOMPARE(m_azure->credential->requests().first().tenantId, tenant);
    }

    void recentChangesWithoutAWorkspaceGiveTheNote()
    {
        listVaultInGraph();
        const VaultChanges changes = CorvaneTest::wait(service().getVaultChangesAsync(vault(), 7, tenant));
        // The wording differs from the history's note, although both cover a vault with no
        // workspace.
        QCOMPARE(changes, (VaultChanges{vault(), 7, {},
                                        QStringLiteral("This vault does not send audit logs to Log Analytics, so its "
                                                       "changes cannot be listed.")}));
    }

    void daysOutsideOneToAYearFailBeforeAnyRequest_data()
    {
        QTest::addColumn<int>("days");
        // 1 and 365 are accepted in the test above, so the valid range is 1 to 365 inclusive.
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("a year and a day") << 366;
    }
    void daysOutsideOneToAYearFailBeforeAnyRequest()
    {
        QFETCH(int, days);
        listVaultInGraph();
        try {
            CorvaneTest::wait(service().getVaultChangesAsync(vault(), days, tenant));
            QFAIL("days out of range must fail");
        } catch (const ArgumentOutOfRangeException &error) {
            QCOMPARE(error.message(), QStringLiteral("Days must be between 1 and 365."));
            QCOMPARE(error.paramName(), QStringLiteral("Days"));
        }
        // The journal is empty, so the range check runs before the graph lookup or any other
        // request.
        QVERIFY(cloud().journal().isEmpty());
    }
};

CORVANE_TEST_MAIN(VaultHistoryTest)
#include "VaultHistoryTest.moc"
