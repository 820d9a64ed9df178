/*
 * Tests the history window of one secret end to end over a fake vault, with clicks on named QML
 * parts. Each case gets a fresh bench with one vault and an audit-log sender bound to the bench's
 * hub. addVersions writes four versions an hour apart, and sendCallers posts audit rows for two of
 * them. open() builds the view model with a roll-back counter, shows it and waits until the rows
 * match the model's versions. Rows read newest first, so row 0 is the current version and row 2
 * the second oldest. cleanup releases the view model, closes the windows and drops the audit
 * sender before the bench it was built on, then resets the theme.
 */
#include "KeyVaultWindowBench.h"
#include "MessagePlace.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <support/Accessibility.h>
#include <support/AuditLogs.h>
#include <support/DeclaredSize.h>
#include <support/Screenshots.h>
#include <support/Wait.h>

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>

using namespace CorvaneKeyVault::ViewModels;
using CorvaneTest::AuditLogs;
using Bench = CorvaneTest::KeyVaultWindowBench;
using json = nlohmann::ordered_json;

namespace {

const QString secret = QStringLiteral("db-password");
// Version times are offsets in seconds from this: 0, 3600, 7200 and 10800.
const QDateTime base(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

} // namespace

// The history window of one secret, driven with real clicks over the test cloud.
class HistoryWindowTest : public QObject
{
    Q_OBJECT

    std::optional<Bench> m_bench;
    // Built over the bench's hub in init, and reset before the bench in cleanup.
    std::optional<AuditLogs> m_audit;
    Corvane::Fakes::FakeKeyVault *m_vault = nullptr;
    // Bumped by the view model's callback after each roll back that was carried out; a declined
    // one leaves it alone.
    int m_rollBacks = 0;
    QSharedPointer<HistoryViewModel> m_vm;
    QPointer<QQuickWindow> m_window;

    // Four versions: the current one, a disabled one, and two older ones, the
    // oldest holding the current value again.
    void addVersions()
    {
        // Oldest version, at base; its value is repeated by the newest, so both get the same
        // letter.
        m_vault->setSecret(secret, QStringLiteral("Server=sql;Password=one"), {.created = base});
        m_vault->setSecret(secret, QStringLiteral("Server=sql;Password=two"), {.created = base.addSecs(3600)});
        // Disabled, so its row shows "off" in place of a letter, has no roll-back button and
        // cannot show its value.
        m_vault->setSecret(secret, QStringLiteral("gone"), {.enabled = false, .created = base.addSecs(7200)});
        // Newest and current; the rows read newest first: one, disabled, two, one, giving the
        // letters A, off, B, A.
        m_vault->setSecret(secret, QStringLiteral("Server=sql;Password=one"), {.created = base.addSecs(10800)});
    }

    // Who made the newest version and the second oldest, for when "Show who" asks.
    void sendCallers()
    {
        // Rows at +10810 and +3610 fall ten seconds after the versions at +10800 and +3600, and
        // the tests expect their callers on row 0 and row 2.
        m_audit->send(m_bench->hub.info(*m_vault),
                      json::array({AuditLogs::row(base.addSecs(10810), "ana.lopez@contoso.com", "SecretSet", secret),
                                   AuditLogs::row(base.addSecs(3610), "deploy-pipeline-westeurope-prod@contoso.com",
                                                  "SecretSet", secret)}));
    }

    // Opened as the editor opens it: shown, then loaded.
    void open(bool waitForLoad = true)
    {
        // The callback captures this, so m_vm is released first in cleanup.
        m_vm = HistoryViewModel::create(m_bench->hub.info(*m_vault), secret, m_bench->services,
                                        [this] { ++m_rollBacks; });
        m_bench->windows->showHistory(m_vm);
        // The assignment sits inside QVERIFY, so a missing HistoryWindow fails the case.
        QVERIFY((m_window = Bench::exposedWindow("HistoryWindow")));
        if (!waitForLoad)
            return;
        CorvaneTest::wait(m_vm->loadAsync());
        // Checks run only once the shown rows match the model's count.
        QVERIFY(Bench::showsRows(m_window, "VersionRow", m_vm->versions()->count()));
    }

    QList<QQuickItem *> rows() const { return Bench::rows(m_window, "VersionRow"); }
    QQuickItem *part(const char *name) const { return Bench::part(m_window->contentItem(), name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        m_bench.emplace();
        QVERIFY(m_bench->main);
        m_vault = &m_bench->hub.addVault(QStringLiteral("kv-prod-westeurope"));
        // Bound to the hub, so audit rows are sent for the vaults the bench knows.
        m_audit.emplace(m_bench->hub);
        m_rollBacks = 0;
    }
    void cleanup()
    {
        m_vm.reset();
        m_bench->closeAll();
        // The audit sender is dropped before the bench whose hub it was built on.
        m_audit.reset();
        m_vault = nullptr;
        m_bench.reset();
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(
            Corvane::Desktop::Themes::Theme::Variant::Default);
    }

    void showsEachVersionWithItsLetterAndItsButtons()
    {
        addVersions();
        open();

        QCOMPARE(Bench::textOf(m_window->contentItem(), "HeadingText"), secret);
        QCOMPARE(Bench::textOf(m_window->contentItem(), "VaultText"), QStringLiteral("kv-prod-westeurope"));
        const auto shown = rows();
        QCOMPARE(shown.size(), 4);
        // A screen reader meets a dialog named by its title, which leaves its owner usable.
        QVERIFY(CorvaneTest::accessibilityIsActive());
        // Queries need accessibility to be active, which the line above checks.
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(m_window.data());
        QVERIFY(dialog);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("History: ") + secret);
        // Not modal, so the window that owns it stays usable.
        QVERIFY(!dialog->state().modal);
        // The model's rows come in the same order as the shown ones, so index i on either side is
        // the same version.
        const auto versions = m_vm->versions()->rowsAs<VersionRowViewModel>();
        QStringList letters, tags, rollBacks;
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(Bench::textOf(shown[i], "VersionText"), versions[i]->version());
            letters << Bench::textOf(shown[i], "LetterText");
            tags << (Bench::shows(shown[i], "CurrentTag") ? "current" : "");
            rollBacks << (Bench::shows(shown[i], "RollBackButton") ? "Roll back" : "");
            // A hidden value shows only its letter.
            QVERIFY(!Bench::shows(shown[i], "ValueText"));
            QCOMPARE(Bench::textOf(shown[i], "EyeButton"), QStringLiteral("Show"));
        }
        // Same value, same letter: the newest and the oldest both hold "Password=one".
        QCOMPARE(letters, (QStringList{"A", "off", "B", "A"}));
        QCOMPARE(tags, (QStringList{"current", "", "", ""}));
        // Not on the current version, nor on a disabled one.
        QCOMPARE(rollBacks, (QStringList{"", "", "Roll back", "Roll back"}));
        QVERIFY(!part("NoteLine")->isVisible());
        QVERIFY(!part("ErrorLine")->isVisible());
        QVERIFY(!part("StatusLine")->isVisible());

        // The captions stand over their columns.
        auto *header = part("ColumnHeader");
        QVERIFY(header);
        // The first caption must start where the version column does.
        QCOMPARE(header->childItems().first()->mapToScene({0, 0}).x(),
                 Bench::part(shown[0], "VersionText")->mapToScene({0, 0}).x());
    }

    // At the window's first size the value column has room for a connection
    // string on one line, with the callers shown or not; to make that room a
    // version id is cut in the middle and shows whole in its tool tip. The
    // captions stay over their columns.
    void aShownValueKeepsToOneLine_data()
    {
        QTest::addColumn<bool>("who");
        QTest::newRow("without who") << false;
        QTest::newRow("with who") << true;
    }

    void aShownValueKeepsToOneLine()
    {
        QFETCH(bool, who);
        addVersions();
        sendCallers();
        open();
        // The window's first size, which the one-line claim depends on.
        QCOMPARE(m_window->width(), 1100);
        if (who) {
            // Switching "Show who" on reloads; the who text is checked only after that reload
            // ends.
            QVERIFY(Bench::click(part("ShowWhoSwitch")));
            QTRY_VERIFY(!m_vm->isLoading());
            QTRY_COMPARE(Bench::textOf(rows().at(0), "WhoText"), QStringLiteral("ana.lopez@contoso.com"));
        }
        // Row 2 holds "Password=two", a full connection string.
        QQuickItem *second = rows().at(2);
        QVERIFY(Bench::click(Bench::part(second, "EyeButton")));
        QTRY_VERIFY(Bench::shows(second, "ValueText"));
        // Lets layout finish before widths are measured.
        CorvaneTest::settle(m_window);
        QQuickItem *value = Bench::part(second, "ValueText");
        QCOMPARE(value->property("text").toString(), QStringLiteral("Server=sql;Password=two"));
        QCOMPARE(value->property("lineCount").toInt(), 1);
        // One line is not enough by itself; the text must also fit the item's width.
        QVERIFY(value->property("contentWidth").toReal() <= value->width());

        auto *header = part("ColumnHeader");
        // Finds the caption by its text; -1 when none matches, which then fails the compare.
        const auto captionX = [header](const QString &caption) {
            for (QQuickItem *item : header->childItems())
                if (item->property("text").toString() == caption)
                    return item->mapToScene({0, 0}).x();
            return -1.0;
        };
        for (QQuickItem *caption : header->childItems())
            QVERIFY2(!caption->property("truncated").toBool(), qPrintable(caption->property("text").toString()));
        // The value column starts at the letter, so the VALUE caption lines up with LetterText.
        QCOMPARE(captionX(QStringLiteral("VALUE")), Bench::part(second, "LetterText")->mapToScene({0, 0}).x());
        QCOMPARE(captionX(QStringLiteral("WHO")), Bench::part(second, "WhoText")->mapToScene({0, 0}).x());

        // The buttons keep to the row's cells, clear of the list's scroll bar
        // over the row's right padding.
        QQuickItem *rollBack = Bench::part(second, "RollBackButton");
        // The button's right edge must stay inside the row minus its right padding, where the
        // scroll bar lies.
        QVERIFY(rollBack->mapToScene({rollBack->width(), 0}).x()
                <= second->mapToScene({second->width(), 0}).x() - second->property("rightPadding").toReal());

        QQuickItem *version = Bench::part(second, "VersionText");
        // The id comes from the model, so the compare does not depend on how the fake vault names
        // versions.
        const QString id = m_vm->versions()->rowsAs<VersionRowViewModel>().at(2)->version();
        QCOMPARE(version->property("text").toString(), id);
        // Only with callers shown does the id need cutting to leave room for the value.
        QCOMPARE(version->property("truncated").toBool(), who);
        if (who)
            QCOMPARE(CorvaneTest::hoverToolTip(m_window, version), id);
    }

    // Whatever size a window manager hands it, the window declares a smallest
    // size that holds its content, callers and a value shown: there the version
    // ids and the callers give way to the values.
    void theDeclaredSizeHoldsTheContent_data()
    {
        // One row per theme, light and dark.
        CorvaneTest::addThemeRows();
    }

    void theDeclaredSizeHoldsTheContent()
    {
        QFETCH(bool, dark);
        CorvaneTest::useTheme(dark);
        addVersions();
        sendCallers();
        open();
        // Callers shown and a value open, so the declared size must hold both at once.
        QVERIFY(Bench::click(part("ShowWhoSwitch")));
        QTRY_VERIFY(!m_vm->isLoading());
        QTRY_COMPARE(Bench::textOf(rows().at(0), "WhoText"), QStringLiteral("ana.lopez@contoso.com"));
        QVERIFY(Bench::click(Bench::part(rows().at(2), "EyeButton")));
        QTRY_VERIFY(Bench::shows(rows().at(2), "ValueText"));
        // Returns the problems found when the window is cut to its declared smallest size; an
        // empty list passes.
        CORVANE_VERIFY_EMPTY(CorvaneTest::cutAtDeclaredSize(m_window));
        if (!dark) {
            QVERIFY(CorvaneTest::pointerAway(m_window));
            CORVANE_VERIFY_EMPTY(
                CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("history-window-smallest")));
        }
    }

    void showAndHideAValueWithItsButton()
    {
        addVersions();
        open();
        // Row 2, the "Password=two" version.
        QQuickItem *second = rows().at(2);

        QVERIFY(Bench::click(Bench::part(second, "EyeButton")));
        QTRY_VERIFY(Bench::shows(second, "ValueText"));
        QCOMPARE(Bench::textOf(second, "ValueText"), QStringLiteral("Server=sql;Password=two"));
        QCOMPARE(Bench::textOf(second, "EyeButton"), QStringLiteral("Hide"));
        // Only in that row.
        QVERIFY(!Bench::shows(rows().at(0), "ValueText"));

        // The same button hides the value again.
        QVERIFY(Bench::click(Bench::part(second, "EyeButton")));
        QTRY_VERIFY(!Bench::shows(second, "ValueText"));
        QCOMPARE(Bench::textOf(second, "EyeButton"), QStringLiteral("Show"));

        // A disabled version's value cannot be read: the row says so instead.
        QQuickItem *disabled = rows().at(1);
        // Row 1 is the disabled version.
        QVERIFY(Bench::click(Bench::part(disabled, "EyeButton")));
        QTRY_VERIFY(Bench::shows(disabled, "UnavailableText"));
        QCOMPARE(Bench::textOf(disabled, "UnavailableText"), QStringLiteral("Disabled"));
        QVERIFY(!Bench::shows(disabled, "ValueText"));
    }

    void rollBackAsksThenWritesTheOldValueAgain()
    {
        addVersions();
        open();
        auto &dialogs = *m_bench->hub.dialogs;

        // Rolls back to row 2, "Password=two".
        QVERIFY(Bench::click(Bench::part(rows().at(2), "RollBackButton")));
        QTRY_COMPARE(m_rollBacks, 1);
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(dialogs.lastQuestion().startsWith(QStringLiteral("Roll back db-password in kv-prod-westeurope")));
        // A roll back writes the old value as a new version, so the latest value becomes
        // "Password=two".
        QCOMPARE(m_vault->latestValue(secret), QStringLiteral("Server=sql;Password=two"));
        // The reload shows the new version on top, and the status line says what happened.
        QTRY_COMPARE(rows().size(), 5);
        // The status line is visible after the reload.
        QVERIFY(part("StatusLine")->isVisible());
        QVERIFY(part("StatusLine")->property("text").toString().startsWith(QStringLiteral("Rolled back db-password")));

        // A no writes nothing.
        dialogs.answer = false;
        // After the reload there are five rows, so index 3 is now the "Password=two" version
        // again.
        QVERIFY(Bench::click(Bench::part(rows().at(3), "RollBackButton")));
        QTRY_COMPARE(dialogs.asked.size(), 2);
        // A short pause gives a write that should not happen time to land before the count is
        // checked.
        QTest::qWait(50);
        // Still five versions: the declined roll back wrote nothing.
        QCOMPARE(m_vault->versions(secret).size(), 5);
        QCOMPARE(m_rollBacks, 1);
    }

    void showWhoReloadsWithTheAuditLogs()
    {
        addVersions();
        // The same audit rows as sendCallers.
        m_audit->send(m_bench->hub.info(*m_vault),
                      json::array({AuditLogs::row(base.addSecs(10810), "ana.lopez@contoso.com", "SecretSet", secret),
                                   AuditLogs::row(base.addSecs(3610), "deploy-pipeline-westeurope-prod@contoso.com",
                                                  "SecretSet", secret)}));
        open();
        // Callers are not shown before the switch is turned on.
        QCOMPARE(Bench::textOf(rows().at(0), "WhoText"), QString());

        auto *showWho = part("ShowWhoSwitch");
        QVERIFY(Bench::click(showWho));
        // The switch sets the flag at once; the reload that reads the audit logs follows.
        QVERIFY(m_vm->showWho());
        QTRY_VERIFY(!m_vm->isLoading());
        QCOMPARE(showWho->property("checked").toBool(), true);
        QTRY_COMPARE(Bench::textOf(rows().at(0), "WhoText"), QStringLiteral("ana.lopez@contoso.com"));
        // A caller too long for its column is cut, and whole in its tool tip.
        QQuickItem *longWho = Bench::part(rows().at(2), "WhoText");
        QCOMPARE(longWho->property("text").toString(), QStringLiteral("deploy-pipeline-westeurope-prod@contoso.com"));
        // This caller is too long for its column, so it is cut.
        QVERIFY(longWho->property("truncated").toBool());

        // Opens a readable and a disabled value so the screenshot shows both states.
        QVERIFY(Bench::click(Bench::part(rows().at(2), "EyeButton")));
        QVERIFY(Bench::click(Bench::part(rows().at(1), "EyeButton")));
        QTRY_VERIFY(Bench::shows(rows().at(2), "ValueText"));
        QTRY_VERIFY(Bench::shows(rows().at(1), "UnavailableText"));
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("history-window")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));
    }

    void whoThatCannotBeKnownShowsTheNote()
    {
        addVersions();
        // No audit rows are sent here, so the callers cannot be found and the view model's note
        // stands in.
        open();
        QVERIFY(Bench::click(part("ShowWhoSwitch")));
        QTRY_VERIFY(!m_vm->isLoading());
        QTRY_VERIFY(part("NoteLine")->isVisible());
        QCOMPARE(part("NoteLine")->property("text").toString(), m_vm->note());
        // Keeps the compare above from passing on two empty strings.
        QVERIFY(!m_vm->note().isEmpty());
        // Under the versions it is about.
        CorvaneTest::layOut(m_window);
        CORVANE_VERIFY_EMPTY(CorvaneTest::notUnderTheRows(part("NoteLine"), rows().constLast()));
    }

    void refreshReadsTheVersionsAgain()
    {
        addVersions();
        open();
        // A fifth version, written after the load, so only the refresh can show it.
        m_vault->setSecret(secret, QStringLiteral("five"));
        QVERIFY(Bench::click(part("RefreshButton")));
        QTRY_COMPARE(rows().size(), 5);
    }

    void whileReadingOnlyTheBusyNoteShows()
    {
        addVersions();
        CorvaneTest::Gate gate;
        // The gate holds the hub's service calls, freezing the load midway.
        m_bench->hub.gates.append(&gate);
        // Opened without waiting; the spawned load then blocks at the gate while the test checks
        // the busy state.
        open(false);
        Corvane::Core::Async::spawn(m_vm->loadAsync(), QStringLiteral("test load"));
        QTRY_COMPARE(gate.waiting(), 1);

        auto *area = part("ListArea");
        auto *list = area->property("view").value<QQuickItem *>();
        QVERIFY(!list->isVisible());
        QVERIFY(Bench::part(area, "Note")->isVisible());
        QCOMPARE(Bench::part(area, "Note")->property("text").toString(),
                 QStringLiteral("Reading the versions..."));
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("history-window-busy")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));

        // Releases the load; the four versions must then show.
        gate.open();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(rows().size(), 4);
    }

    // The error says why there are no versions where they would be, not at the
    // foot of an empty list.
    void aFailedReadShowsTheErrorLine()
    {
        addVersions();
        // The versions exist, but the firewall makes the window's read fail, so no rows show.
        m_vault->setFirewall(true);
        open();
        QVERIFY(part("ErrorLine")->isVisible());
        QCOMPARE(part("ErrorLine")->property("text").toString(), m_vm->error());
        QVERIFY(rows().isEmpty());
        CorvaneTest::layOut(m_window);
        // With no rows, the error must take the list area's place rather than sit below an empty
        // list.
        CORVANE_VERIFY_EMPTY(CorvaneTest::notInPlaceOf(part("ErrorLine"), part("ListArea")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::layoutProblems(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));
        QVERIFY(CorvaneTest::pointerAway(m_window));
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), QStringLiteral("history-window-error")));
    }
};

CORVANE_DESKTOP_TEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
