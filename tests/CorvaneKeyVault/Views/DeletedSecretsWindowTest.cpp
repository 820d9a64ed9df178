/*
 * Tests the deleted-secrets window of one vault end to end, with clicks on named QML parts. Each
 * case gets a fresh bench holding one fake vault. deleteSecrets creates secrets and deletes them
 * through the vault service. open() then builds the view model, with a callback that counts
 * reloads, shows it as the editor does and by default waits for the load. cleanup releases the
 * view model, closes the windows, drops the bench and resets the theme, so no state carries into
 * the next case.
 */
#include "KeyVaultWindowBench.h"
#include "MessagePlace.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/ViewModels/DeletedSecretsViewModel.h>
#include <support/Accessibility.h>
#include <support/DeclaredSize.h>
#include <support/Screenshots.h>
#include <support/Wait.h>

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

using namespace CorvaneKeyVault::ViewModels;
using CorvaneKeyVault::Services::KeyVaultServices;
using Bench = CorvaneTest::KeyVaultWindowBench;

namespace {

// Long enough to be truncated in the name column, so tests can check the cut, its tool tip and
// that later columns stay aligned.
const QString longName = QStringLiteral("storage-account-connection-string-for-the-nightly-reporting-export-job");

} // namespace

// The deleted-secrets window of one vault, driven with real clicks over the
// test cloud.
class DeletedSecretsWindowTest : public QObject
{
    Q_OBJECT

    std::optional<Bench> m_bench;
    // Points into the bench's hub, which owns the vault; set in init and nulled in cleanup before
    // the bench is destroyed, so it is valid only between the two.
    Corvane::Fakes::FakeKeyVault *m_vault = nullptr;
    // Bumped by the view model's reload callback, so a compare tells whether a recover went
    // through or was turned down.
    int m_reloads = 0;
    QSharedPointer<DeletedSecretsViewModel> m_vm;
    // A QPointer, so it reads null rather than dangling once the window is destroyed.
    QPointer<QQuickWindow> m_window;

    // Each secret is set first so there is something to delete. Each deletion is awaited before
    // the next name starts, which fixes the order and leaves every name deleted before open().
    void deleteSecrets(const QStringList &names)
    {
        const auto service = CorvaneTest::wait(m_bench->services->getVaultServiceAsync());
        for (const auto &name : names) {
            m_vault->setSecret(name, QStringLiteral("value of ") + name);
            CorvaneTest::wait(
                service->deleteSecretAsync({KeyVaultServices::toReference(m_bench->hub.info(*m_vault))}, name));
        }
    }

    // Opened as the vault editor opens it: shown, then loaded.
    void open(bool waitForLoad = true)
    {
        // The callback captures this; cleanup releases m_vm before the bench so the view model
        // does not outlive what it was built over.
        m_vm = DeletedSecretsViewModel::create(m_bench->hub.info(*m_vault), m_bench->services, [this] { ++m_reloads; });
        m_bench->windows->showDeleted(m_vm);
        // The assignment sits inside QVERIFY, so a window that never appears under that object
        // name fails the case.
        QVERIFY((m_window = Bench::exposedWindow("DeletedSecretsWindow")));
        // The busy-state test opens without waiting and starts the load itself, so it can hold it
        // at a gate.
        if (!waitForLoad)
            return;
        CorvaneTest::wait(m_vm->loadAsync());
        // Checks run only once the rows on screen match the model's count, so row lookups later
        // see every delegate.
        QVERIFY(Bench::showsRows(m_window, "DeletedRow", m_vm->secrets()->count()));
    }

    QList<QQuickItem *> rows() const { return Bench::rows(m_window, "DeletedRow"); }
    QQuickItem *part(const char *name) const { return Bench::part(m_window->contentItem(), name); }
    QStringList names() const { return Bench::column(m_window, "DeletedRow", "NameText"); }

private Q_SLOTS:
    // Turned on once for the whole run, not per case.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        // A binding that fails (a row read after it has gone) only shows in the log.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        // A fresh bench per case, so windows, vaults and dialog answers never carry from one case
        // to the next.
        m_bench.emplace();
        QVERIFY(m_bench->main);
        m_vault = &m_bench->hub.addVault(QStringLiteral("kv-prod-westeurope"));
        m_reloads = 0;
    }
    void cleanup()
    {
        m_vm.reset();
        m_bench->closeAll();
        m_vault = nullptr;
        m_bench.reset();
        // useTheme may have switched to dark, and the theme is a singleton shared by every case.
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(
            Corvane::Desktop::Themes::Theme::Variant::Default);
    }

    // Whatever size a window manager hands it, the window declares a smallest
    // size that holds its content.
    void theDeclaredSizeHoldsTheContent_data()
    {
        // One row per theme, so the size check runs in light and in dark.
        CorvaneTest::addThemeRows();
    }

    void theDeclaredSizeHoldsTheContent()
    {
        QFETCH(bool, dark);
        CorvaneTest::useTheme(dark);
        // Includes the long name, so the smallest size must still hold a truncated row.
        deleteSecrets({QStringLiteral("db-password"), longName, QStringLiteral("api-key")});
        open();
        CORVANE_VERIFY_EMPTY(CorvaneTest::cutAtDeclaredSize(m_window));
        // Screenshots are saved for the light theme only.
        if (!dark) {
            // Moves the pointer off the window so no hover state shows in the screenshot.
            QVERIFY(CorvaneTest::pointerAway(m_window));
            CORVANE_VERIFY_EMPTY(
                CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("deleted-secrets-window-smallest")));
        }
    }

    void listsTheDeletedSecretsWithTheirDates()
    {
        deleteSecrets({QStringLiteral("db-password"), longName, QStringLiteral("api-key")});
        open();

        QCOMPARE(Bench::textOf(m_window->contentItem(), "HeadingText"), QStringLiteral("Deleted secrets"));
        QCOMPARE(Bench::textOf(m_window->contentItem(), "VaultText"), QStringLiteral("kv-prod-westeurope"));
        // Rows come sorted by name, not in deletion order: deleted as db-password, the long name
        // and api-key, they show as api-key, db-password and then the long name.
        QCOMPARE(names(), (QStringList{"api-key", "db-password", longName}));
        QVERIFY(part("StatusLine")->isVisible());
        // With three rows the count is plural; the one-row case in the data table below reads "1
        // deleted secret".
        QCOMPARE(part("StatusLine")->property("text").toString(),
                 QStringLiteral("3 deleted secrets, recoverable until their purge dates."));
        QVERIFY(!part("ErrorLine")->isVisible());

        // A long name is cut within its column; the dates and the button keep theirs.
        QQuickItem *longRow = rows().at(2);
        // Index 2 is the long name, by the sorted order above.
        QQuickItem *name = Bench::part(longRow, "NameText");
        QVERIFY(name->property("truncated").toBool());
        QCOMPARE(CorvaneTest::hoverToolTip(m_window, name), longName);
        QVERIFY(CorvaneTest::pointerAway(m_window));
        QCOMPARE(Bench::part(longRow, "RecoverButton")->mapToScene({0, 0}).x(),
                 Bench::part(rows().at(0), "RecoverButton")->mapToScene({0, 0}).x());

        // The tool-tip hover moved the pointer again, so it is sent away before the screenshot.
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("deleted-secrets-window")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));
    }

    void recoverAsksThenBringsTheSecretBack()
    {
        deleteSecrets({QStringLiteral("db-password"), QStringLiteral("api-key")});
        open();
        auto &dialogs = *m_bench->hub.dialogs;

        // Rows sorted by name put db-password at index 1. The dialog answer is left as it stands,
        // and the recover goes through.
        QVERIFY(Bench::click(Bench::part(rows().at(1), "RecoverButton")));
        // Recovery is asynchronous, so the test waits for the reload callback rather than checking
        // at once.
        QTRY_COMPARE(m_reloads, 1);
        QCOMPARE(dialogs.lastQuestion(), QStringLiteral("Recover db-password in kv-prod-westeurope?"));
        QVERIFY(!m_vault->isDeleted(QStringLiteral("db-password")));
        // The row leaves at once, and the status line names the secret.
        QTRY_COMPARE(names(), QStringList{"api-key"});
        QCOMPARE(part("StatusLine")->property("text").toString(),
                 QStringLiteral("Recovered db-password with all its versions."));

        // A no leaves it deleted.
        dialogs.answer = false;
        // After the recover only api-key is left, at index 0.
        QVERIFY(Bench::click(Bench::part(rows().at(0), "RecoverButton")));
        // Waits until the second question has been asked.
        QTRY_COMPARE(dialogs.asked.size(), 2);
        // A short pause gives a recover that should not happen time to run before the checks.
        QTest::qWait(50);
        QVERIFY(m_vault->isDeleted(QStringLiteral("api-key")));
        QCOMPARE(names(), QStringList{"api-key"});
        QCOMPARE(m_reloads, 1);
    }

    void refreshReadsTheListAgain()
    {
        deleteSecrets({QStringLiteral("db-password")});
        open();
        // Deleted after the load, so only the refresh can bring it into the list.
        deleteSecrets({QStringLiteral("api-key")});
        QVERIFY(Bench::click(part("RefreshButton")));
        QTRY_COMPARE(names(), (QStringList{"api-key", "db-password"}));
    }

    void whileReadingOnlyTheBusyNoteShows()
    {
        deleteSecrets({QStringLiteral("db-password")});
        // The gate holds the hub's service calls until it is opened, which freezes the load
        // midway.
        CorvaneTest::Gate gate;
        m_bench->hub.gates.append(&gate);
        // Opened without waiting; the load is spawned so the test keeps control while the load
        // sits at the gate.
        open(false);
        Corvane::Core::Async::spawn(m_vm->loadAsync(), QStringLiteral("test load"));
        // Once one call waits at the gate, the window is in its reading state.
        QTRY_COMPARE(gate.waiting(), 1);

        auto *area = part("ListArea");
        QVERIFY(!area->property("view").value<QQuickItem *>()->isVisible());
        QCOMPARE(Bench::part(area, "Note")->property("text").toString(),
                 QStringLiteral("Reading the deleted secrets..."));
        QVERIFY(Bench::part(area, "Note")->isVisible());
        QVERIFY(!part("StatusLine")->isVisible());
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(
            CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("deleted-secrets-window-busy")));

        // Releases the load; the row must then appear.
        gate.open();
        QTRY_COMPARE(names(), QStringList{"db-password"});
    }

    // A line that says why the list is empty stands where its rows would be;
    // under rows, the lines stand at their foot.
    void whyTheListIsEmptyStandsInItsPlace_data()
    {
        QTest::addColumn<bool>("firewall");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        // Firewall on makes the read fail. The empty text means the expected line is the view
        // model's own error, as the compare below shows.
        QTest::newRow("failed") << true << QStringList{} << QByteArray("ErrorLine") << QString();
        QTest::newRow("none deleted") << false << QStringList{} << QByteArray("StatusLine")
                                      << QStringLiteral("No deleted secrets.");
        QTest::newRow("some deleted") << false << QStringList{QStringLiteral("db-password")}
                                      << QByteArray("StatusLine")
                                      << QStringLiteral("1 deleted secret, recoverable until their purge dates.");
    }

    void whyTheListIsEmptyStandsInItsPlace()
    {
        QFETCH(bool, firewall);
        QFETCH(QStringList, deleted);
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        deleteSecrets(deleted);
        // Set after the deletions, so they still succeed and only the window's read fails.
        m_vault->setFirewall(firewall);
        open();
        QQuickItem *shown = part(line.constData());
        QVERIFY(shown->isVisible());
        // An empty expected text stands for the error message, whose wording the view model
        // decides.
        QCOMPARE(shown->property("text").toString(), text.isEmpty() ? m_vm->error() : text);
        // Geometry is read only after a layout pass.
        CorvaneTest::layOut(m_window);
        // With no rows the line must take the list's place; with rows, it must stand below the
        // last one.
        if (deleted.isEmpty()) {
            CORVANE_VERIFY_EMPTY(CorvaneTest::notInPlaceOf(shown, part("ListArea")));
        } else {
            CORVANE_VERIFY_EMPTY(CorvaneTest::notUnderTheRows(shown, rows().constLast()));
        }
        CORVANE_VERIFY_EMPTY(CorvaneTest::layoutProblems(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));
    }

    void aFailedReadShowsTheErrorLine()
    {
        m_vault->setFirewall(true);
        open();
        QVERIFY(part("ErrorLine")->isVisible());
        QCOMPARE(part("ErrorLine")->property("text").toString(), m_vm->error());
        // Keeps the compare above from passing on two empty strings.
        QVERIFY(!m_vm->error().isEmpty());
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(
            CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("deleted-secrets-window-error")));
    }
};

CORVANE_DESKTOP_TEST_MAIN(DeletedSecretsWindowTest)
#include "DeletedSecretsWindowTest.moc"
