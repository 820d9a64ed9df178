/*
 * Qt Test cases that drive the copy-to-vaults dialog with real clicks and keys, then check its
 * rows, results, layout and scrolling. Before each case, init builds a fresh bench whose source
 * vault kv-dev holds the secret. The case adds target vaults and calls open(), which creates the
 * view model, starts its load, shows the dialog through the bench's window service and finds the
 * exposed window. Cases then act through Bench helpers and check the view model, the vaults and
 * the questions recorded by hub.dialogs. Cleanup closes every window and waits for the dialog task
 * to end. Only then does it release the task, view model and bench, and reset the shared theme.
 */
#include "KeyVaultWindowBench.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/ViewModels/CopyToVaultsViewModel.h>
#include <support/Accessibility.h>
#include <support/DeclaredSize.h>
#include <support/Screenshots.h>
#include <support/ScrollBars.h>
#include <support/Wait.h>

#include <QPointer>
#include <QQuickItem>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Fakes::FakeKeyVault;
using Bench = CorvaneTest::KeyVaultWindowBench;

namespace {

// The secret every case copies; the heading check expects it as "Copy db-password from kv-dev".
const QString Name = QStringLiteral("db-password");

} // namespace

// The copy dialog, driven with real clicks and keys over the test cloud, with
// the recording dialog service answering its question.
class CopyToVaultsWindowTest : public QObject
{
    Q_OBJECT

    std::optional<Bench> m_bench;
    // Points into the bench's hub, so it is valid only while m_bench lives; cleanup clears it
    // before resetting the bench.
    FakeKeyVault *m_source = nullptr;
    QSharedPointer<CopyToVaultsViewModel> m_vm;
    QPointer<QQuickWindow> m_window;
    // Set to true by Bench::noteEnd when the dialog task ends; it stays null until open() runs, so
    // cleanup waits only when a dialog was shown.
    std::shared_ptr<bool> m_closed;
    std::optional<QCoro::Task<void>> m_dialog;

    // Opened as the vault editor opens it: the load started, then the dialog awaited.
    void open(bool waitForLoad = true)
    {
        m_vm = CopyToVaultsViewModel::create(m_bench->hub.info(*m_source), Name, m_bench->hub.infos(),
                                             m_bench->services);
        // The load is spawned rather than awaited, so the dialog opens while the view model may
        // still be busy; waitForLoad decides whether open() waits for that to finish.
        Corvane::Core::Async::spawn(m_vm->loadAsync(), QStringLiteral("test load"));
        m_closed = std::make_shared<bool>(false);
        // Bench::noteEnd wraps the dialog task so that m_closed turns true when it ends, whichever
        // way the dialog closes.
        m_dialog.emplace(Bench::noteEnd(m_bench->windows->showCopyAsync(m_vm), m_closed));
        // On failure QVERIFY returns from open() at once, so later calls never dereference a null
        // window.
        QVERIFY((m_window = Bench::exposedWindow("CopyToVaultsWindow")));
        // The list lays its rows out on its next polish.
        QTRY_VERIFY(!rows().isEmpty());
        if (waitForLoad)
            QTRY_VERIFY(!m_vm->isBusy());
    }

    // Routes PUT /secrets/{name} on this one vault to a 403 AccessDenied error, so copies to it
    // fail; the long message is what the wrapping check in the first case reads.
    void refuseWrites(const FakeKeyVault &vault)
    {
        m_bench->hub.azure.cloud.route(
            "PUT", QStringLiteral("/secrets/{name}"),
            [](const auto &) {
                return FakeKeyVault::error(403, QStringLiteral("Forbidden"),
                                           QStringLiteral("The user, group or application does not have secrets set "
                                                          "permission on key vault 'kv-refusing'."),
                                           QStringLiteral("AccessDenied"));
            },
            vault.name());
    }

    // The dialog has taken the height of its content and laid it out: the
    // buttons sit in its lower right corner, 20 in from both edges.
    void waitUntilFitted()
    {
        // The window's fittedHeight property is compared against its real height, polling until
        // the window has resized to it.
        QTRY_COMPARE(m_window->height(), m_window->property("fittedHeight").toInt());
        QQuickItem *close = part("CloseButton");
        // The close button's bottom-right corner is mapped to scene coordinates, which equal
        // window coordinates here.
        QTRY_COMPARE(close->mapToScene({close->width(), close->height()}),
                     QPointF(m_window->width() - 20, m_window->height() - 20));
    }

    QList<QQuickItem *> rows() const { return Bench::rows(m_window, "TargetRow"); }
    QQuickItem *part(const char *name) const { return Bench::part(m_window->contentItem(), name); }
    // Finds a row by the vault name shown in its TargetBox, returning nullptr when none matches,
    // e.g. a row the list has not created yet.
    QQuickItem *row(const QString &vault) const
    {
        for (QQuickItem *row : rows())
            if (Bench::textOf(row, "TargetBox") == vault)
                return row;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        m_bench.emplace();
        QVERIFY(m_bench->main);
        // Every case starts from kv-dev holding "the value", so copied targets are checked against
        // that text.
        m_source = &m_bench->hub.addVault(QStringLiteral("kv-dev"));
        m_source->setSecret(Name, QStringLiteral("the value"));
    }
    void cleanup()
    {
        // The task, view model and bench are released only after the task has ended, which is why
        // m_closed is awaited first.
        m_bench->closeAll();
        if (m_closed)
            QTRY_VERIFY(*m_closed);
        m_dialog.reset();
        m_vm.reset();
        m_window.clear();
        m_source = nullptr;
        m_bench.reset();
        // The theme is a singleton that outlives the bench, and theDeclaredSizeHoldsTheContent
        // changes it, so it is put back after each case.
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(
            Corvane::Desktop::Themes::Theme::Variant::Default);
    }

    void tickedVaultsGetTheValueAfterAYes()
    {
        // Four targets, each starting differently: the same value, an older value, no secret, and
        // writes refused; their state letters are compared as shown below.
        m_bench->hub.addVault(QStringLiteral("kv-test")).setSecret(Name, QStringLiteral("the value"));
        auto &staging = m_bench->hub.addVault(QStringLiteral("kv-staging"));
        staging.setSecret(Name, QStringLiteral("an older value"));
        auto &prod = m_bench->hub.addVault(QStringLiteral("kv-prod-westeurope"));
        refuseWrites(m_bench->hub.addVault(QStringLiteral("kv-refusing")));
        open();

        QCOMPARE(Bench::textOf(m_window->contentItem(), "HeadingText"), QStringLiteral("Copy db-password from kv-dev"));
        QCOMPARE(Bench::textOf(m_window->contentItem(), "SourceStateText"), QStringLiteral("A"));
        QStringList states;
        for (QQuickItem *row : rows())
            states << Bench::textOf(row, "TargetBox") + QLatin1Char(' ')
                          + Bench::textOf(row, "StateText");
        QCOMPARE(states, (QStringList{"kv-test A", "kv-staging B", "kv-prod-westeurope -", "kv-refusing -"}));
        QVERIFY(!part("BusyNote")->isVisible());

        // kv-test stays unticked, so its ResultText must stay empty after the copy.
        QVERIFY(Bench::click(Bench::part(row(QStringLiteral("kv-staging")), "TargetBox")));
        QVERIFY(Bench::click(
            Bench::part(row(QStringLiteral("kv-prod-westeurope")), "TargetBox")));
        QVERIFY(Bench::click(Bench::part(row(QStringLiteral("kv-refusing")), "TargetBox")));
        QStringList ticked;
        for (const auto &target : m_vm->targets()->rowsAs<CopyTargetViewModel>())
            if (target->isChecked())
                ticked << target->name();
        QCOMPARE(ticked, (QStringList{"kv-staging", "kv-prod-westeurope", "kv-refusing"}));

        QVERIFY(Bench::click(part("CopyButton")));
        QTRY_VERIFY(part("StatusLine")->isVisible());
        QTRY_VERIFY(!m_vm->isBusy());
        // Exactly one question is put to the recording dialog service for the whole copy, not one
        // per target.
        QCOMPARE(m_bench->hub.dialogs->asked.size(), 1);
        QCOMPARE(staging.latestValue(Name), QStringLiteral("the value"));
        QCOMPARE(prod.latestValue(Name), QStringLiteral("the value"));
        QCOMPARE(Bench::textOf(row(QStringLiteral("kv-staging")), "ResultText"), QStringLiteral("copied"));
        QCOMPARE(Bench::textOf(row(QStringLiteral("kv-test")), "ResultText"), QString());
        // The letters are read again after the copy.
        QCOMPARE(Bench::textOf(row(QStringLiteral("kv-prod-westeurope")), "StateText"), QStringLiteral("A"));
        // A long reason wraps within its column.
        QQuickItem *failed = Bench::part(row(QStringLiteral("kv-refusing")), "ResultText");
        QVERIFY(failed->property("text").toString().startsWith(QStringLiteral("failed: ")));
        // The failure text is held to its 200 column width and wraps onto several lines without
        // being cut short.
        QCOMPARE(failed->width(), 200.0);
        QVERIFY(failed->property("lineCount").toInt() > 1);
        QCOMPARE(failed->property("truncated").toBool(), false);

        waitUntilFitted();
        // The pointer is moved off the window first so that no hover state shows up in the
        // screenshots.
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("copy-dialog")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));

        QVERIFY(Bench::click(part("CloseButton")));
        QTRY_VERIFY(*m_closed);
    }

    void escapeClosesTheDialog()
    {
        m_bench->hub.addVault(QStringLiteral("kv-test"));
        open();
        QVERIFY(CorvaneTest::waitForFocus(m_window));
        QVERIFY(Bench::click(Bench::part(rows().at(0), "TargetBox")));
        // Escape closes the dialog even with a row ticked, and no question is asked.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(*m_closed);
        QTRY_VERIFY(!m_window);
        QVERIFY(m_bench->hub.dialogs->asked.isEmpty());
    }

    void closingWhileACopyRunsLetsTheCopyFinish()
    {
        auto &test = m_bench->hub.addVault(QStringLiteral("kv-test"));
        // The load, then the copy: each vault service made takes the next gate.
        CorvaneTest::Gate load(true);
        CorvaneTest::Gate copy;
        m_bench->hub.gates = {&load, &copy};
        open();
        QVERIFY(Bench::click(Bench::part(rows().at(0), "TargetBox")));
        QVERIFY(Bench::click(part("CopyButton")));
        // One waiter on the copy gate means the copy has reached the vault call and is now held
        // there.
        QTRY_COMPARE(copy.waiting(), 1);

        QVERIFY(part("BusyNote")->isVisible());
        QVERIFY(!part("CopyButton")->isEnabled());
        QVERIFY(part("CloseButton")->isEnabled());
        waitUntilFitted();
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("copy-dialog-busy")));

        QVERIFY(Bench::click(part("CloseButton")));
        QTRY_VERIFY(*m_closed);
        QTRY_VERIFY(!m_window);
        // The gate opens only after the window is gone; m_vm still holds the view model, so the
        // copy can finish and record its result.
        copy.open();
        QTRY_VERIFY(!m_vm->isBusy());
        QCOMPARE(test.latestValue(Name), QStringLiteral("the value"));
        QCOMPARE(m_vm->targets()->rowAt<CopyTargetViewModel>(0)->result(), QStringLiteral("copied"));
    }

    void manyVaultsScrollWithinTheDialog()
    {
        // arg(i, 2, 10, '0') pads to two digits: kv-team-01 … kv-team-24, which keeps the rows in
        // name order.
        for (int i = 1; i <= 24; ++i)
            m_bench->hub.addVault(QStringLiteral("kv-team-%1").arg(i, 2, 10, QLatin1Char('0')));
        open();
        waitUntilFitted();
        // With 24 vaults the list stops at its 440 cap and the window stays within 760.
        QCOMPARE(part("ListArea")->height(), 440.0);
        QVERIFY(m_window->height() <= 760);
        QQuickItem *close = part("CloseButton");
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("copy-dialog-many")));

        QVERIFY(Bench::click(close));
        QTRY_VERIFY(*m_closed);
    }

    // A list taller than its 440 shows its scroll bar without the pointer on
    // it, and dragging the bar down brings the last vault into view whole.
    void aListThatScrollsShowsItsScrollBar()
    {
        for (int i = 1; i <= 24; ++i)
            m_bench->hub.addVault(QStringLiteral("kv-team-%1").arg(i, 2, 10, QLatin1Char('0')));
        open();
        waitUntilFitted();
        QVERIFY(CorvaneTest::pointerAway(m_window));
        // ListArea exposes its inner view through the "view" property; the scroll bar and
        // contentHeight are read from that view.
        auto *list = part("ListArea")->property("view").value<QQuickItem *>();
        QQuickItem *bar = CorvaneTest::scrollBar(list, Qt::Vertical);
        QTRY_VERIFY(CorvaneTest::scrollBarShows(bar));
        // Beside the rows' cells, over their padding.
        QQuickItem *result = Bench::part(rows().at(0), "ResultText");
        // The bar's left edge lies at or to the right of the first row's ResultText right edge, so
        // it covers only padding.
        QVERIFY(bar->mapToScene({0, 0}).x() >= result->mapToScene({result->width(), 0}).x());

        CorvaneTest::dragToEnd(bar);
        // The list's own rectangle does not move when its content scrolls, so taking it after the
        // drag still marks the visible area.
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        // Rows may be created only as they scroll into view, so the case waits for kv-team-24 to
        // exist before measuring it.
        QTRY_VERIFY(row(QStringLiteral("kv-team-24")));
        QQuickItem *last = row(QStringLiteral("kv-team-24"));
        QTRY_VERIFY(shown.contains(last->mapRectToScene(QRectF(0, 0, last->width(), last->height()))));
    }

    // Whatever size a window manager hands it, the dialog declares the size its
    // content needs, with many vaults and with a few.
    void theDeclaredSizeHoldsTheContent_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("vaults");
        for (const bool dark : {false, true}) {
            // Four rows: light and dark, each with 24 vaults and with 2 vaults.
            QTest::addRow("%s, 24 vaults", dark ? "dark" : "light") << dark << 24;
            QTest::addRow("%s, 2 vaults", dark ? "dark" : "light") << dark << 2;
        }
    }

    void theDeclaredSizeHoldsTheContent()
    {
        QFETCH(bool, dark);
        QFETCH(int, vaults);
        CorvaneTest::useTheme(dark);
        for (int i = 1; i <= vaults; ++i)
            m_bench->hub.addVault(QStringLiteral("kv-team-%1").arg(i, 2, 10, QLatin1Char('0')));
        open();
        waitUntilFitted();
        // cutAtDeclaredSize reports problems as a list; an empty list means the content fits the
        // declared size.
        CORVANE_VERIFY_EMPTY(CorvaneTest::cutAtDeclaredSize(m_window));
        // Below the 760 cap the list is as tall as its rows, up to 440.
        auto *list = part("ListArea")->property("view").value<QQuickItem *>();
        // At the 760 cap the list can be held below its 440 limit, so the height rule is checked
        // only below the cap.
        if (m_window->height() < 760)
            QCOMPARE(part("ListArea")->height(), qMin(list->property("contentHeight").toReal(), 440.0));
    }

    void aFewVaultsMakeAShortDialog()
    {
        // The list is as tall as its rows, and the dialog fits its content.
        m_bench->hub.addVault(QStringLiteral("kv-test"));
        open();
        waitUntilFitted();
        // With one vault the list is exactly one row tall, and the whole dialog stays under 440.
        QCOMPARE(part("ListArea")->height(), rows().at(0)->height());
        QVERIFY(m_window->height() < 440);
        // Nothing more to see: no scroll bar.
        auto *list = part("ListArea")->property("view").value<QQuickItem *>();
        QVERIFY(!CorvaneTest::scrollBarShows(CorvaneTest::scrollBar(list, Qt::Vertical)));
    }
};

// The moc output is included here because the Q_OBJECT class is declared in this .cpp file.
CORVANE_DESKTOP_TEST_MAIN(CopyToVaultsWindowTest)
#include "CopyToVaultsWindowTest.moc"
