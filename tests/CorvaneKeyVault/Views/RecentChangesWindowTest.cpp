/*
 * Drives the recent-changes window of one vault through real clicks and keys, over audit logs sent
 * to the test cloud. Each test gets a fresh bench, one vault named "kv-prod-westeurope" and an
 * audit log source in init. Most tests send the same five changes and open the window the way the
 * vault editor does. They then check the view model, the rows drawn, the summary line and the
 * count of log queries side by side. Cleanup tears things down in the reverse order from init and
 * puts the theme back to its default.
 */
#include "KeyVaultWindowBench.h"
#include "MessagePlace.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/ViewModels/RecentChangesViewModel.h>
#include <support/Accessibility.h>
#include <support/AuditLogs.h>
#include <support/DeclaredSize.h>
#include <support/Screenshots.h>
#include <support/Wait.h>

#include <QPointer>
#include <QQuickItem>

using namespace CorvaneKeyVault::ViewModels;
using CorvaneTest::AuditLogs;
using Bench = CorvaneTest::KeyVaultWindowBench;
using json = nlohmann::ordered_json;

namespace {

// Fixed times keep the screenshots the same from run to run.
const QDateTime now(QDate(2024, 5, 20), QTime(9, 30), Qt::UTC);

} // namespace

// The recent-changes window of one vault, driven with real clicks and keys over
// the test cloud's audit logs.
class RecentChangesWindowTest : public QObject
{
    Q_OBJECT

    std::optional<Bench> m_bench;
    // Built on the bench's hub in init, so it is reset in cleanup before the bench that owns that
    // hub; std::optional lets each test build it anew.
    std::optional<AuditLogs> m_audit;
    // Points at a vault held by the bench's hub, so it is valid only between init and cleanup.
    Corvane::Fakes::FakeKeyVault *m_vault = nullptr;
    QSharedPointer<RecentChangesViewModel> m_vm;
    // A QPointer, so it turns null once the window is destroyed; the history test waits on exactly
    // that after closing the window.
    QPointer<QQuickWindow> m_window;

    void sendChanges()
    {
        // Five changes at 1 minute, 1 hour, 2 hours, 2 days and 3 days before the fixed time, all
        // inside the default 7-day period, so "5 of 5" is expected. One has an empty caller. The
        // third has a caller and a secret name long enough to be cut, and the tests read it as
        // rows().at(2).
        m_audit->send(m_bench->hub.info(*m_vault),
                      json::array({
                          AuditLogs::row(now.addSecs(-60), "ana.lopez@contoso.com", "SecretSet", "db-password"),
                          AuditLogs::row(now.addSecs(-3600), "bob@contoso.com", "SecretUpdate", "api-key"),
                          AuditLogs::row(now.addSecs(-7200), "deploy-pipeline-westeurope-production@contoso.com",
                                         "SecretSet",
                                         "storage-account-connection-string-for-the-nightly-reporting-export-job"),
                          AuditLogs::row(now.addSecs(-86400 * 2), "", "SecretDelete", "old-token"),
                          AuditLogs::row(now.addSecs(-86400 * 3), "bob@contoso.com", "SecretRecover", "cert-pfx"),
                      }));
    }

    // Opened as the vault editor opens it: shown, then loaded.
    void open(bool waitForLoad = true)
    {
        // The window is shown before any load starts, as the editor does. With waitForLoad false
        // this returns right after the window is exposed, leaving the load to the caller.
        m_vm = RecentChangesViewModel::create(m_bench->hub.info(*m_vault), m_bench->services);
        m_bench->windows->showChanges(m_vm);
        QVERIFY((m_window = Bench::exposedWindow("RecentChangesWindow")));
        if (!waitForLoad)
            return;
        // After the load, the number of drawn ChangeRow items must equal the view model's count,
        // so later checks read rows that are really on screen.
        CorvaneTest::wait(m_vm->loadAsync());
        QVERIFY(Bench::showsRows(m_window, "ChangeRow", m_vm->changes()->count()));
    }

    QList<QQuickItem *> rows() const { return Bench::rows(m_window, "ChangeRow"); }
    QQuickItem *part(const char *name) const { return Bench::part(m_window->contentItem(), name); }
    QString summary() const { return part("SummaryLine")->property("text").toString(); }
    // The SecretText of each shown row, in screen order, which is the order the ordering checks
    // compare against.
    QStringList secrets() const { return Bench::column(m_window, "ChangeRow", "SecretText"); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        m_bench.emplace();
        QVERIFY(m_bench->main);
        // addVault returns a reference held by the hub; only its address is kept.
        m_vault = &m_bench->hub.addVault(QStringLiteral("kv-prod-westeurope"));
        m_audit.emplace(m_bench->hub);
    }
    void cleanup()
    {
        // The view model is released before the windows close and before the bench that supplied
        // its services goes away.
        m_vm.reset();
        m_bench->closeAll();
        m_audit.reset();
        m_vault = nullptr;
        m_bench.reset();
        // Tests that switch the theme would otherwise leave it for the next test.
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(
            Corvane::Desktop::Themes::Theme::Variant::Default);
    }

    // Whatever size a window manager hands it, the window declares a smallest
    // size that holds its content: there the callers give way to the names.
    void theDeclaredSizeHoldsTheContent_data()
    {
        CorvaneTest::addThemeRows();
    }

    void theDeclaredSizeHoldsTheContent()
    {
        QFETCH(bool, dark);
        CorvaneTest::useTheme(dark);
        sendChanges();
        open();
        CORVANE_VERIFY_EMPTY(CorvaneTest::cutAtDeclaredSize(m_window));
        // Each theme runs the size check, but only the light row saves a screenshot.
        if (!dark) {
            QVERIFY(CorvaneTest::pointerAway(m_window));
            CORVANE_VERIFY_EMPTY(
                CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("recent-changes-window-smallest")));
        }
    }

    void showsTheChangesNewestFirst()
    {
        sendChanges();
        open();
        QCOMPARE(Bench::textOf(m_window->contentItem(), "HeadingText"), QStringLiteral("Recent changes"));
        QCOMPARE(Bench::textOf(m_window->contentItem(), "VaultText"), QStringLiteral("kv-prod-westeurope"));
        QCOMPARE(part("PeriodBox")->property("displayText").toString(), QStringLiteral("Last 7 days"));
        QCOMPARE(secrets(), (QStringList{"db-password", "api-key",
                                         "storage-account-connection-string-for-the-nightly-reporting-export-job",
                                         "old-token", "cert-pfx"}));
        QVERIFY(part("SummaryLine")->isVisible());
        QCOMPARE(summary(), QStringLiteral("5 of 5 changes in the last 7 days."));
        QVERIFY(!part("ErrorLine")->isVisible());
        CorvaneTest::layOut(m_window);
        // The summary must paint at or below the bottom of the last row, not somewhere inside the
        // list.
        CORVANE_VERIFY_EMPTY(CorvaneTest::notUnderTheRows(part("SummaryLine"), rows().constLast()));

        // Long names and callers are cut, and whole in their tool tips.
        QQuickItem *longRow = rows().at(2);
        QVERIFY(Bench::part(longRow, "SecretText")->property("truncated").toBool());
        QVERIFY(Bench::part(longRow, "WhoText")->property("truncated").toBool());
        QVERIFY(!Bench::part(rows().at(0), "SecretText")->property("truncated").toBool());
        QCOMPARE(CorvaneTest::hoverToolTip(m_window, Bench::part(longRow, "SecretText")),
                 QStringLiteral("storage-account-connection-string-for-the-nightly-reporting-export-job"));
        QCOMPARE(CorvaneTest::hoverToolTip(m_window, Bench::part(longRow, "WhoText")),
                 QStringLiteral("deploy-pipeline-westeurope-production@contoso.com"));
        QVERIFY(CorvaneTest::pointerAway(m_window));

        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("recent-changes-window")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));
    }

    void typingInTheFilterNarrowsTheListWithoutALoad()
    {
        sendChanges();
        open();
        // Taken after the first load, so an unchanged count at the end shows that filtering never
        // queried the logs.
        const qsizetype queries = m_audit->logs.queries().size();

        QVERIFY(Bench::click(part("FilterBox")));
        for (char key : {'b', 'o', 'b'})
            QTest::keyClick(m_window, key);
        QCOMPARE(m_vm->filter(), QStringLiteral("bob"));
        // Only bob's two changes match "bob", at 1 hour and 3 days; the summary still counts
        // against all 5 loaded changes.
        QTRY_COMPARE(secrets(), (QStringList{"api-key", "cert-pfx"}));
        QCOMPARE(summary(), QStringLiteral("2 of 5 changes in the last 7 days."));

        // Select all, then delete, empties the filter in one step, and the full list of 5 comes
        // back.
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QCOMPARE(m_vm->filter(), QString());
        QTRY_COMPARE(secrets().size(), 5);
        QCOMPARE(m_audit->logs.queries().size(), queries);
    }

    void choosingAnotherPeriodLoadsIt()
    {
        sendChanges();
        open();
        QQuickItem *period = part("PeriodBox");
        QVERIFY(Bench::click(period));
        QTRY_VERIFY(period->property("popup").value<QObject *>()->property("opened").toBool());
        QQuickItem *choice = nullptr;
        QTRY_VERIFY((choice = Bench::button(m_window->contentItem(), QStringLiteral("Last 30 days"))));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));
        QVERIFY(Bench::click(choice));
        // Choosing "Last 30 days" sets index 2, and the next query asks for ago(30d).
        QCOMPARE(m_vm->daysIndex(), 2);
        QTRY_VERIFY(!m_vm->isLoading());
        QVERIFY(m_audit->logs.queries().last().contains(QLatin1String("ago(30d)")));
        QCOMPARE(summary(), QStringLiteral("5 of 5 changes in the last 30 days."));
        QCOMPARE(period->property("displayText").toString(), QStringLiteral("Last 30 days"));
    }

    void theHistoryLinkOpensThatSecretsHistory()
    {
        sendChanges();
        // Gives api-key one version, so the history window shows exactly one VersionRow.
        m_vault->setSecret(QStringLiteral("api-key"), QStringLiteral("k1"));
        open();
        // The second row is the 1-hour-old api-key change.
        QVERIFY(Bench::click(Bench::part(rows().at(1), "HistoryLink")));
        QQuickWindow *history = nullptr;
        QTRY_VERIFY((history = Bench::openWindow("HistoryWindow")));
        QCOMPARE(history->title(), QStringLiteral("History: api-key"));
        // Parented to the main window rather than to the changes window, which is why it stays
        // open below.
        QCOMPARE(history->transientParent(), m_bench->main.get());
        QTRY_COMPARE(Bench::rows(history, "VersionRow").size(), 1);

        // It lives on by itself when the changes close.
        m_window->close();
        QTRY_VERIFY(!m_window);
        QVERIFY(Bench::openWindow("HistoryWindow"));
    }

    void refreshReadsTheAuditLogsAgain()
    {
        sendChanges();
        open();
        const qsizetype queries = m_audit->logs.queries().size();
        QVERIFY(Bench::click(part("RefreshButton")));
        QTRY_COMPARE(m_audit->logs.queries().size(), queries + 1);
        QTRY_VERIFY(!m_vm->isLoading());
        QTRY_COMPARE(secrets().size(), 5);
    }

    void whileReadingOnlyTheBusyNoteShows()
    {
        sendChanges();
        open();
        CorvaneTest::Gate gate;
        m_bench->hub.gates.append(&gate);
        // Spawned without awaiting, so the test can look at the window while the gate added to the
        // hub holds the load.
        Corvane::Core::Async::spawn(m_vm->loadAsync(), QStringLiteral("test load"));
        QTRY_COMPARE(gate.waiting(), 1);

        // The rows of the last load are still held, but none shows.
        QCOMPARE(m_vm->changes()->count(), 5);
        // The view model still holds the five rows of the last load, yet the list draws none while
        // it reads; only the note shows.
        QTRY_VERIFY(rows().isEmpty());
        auto *area = part("ListArea");
        QCOMPARE(Bench::part(area, "Note")->property("text").toString(),
                 QStringLiteral("Reading the audit logs. This can take a moment."));
        QVERIFY(Bench::part(area, "Note")->isVisible());
        QCOMPARE(m_window->contentItem()->cursor().shape(), Qt::BusyCursor);
        // The rest of the window stays usable.
        QVERIFY(part("FilterBox")->isEnabled());
        QVERIFY(part("PeriodBox")->isEnabled());
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(
            CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("recent-changes-window-busy")));

        // Releasing the gate lets the load end, so the five rows come back and the busy cursor
        // gives way to the arrow.
        gate.open();
        QTRY_COMPARE(rows().size(), 5);
        QCOMPARE(m_window->contentItem()->cursor().shape(), Qt::ArrowCursor);
    }

    // The note says why there are no changes where they would be, not at the
    // foot of an empty list.
    void aVaultWithoutAuditLogsSaysSoInTheSummary()
    {
        // No changes are sent, so the load finds no rows, and the view model's note takes their
        // place in the list area.
        open();
        QVERIFY(rows().isEmpty());
        QVERIFY(part("SummaryLine")->isVisible());
        QCOMPARE(part("SummaryLine")->property("text").toString(), m_vm->note());
        QVERIFY(!m_vm->note().isEmpty());
        CorvaneTest::layOut(m_window);
        CORVANE_VERIFY_EMPTY(CorvaneTest::notInPlaceOf(part("SummaryLine"), part("ListArea")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::layoutProblems(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(
            CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("recent-changes-window-note")));
    }
};

CORVANE_DESKTOP_TEST_MAIN(RecentChangesWindowTest)
#include "RecentChangesWindowTest.moc"
