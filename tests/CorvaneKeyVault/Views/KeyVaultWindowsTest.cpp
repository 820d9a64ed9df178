/*
 * Drives the bench's window opener through each kind of secondary window and checks, from Qt and
 * from the X server, each window's place, owner, modality, taskbar entry and how long it holds its
 * view model. Every test gets a fresh bench from init, with vaults kv-dev and kv-test and a secret
 * "db" of two versions in kv-dev, and cleanup destroys that bench so leftover windows close before
 * the next test. openSide maps a kind string to a view model, an opener call and the object name
 * that Bench::openWindow then finds. The data-driven tests repeat their checks once per
 * side-window kind.
 */
#include "KeyVaultWindowBench.h"

#include <CorvaneKeyVault/ViewModels/CopyToVaultsViewModel.h>
#include <CorvaneKeyVault/ViewModels/DeletedSecretsViewModel.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <CorvaneKeyVault/ViewModels/RecentChangesViewModel.h>
#include <support/Wait.h>
#include <support/X11Windows.h>

#include <QClipboard>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>

#include <memory>

using namespace CorvaneKeyVault::ViewModels;
using Bench = CorvaneTest::KeyVaultWindowBench;

// The window opener: where each window goes, whom it belongs to, what it holds
// and when it lets go, read back from the X server where a window manager
// would read it.
class KeyVaultWindowsTest : public QObject
{
    Q_OBJECT

    std::optional<Bench> m_bench;
    // Points into the bench's hub, so it is set in init after the bench exists and cleared in
    // cleanup before the bench goes.
    Corvane::Fakes::FakeKeyVault *m_dev = nullptr;

    // Opens the kind of side window asked for and gives its object name and view model.
    std::pair<const char *, QSharedPointer<QObject>> openSide(const QString &kind)
    {
        auto &bench = *m_bench;
        const auto vault = bench.hub.info(*m_dev);
        if (kind == QLatin1String("history")) {
            // The history is for "db", the secret init gives two versions.
            auto vm = HistoryViewModel::create(vault, QStringLiteral("db"), bench.services, [] {});
            bench.windows->showHistory(vm);
            return {"HistoryWindow", vm};
        }
        if (kind == QLatin1String("deleted")) {
            auto vm = DeletedSecretsViewModel::create(vault, bench.services, [] {});
            bench.windows->showDeleted(vm);
            return {"DeletedSecretsWindow", vm};
        }
        // Any kind other than "history" or "deleted" falls through to here and opens a
        // recent-changes window.
        auto vm = RecentChangesViewModel::create(vault, bench.services);
        bench.windows->showChanges(vm);
        return {"RecentChangesWindow", vm};
    }

private Q_SLOTS:
    void init()
    {
        // Emplacing builds a new bench, so each test starts with only the main window shown and an
        // empty hub.
        m_bench.emplace();
        QVERIFY(m_bench->main);
        m_dev = &m_bench->hub.addVault(QStringLiteral("kv-dev"));
        m_bench->hub.addVault(QStringLiteral("kv-test"));
        const QDateTime day(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        // Two versions a minute apart; the history test later finds "second", the later one, in
        // its first row.
        m_dev->setSecret(QStringLiteral("db"), QStringLiteral("first"), {.created = day});
        m_dev->setSecret(QStringLiteral("db"), QStringLiteral("second"), {.created = day.addSecs(60)});
    }
    void cleanup()
    {
        m_dev = nullptr;
        // Resetting runs the bench's destructor, which closes and deletes any window still open
        // before its hub and vaults go, which is why m_dev is cleared first.
        m_bench.reset();
    }

    void sideWindowsBelongToTheMainWindowWithoutATaskbarEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QString>("title");
        // Each row holds the expected opening size, minimum size and title; the history title
        // names the secret, the other two name the vault.
        QTest::newRow("history") << "history" << QSize(1100, 600) << QSize(760, 360) << "History: db";
        QTest::newRow("deleted secrets")
            << "deleted" << QSize(820, 520) << QSize(560, 300) << "Deleted secrets: kv-dev";
        QTest::newRow("recent changes") << "changes" << QSize(1000, 600) << QSize(680, 320) << "Recent changes: kv-dev";
    }

    void sideWindowsBelongToTheMainWindowWithoutATaskbarEntry()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(QString, title);
        QQuickWindow *main = m_bench->main.get();
        // Holding vm for the whole test keeps the view model alive whatever the window does with
        // its own reference.
        const auto [name, vm] = openSide(kind);
        QPointer<QQuickWindow> window = Bench::openWindow(name);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QCOMPARE(window->title(), title);
        QCOMPARE(window->size(), size);
        QCOMPARE(window->minimumSize(), minimum);
        // Resizable: no maximum of its own.
        QVERIFY(window->maximumSize().width() > 4000);
        QCOMPARE(window->modality(), Qt::NonModal);
        QVERIFY(window->flags().testFlag(Qt::Dialog));
        QCOMPARE(window->transientParent(), main);
        // transientParent is Qt's own record; transientFor reads the owner the X server holds for
        // the window, which is what a window manager acts on, so both must name the main window.
        QCOMPARE(CorvaneTest::transientFor(window), main->winId());
        // On failure the message lists the window's _NET_WM_STATE atoms, showing which states were
        // set instead.
        QVERIFY2(CorvaneTest::skipsTaskbar(window), qPrintable(CorvaneTest::netWmState(window).join(u' ')));
        // Retried because the centring can land only after the window manager has placed the
        // window.
        QTRY_COMPARE(window->geometry().center(), main->geometry().center());
        // Not modal: the main window still takes clicks and keys.
        main->requestActivate();
        QTRY_VERIFY(main->isActive());

        // Made smaller by the user, it stays where it is.
        const QPoint placed = window->position();
        // Shrinking to the minimum checks that a resize does not recentre the window;
        // processEvents lets any pending move arrive before the position is compared.
        QVERIFY(CorvaneTest::resizeAndWait(window, minimum));
        QCoreApplication::processEvents();
        QCOMPARE(window->position(), placed);
    }

    void eachOpeningIsAWindowOfItsOwn()
    {
        openSide(QStringLiteral("history"));
        openSide(QStringLiteral("history"));
        // Two openings of the same secret's history give two windows rather than raising the
        // first.
        QTRY_COMPARE(Bench::countOpen("HistoryWindow"), 2);
    }

    void aWindowHoldsItsViewModelUntilItHasClosed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("history") << "history";
        QTest::newRow("deleted secrets") << "deleted";
        QTest::newRow("recent changes") << "changes";
    }

    void aWindowHoldsItsViewModelUntilItHasClosed()
    {
        QFETCH(QString, kind);
        auto [name, held] = openSide(kind);
        // The QPointer notices the view model's deletion; resetting held drops the test's shared
        // reference, leaving the window as the only holder.
        QPointer<QObject> vm = held.data();
        held.reset();
        QPointer<QQuickWindow> window = Bench::openWindow(name);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Pending deletions are flushed first, so a view model let go too early would already be
        // gone at the check below.
        Bench::runDeletions();
        QVERIFY2(vm, "the open window let go of its view model");

        window->close();
        QTRY_VERIFY(!window);
        // The view model goes only after its window does, matching the order runDeletions expects:
        // closed windows first, then what they held.
        QTRY_VERIFY(!vm);
    }

    void aViewModelStillHeldOutlivesItsWindow()
    {
        // The test keeps its own reference, so closing the window must not take the view model
        // with it.
        auto vm = DeletedSecretsViewModel::create(m_bench->hub.info(*m_dev), m_bench->services, [] {});
        m_bench->windows->showDeleted(vm);
        QPointer<QQuickWindow> window = Bench::openWindow("DeletedSecretsWindow");
        QVERIFY(window);
        window->close();
        QTRY_VERIFY(!window);
        Bench::runDeletions();
        // Its own work still runs to the end.
        CorvaneTest::wait(vm->loadAsync());
        QVERIFY(!vm->hasError());
    }

    void withoutAMainWindowASideWindowStandsAloneInTheTaskbar()
    {
        // Clearing owner makes the opener's callback hand back null at the next opening.
        m_bench->owner = nullptr;
        openSide(QStringLiteral("history"));
        QQuickWindow *window = Bench::openWindow("HistoryWindow");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->transientParent(), nullptr);
        QCOMPARE(CorvaneTest::transientFor(window), WId(0));
        QVERIFY(!CorvaneTest::netWmState(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        QCOMPARE(window->modality(), Qt::NonModal);
        // With no owner to centre on, the window centres on its screen's available area.
        QTRY_COMPARE(window->geometry().center(), window->screen()->availableGeometry().center());
    }

    void closingAHistoryWindowForgetsItsValues()
    {
        auto vm = HistoryViewModel::create(m_bench->hub.info(*m_dev), QStringLiteral("db"), m_bench->services, [] {});
        m_bench->windows->showHistory(vm);
        // Loading fills the versions before the rows are read.
        CorvaneTest::wait(vm->loadAsync());
        QPointer<QQuickWindow> window = Bench::openWindow("HistoryWindow");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto rows = vm->versions()->rowsAs<VersionRowViewModel>();
        QCOMPARE(rows.size(), 2);
        // Toggling the first row reveals its value, which is the later version.
        CorvaneTest::wait(rows[0]->toggleValueCommand()->executeAsync());
        QCOMPARE(rows[0]->value(), QStringLiteral("second"));

        // The value selected with the pointer is the X11 primary selection.
        QQuickItem *value = nullptr;
        // Retried because the ValueText part appears only once the toggled row has been laid out
        // again.
        QTRY_VERIFY((value = Bench::part(window->contentItem(), "ValueText")) && value->isVisible());
        // A double-click near the left edge at mid-height selects the word, and on X11 selecting
        // text sets the primary selection.
        QVERIFY(CorvaneTest::doubleClick(value, QPointF(4, value->height() / 2)));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("second"));

        window->close();
        QTRY_VERIFY(!window);
        // Closing the window hides the row, drops its value and empties the primary selection it
        // had set.
        QVERIFY(rows[0]->isHidden());
        QVERIFY(!rows[0]->hasValue());
        QVERIFY(QGuiApplication::clipboard()->text(QClipboard::Selection).isEmpty());
        // It no longer listens for hidden values, and a reopened history starts hidden.
        m_bench->services->hideValues();
        auto again =
            HistoryViewModel::create(m_bench->hub.info(*m_dev), QStringLiteral("db"), m_bench->services, [] {});
        m_bench->windows->showHistory(again);
        CorvaneTest::wait(again->loadAsync());
        for (const auto &row : again->versions()->rowsAs<VersionRowViewModel>())
            QVERIFY(row->isHidden());
    }

    void theCopyDialogIsAwaitedUntilItCloses()
    {
        QQuickWindow *main = m_bench->main.get();
        auto vm = CopyToVaultsViewModel::create(m_bench->hub.info(*m_dev), QStringLiteral("db"), m_bench->hub.infos(),
                                                m_bench->services);
        auto ended = std::make_shared<bool>(false);
        // noteEnd sets ended only once the opener's task has finished, and waiting holds that task
        // for the rest of the test.
        QCoro::Task<void> waiting = Bench::noteEnd(m_bench->windows->showCopyAsync(vm), ended);
        QPointer<QQuickWindow> window = Bench::openWindow("CopyToVaultsWindow");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QCOMPARE(window->title(), QStringLiteral("Copy to other vaults"));
        // Unlike the side windows, the copy dialog blocks input to the main window.
        QCOMPARE(window->modality(), Qt::WindowModal);
        QCOMPARE(window->transientParent(), main);
        QCOMPARE(CorvaneTest::transientFor(window), main->winId());
        QVERIFY(CorvaneTest::skipsTaskbar(window));
        QCOMPARE(window->width(), 680);
        // Fitted to its content, and not resizable.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QTRY_COMPARE(window->geometry().center(), main->geometry().center());
        // After events settle the await is still pending, since the dialog is merely open.
        CorvaneTest::settle();
        QVERIFY(!*ended);

        // Closing through the dialog's own button must end the await as well as remove the window.
        QVERIFY(CorvaneTest::clickItem(window, "CloseButton"));
        QTRY_VERIFY(*ended);
        QTRY_VERIFY(!window);
    }

    void theCopyDialogShowsNothingWithoutAMainWindow()
    {
        m_bench->owner = nullptr;
        auto vm = CopyToVaultsViewModel::create(m_bench->hub.info(*m_dev), QStringLiteral("db"), m_bench->hub.infos(),
                                                m_bench->services);
        // Counting top-level windows first shows that nothing is created when there is no owner.
        const int before = QGuiApplication::topLevelWindows().size();
        auto ended = std::make_shared<bool>(false);
        QCoro::Task<void> waiting = Bench::noteEnd(m_bench->windows->showCopyAsync(vm), ended);
        // Checked without waiting: with no owner, showCopyAsync has already finished by the time
        // noteEnd returns.
        QVERIFY(*ended);
        QCOMPARE(QGuiApplication::topLevelWindows().size(), before);
    }

    void theWaitForTheCopyDialogEndsWhenItDies()
    {
        auto vm = CopyToVaultsViewModel::create(m_bench->hub.info(*m_dev), QStringLiteral("db"), m_bench->hub.infos(),
                                                m_bench->services);
        auto ended = std::make_shared<bool>(false);
        QCoro::Task<void> waiting = Bench::noteEnd(m_bench->windows->showCopyAsync(vm), ended);
        QQuickWindow *window = Bench::openWindow("CopyToVaultsWindow");
        QVERIFY(window);
        // Deleting the window outright, rather than closing it, must still end the await.
        delete window;
        QTRY_VERIFY(*ended);
    }
};

CORVANE_DESKTOP_TEST_MAIN(KeyVaultWindowsTest)
#include "KeyVaultWindowsTest.moc"
