/*
 * Tests the recent-changes window of a vault against a fake audit log source. Each test gets a
 * fresh hub holding one vault. It sends audit rows, then opens the window the way the editor does
 * and checks the rows, summary, note, error and loading state. A period index picks how many days
 * are loaded, and each load's query is checked for the matching ago(Nd) clause. A filter only
 * narrows the rows on show, while the summary still counts every loaded row. info() and open()
 * depend on init() having built the hub and vault.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/Services/Labels.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <CorvaneKeyVault/ViewModels/RecentChangesViewModel.h>
#include <fakes/FakeResourceGraph.h>
#include <support/AuditLogs.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using CorvaneKeyVault::Services::Labels;
using Corvane::Fakes::FakeKeyVault;
using Corvane::Fakes::FakeResourceGraph;
using Corvane::Fakes::FakeResponse;
using CorvaneTest::AuditLogs;
using json = nlohmann::ordered_json;

namespace {

// Fixed reference time for every audit row; tests add seconds to it so the newest-first order of
// rows is known in advance.
const QDateTime base(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

QStringList shown(const RecentChangesViewModel &changes)
{
    // One "secret change caller" string per row, in the view model's order, so comparisons check
    // both content and order.
    QStringList rows;
    for (const auto &row : changes.changes()->rowsAs<ChangeRowViewModel>())
        rows.append(row->secretName() + QLatin1Char(' ') + row->change() + QLatin1Char(' ') + row->who());
    return rows;
}

// A number of changes to one secret, newest first.
json manyChanges(int count)
{
    json rows = json::array();
    // Row i is i seconds older than base, so row 0 is the newest. Callers cycle through
    // app-0..app-6 by i % 7. For 1000 rows, app-3 gets i = 3, 10, ..., 997, which is (997 - 3) / 7
    // + 1 = 143 rows, the count in the filtered summary case.
    for (int i = 0; i < count; ++i)
        rows.push_back(AuditLogs::row(base.addSecs(-i), QStringLiteral("app-%1").arg(i % 7), "SecretSet", "db"));
    return rows;
}

} // namespace

class RecentChangesViewModelTest : public QObject
{
    Q_OBJECT

    std::optional<CorvaneTest::KeyVaultTestHub> m_hub;
    // Built from the hub in init(), so it is reset before the hub in cleanup().
    std::optional<AuditLogs> m_audit;
    // Points into the hub's vault list, so it is only valid between init() and cleanup().
    FakeKeyVault *m_vault = nullptr;

    CorvaneTest::KeyVaultTestHub &hub() { return *m_hub; }
    Corvane::Vault::VaultInfo info() const { return m_hub->info(*m_vault); }
    // The window as the vault editor opens it, loaded.
    QSharedPointer<RecentChangesViewModel> open()
    {
        // Creating the view model does not load anything;
        // aNewWindowShowsTheLastSevenDaysAndLoadsNothing relies on that.
        auto changes = RecentChangesViewModel::create(info(), m_hub->services);
        m_hub->windows->showChanges(changes);
        // Waiting here means every test starts from a finished default 7-day load.
        CorvaneTest::wait(changes->loadAsync());
        return changes;
    }

private Q_SLOTS:
    // Turns diagnostics on once for the whole class, and fails the run if that cannot be done.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        // A fresh hub per test function and per data row, so no vault, audit row or counter
        // carries over between cases.
        m_hub.emplace();
        m_vault = &m_hub->addVault(QStringLiteral("kv-audit"));
        m_audit.emplace(*m_hub);
    }
    void cleanup()
    {
        m_audit.reset();
        m_hub.reset();
    }

    // The window is neither shown nor loaded. It starts on index 1 (7 days) with no summary, and
    // vaultServicesMade staying 0 proves no vault service was built.
    void aNewWindowShowsTheLastSevenDaysAndLoadsNothing()
    {
        const auto changes = RecentChangesViewModel::create(info(), hub().services);
        QCOMPARE(changes->title(), QStringLiteral("Recent changes: kv-audit"));
        QCOMPARE(changes->dayNames(), (QStringList{"Last day", "Last 7 days", "Last 30 days", "Last 90 days"}));
        QCOMPARE(changes->daysIndex(), 1);
        QCOMPARE(changes->days(), 7);
        QVERIFY(!changes->hasSummary());
        QVERIFY(!changes->isLoading());
        QCOMPARE(hub().vaultServicesMade, 0);
    }

    void eachPeriodAsksForItsDays_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("summary");
        QTest::newRow("last day") << 0 << 1 << "2 of 2 changes in the last day.";
        QTest::newRow("last 30 days") << 2 << 30 << "2 of 2 changes in the last 30 days.";
        QTest::newRow("last 90 days") << 3 << 90 << "2 of 2 changes in the last 90 days.";
        // Indices 4 and -1 lie outside the four choices, and both fall back to 7 days.
        QTest::newRow("past the choices") << 4 << 7 << "2 of 2 changes in the last 7 days.";
        QTest::newRow("below the choices") << -1 << 7 << "2 of 2 changes in the last 7 days.";
    }
    void eachPeriodAsksForItsDays()
    {
        QFETCH(int, index);
        QFETCH(int, days);
        QFETCH(QString, summary);
        // The empty caller is shown as "unknown", and SecretDelete is shown as "deleted", as the
        // expected rows below show.
        m_audit->send(info(), json::array({
                                  AuditLogs::row(base.addSecs(60), "ana@contoso.com", "SecretSet", "db"),
                                  AuditLogs::row(base, "", "SecretDelete", "api-key"),
                              }));
        const auto changes = open();
        QCOMPARE(changes->summary(), QStringLiteral("2 of 2 changes in the last 7 days."));
        // Checking the query text proves the load really asked for the chosen period, not just
        // labelled it.
        QVERIFY(m_audit->logs.queries().last().contains(QLatin1String("ago(7d)")));

        changes->setDaysIndex(index);
        // The new period loads at once.
        QVERIFY(changes->isLoading());
        // QTRY_VERIFY runs the event loop until the reload started by setDaysIndex finishes.
        QTRY_VERIFY(!changes->isLoading());
        QCOMPARE(changes->days(), days);
        QCOMPARE(changes->summary(), summary);
        QVERIFY(m_audit->logs.queries().last().contains(QStringLiteral("ago(%1d)").arg(days)));
        QCOMPARE(shown(*changes), (QStringList{"db value set ana@contoso.com", "api-key deleted unknown"}));
        const auto first = changes->changes()->rowAt<ChangeRowViewModel>(0);
        QCOMPARE(first->when(), Labels::when(base.addSecs(60)));
    }

    void theFilterMatchesSecretsAndCallersAndTheSummaryCounts_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");
        // The filter is trimmed and case-insensitive ("  ANA " finds the lower-case caller). It
        // matches secret names ("key" finds "API-key") and callers, but not change text
        // ("recovered" finds nothing). The first count is rows shown and the second is rows
        // loaded.
        QTest::newRow("none") << "" << QStringList{"db value set ana@contoso.com", "API-key properties changed bob@contoso.com",
                                                   "cert recovered app-123"}
                              << "3 of 3 changes in the last 7 days.";
        QTest::newRow("upper case with blanks") << "  ANA " << QStringList{"db value set ana@contoso.com"}
                                                << "1 of 3 changes in the last 7 days.";
        QTest::newRow("secret name") << "key" << QStringList{"API-key properties changed bob@contoso.com"}
                                     << "1 of 3 changes in the last 7 days.";
        QTest::newRow("only in a change text") << "recovered" << QStringList{} << "0 of 3 changes in the last 7 days.";
    }
    void theFilterMatchesSecretsAndCallersAndTheSummaryCounts()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        QFETCH(QString, summary);
        m_audit->send(info(), json::array({
                                  AuditLogs::row(base.addSecs(120), "ana@contoso.com", "SecretSet", "db"),
                                  AuditLogs::row(base.addSecs(60), "bob@contoso.com", "SecretUpdate", "API-key"),
                                  AuditLogs::row(base, "app-123", "SecretRecover", "cert"),
                              }));
        const auto changes = open();
        changes->setFilter(filter);
        QCOMPARE(shown(*changes), rows);
        QCOMPARE(changes->summary(), summary);
    }

    void theSummarySaysWhenTheNewestThousandAreShown_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one") << 1 << "" << "1 of 1 changes in the last 7 days.";
        QTest::newRow("999") << 999 << "" << "999 of 999 changes in the last 7 days.";
        // At exactly 1000 loaded rows the summary adds "(the newest 1000)"; at 999 it does not.
        QTest::newRow("1000") << 1000 << "" << "1000 of 1000 changes in the last 7 days (the newest 1000).";
        QTest::newRow("1000 filtered") << 1000 << "app-3" << "143 of 1000 changes in the last 7 days (the newest 1000).";
    }
    void theSummarySaysWhenTheNewestThousandAreShown()
    {
        QFETCH(int, loaded);
        QFETCH(QString, filter);
        QFETCH(QString, summary);
        m_audit->send(info(), manyChanges(loaded));
        const auto changes = open();
        changes->setFilter(filter);
        QCOMPARE(changes->summary(), summary);
    }

    void withoutReadableAuditLogsTheSummaryIsTheNote_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("note");
        QTest::newRow("no audit logs sent")
            << "none" << "This vault does not send audit logs to Log Analytics, so its changes cannot be listed.";
        QTest::newRow("vault not in Resource Graph")
            << "unlisted" << "The vault was not found in Azure Resource Graph, so its audit logs cannot be located.";
        QTest::newRow("workspace refuses the query")
            << "refused" << "The audit logs could not be read. Azure request failed (403): Forbidden: No access.";
    }
    void withoutReadableAuditLogsTheSummaryIsTheNote()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, note);
        // For "none" no rows are sent, so the first load already has nothing. The other cases load
        // one row first and only then set up the failure for the refresh.
        if (setUp != QLatin1String("none"))
            m_audit->send(info(), json::array({AuditLogs::row(base, "ana@contoso.com", "SecretSet", "db")}));
        const auto changes = open();
        QCOMPARE(changes->changes()->count(), setUp == QLatin1String("none") ? 0 : 1);

        if (setUp == QLatin1String("unlisted"))
            m_hub->unlist(m_vault->name());
        if (setUp == QLatin1String("refused"))
            m_audit->refuseNextQuery();
        CorvaneTest::wait(changes->refreshCommand()->executeAsync());
        // These outcomes are notes, not errors. The rows are cleared to 0, unlike
        // aFailedRefreshKeepsTheRowsUntilTheNextLoad, where a real error keeps them.
        QVERIFY(!changes->hasError());
        QCOMPARE(changes->changes()->count(), 0);
        QCOMPARE(changes->note(), note);
        QCOMPARE(changes->summary(), note);
        // Typing a filter keeps the note.
        changes->setFilter(QStringLiteral("db"));
        // While a note is set, the summary stays the note text whatever the filter is.
        QCOMPARE(changes->summary(), note);
    }

    void aFailedRefreshKeepsTheRowsUntilTheNextLoad()
    {
        m_audit->send(info(), json::array({AuditLogs::row(base, "ana@contoso.com", "SecretSet", "db")}));
        const auto changes = open();
        // The next Resource Graph call fails with 403. The refresh then reports an error but keeps
        // the one loaded row and its summary.
        m_hub->azure.cloud.script("POST", FakeResourceGraph::path,
                                  FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"),
                                                           QStringLiteral("The client may not read resources.")));
        CorvaneTest::wait(changes->refreshCommand()->executeAsync());
        QCOMPARE(changes->error(), QStringLiteral("Resource Graph query failed (403): AuthorizationFailed: The client "
                                                  "may not read resources."));
        QCOMPARE(shown(*changes), QStringList{"db value set ana@contoso.com"});
        QCOMPARE(changes->summary(), QStringLiteral("1 of 1 changes in the last 7 days."));
        QVERIFY(!changes->isLoading());

        // A filter change does not clear the error; the next load does.
        changes->setFilter(QStringLiteral("x"));
        QVERIFY(changes->hasError());
        // This refresh has no scripted failure, so it succeeds and clears the error.
        CorvaneTest::wait(changes->refreshCommand()->executeAsync());
        QVERIFY(!changes->hasError());
    }

    void onlyTheLastChosenPeriodShows_data()
    {
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older ends first") << true << false;
        QTest::newRow("older ends first, failing") << true << true;
        QTest::newRow("newer ends first") << false << false;
    }
    void onlyTheLastChosenPeriodShows()
    {
        QFETCH(bool, olderEndsFirst);
        QFETCH(bool, olderFails);
        m_audit->send(info(), json::array({AuditLogs::row(base, "ana@contoso.com", "SecretSet", "db")}));
        const auto changes = open();
        CorvaneTest::Gate older;
        CorvaneTest::Gate newer;
        // Held requests wait on these gates in the order they are made. The 30-day load waits on
        // older, and the later 1-day load waits on newer.
        m_hub->gates = {&older, &newer};
        // The scripted 500 is consumed by the next Resource Graph call, which belongs to the older
        // 30-day load, so its failure must never surface.
        if (olderFails)
            m_hub->azure.cloud.script("POST", FakeResourceGraph::path,
                                      FakeResponse::azureError(500, QStringLiteral("InternalError"), QStringLiteral("Boom.")));
        changes->setDaysIndex(2);
        QTRY_COMPARE(older.waiting(), 1);
        // Meanwhile the filter counts the rows on show with the newly chosen period.
        changes->setFilter(QStringLiteral("ana"));
        // The summary already names the new period while the rows are still those of the 7-day
        // load.
        QCOMPARE(changes->summary(), QStringLiteral("1 of 1 changes in the last 30 days."));
        // Replaces the audit rows before the 1-day load, so only the newer load sees two rows.
        m_audit->setRows(info(), json::array({AuditLogs::row(base, "bob@contoso.com", "SecretSet", "api"),
                                              AuditLogs::row(base, "ana@contoso.com", "SecretSet", "db")}));
        changes->setDaysIndex(0);
        QTRY_COMPARE(newer.waiting(), 1);

        if (olderEndsFirst) {
            older.open();
            // Once the older load ends, the window is still loading because newer is pending, and
            // the older load's failure, if any, is not shown.
            QVERIFY(changes->isLoading());
            QVERIFY(!changes->hasError());
            newer.open();
        } else {
            newer.open();
            QVERIFY(!changes->isLoading());
            // After newer has finished, a late older result must not emit summaryChanged.
            QSignalSpy summary(changes.data(), &RecentChangesViewModel::summaryChanged);
            older.open();
            QCOMPARE(summary.size(), 0);
        }
        QVERIFY(!changes->isLoading());
        QVERIFY(!changes->hasError());
        QCOMPARE(shown(*changes), QStringList{"db value set ana@contoso.com"});
        // The final state comes from the newer load: filter "ana" keeps 1 of its 2 rows, labelled
        // for the last day.
        QCOMPARE(changes->summary(), QStringLiteral("1 of 2 changes in the last day."));
    }

    void aChangeLeadsIntoItsSecretsHistory()
    {
        m_vault->setSecret(QStringLiteral("db"), QStringLiteral("one"), {.created = base});
        // Two versions of db, so the history window opens with 2 versions.
        m_vault->setSecret(QStringLiteral("db"), QStringLiteral("two"), {.created = base.addSecs(60)});
        m_audit->send(info(), json::array({AuditLogs::row(base.addSecs(60), "ana@contoso.com", "SecretSet", "db"),
                                           AuditLogs::row(base, "ana@contoso.com", "SecretSet", "db")}));
        const auto changes = open();
        QCOMPARE(changes->changes()->count(), 2);

        // Row 0 is the newest change, which is to db.
        changes->changes()->rowAt<ChangeRowViewModel>(0)->showHistoryCommand()->execute();
        QCOMPARE(m_hub->windows->history.size(), 1);
        const auto history = m_hub->windows->history[0];
        QCOMPARE(history->secretName(), QStringLiteral("db"));
        QCOMPARE(history->vault().vaultUri, m_vault->vaultUri());
        // Its load was started, not awaited.
        QVERIFY(history->isLoading());
        QTRY_VERIFY(!history->isLoading());
        QCOMPARE(history->versions()->count(), 2);

        // A roll back there leaves these changes alone.
        QSignalSpy summary(changes.data(), &RecentChangesViewModel::summaryChanged);
        // Rolling back in the history window builds two more vault services. The changes window
        // sees no summaryChanged and keeps its 2 rows.
        const int loads = m_hub->vaultServicesMade;
        // Row 1 of the versions holds "one", so after the roll back the latest value is "one" and
        // there are 3 versions.
        CorvaneTest::wait(history->versions()->rowAt<VersionRowViewModel>(1)->rollBackCommand()->executeAsync());
        QCOMPARE(m_vault->latestValue(QStringLiteral("db")), std::optional<QString>("one"));
        QCOMPARE(history->versions()->count(), 3);
        QCOMPARE(m_hub->vaultServicesMade, loads + 2);
        QCOMPARE(summary.size(), 0);
        QCOMPARE(changes->changes()->count(), 2);
    }
};

// Runs the test class; the .moc include supplies the meta-object code for the Q_OBJECT class
// defined in this .cpp.
CORVANE_TEST_MAIN(RecentChangesViewModelTest)
#include "RecentChangesViewModelTest.moc"
