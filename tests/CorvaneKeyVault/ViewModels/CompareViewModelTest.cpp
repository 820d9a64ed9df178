/*
 * Tests CompareViewModel against a KeyVaultTestHub of fake vaults. Each test builds a tab whose
 * vault choices come from the hub, ticks vaults, runs a comparison and checks the columns, rows,
 * summary, busy flag and error. Later tests tick rows to choose a source column and run a sync,
 * which asks through the hub's dialogs, copies the values and then reads the comparison again. The
 * hub's vaultServicesMade counter shows whether a run reached the vaults, and gates hold a run
 * open so that overlapping starts can be tested.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <CorvaneKeyVault/ViewModels/CompareViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <support/Files.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>
#include <support/VaultTicks.h>

#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Fakes::FakeKeyVault;

namespace {

// "name: A B" per row on show, with " (expected to differ)" where the rules say so.
QStringList shownRows(const CompareViewModel &compare)
{
    QStringList rows;
    // Only the rows the list model now holds are walked, so rows hidden by the filter, or matching
    // rows while show-all is off, are missing from the result.
    for (const auto &row : compare.rows()->rowsAs<CompareRowViewModel>()) {
        QStringList cells;
        for (const auto &cell : row->cells())
            cells.append(cell.text());
        // Cells are joined by single spaces, so a name in the first of two vaults renders as
        // "Only-A: yes -".
        rows.append(row->name() + QStringLiteral(": ") + cells.join(u' ')
                    + (row->expectedToDiffer() ? QStringLiteral(" (expected to differ)") : QString()));
    }
    return rows;
}

// Matches the exact, case-sensitive name among the rows on show and returns a null pointer if
// there is none; callers dereference the result at once, so the row must be on show.
QSharedPointer<CompareRowViewModel> shownRow(const CompareViewModel &compare, const QString &name)
{
    for (const auto &row : compare.rows()->rowsAs<CompareRowViewModel>())
        if (row->name() == name)
            return row;
    return {};
}

// Ticks through the choice list, the same path a user's ticks take; the first test shows that
// columns follow that list's order, not the order of the names given here.
void tick(CompareViewModel &compare, const QStringList &names)
{
    CorvaneTest::tickVaults(*compare.choices(), names);
}

// The tab as the main view model sets it up: its tick list follows the hub's
// listed vaults, the given ones ticked.
struct CompareTab
{
    // The hub is held by reference and also captured by reference in the choice lambda, so it must
    // outlive the tab; each test declares the hub before the tab.
    CorvaneTest::KeyVaultTestHub &hub;
    CompareViewModel compare;
    // The lambda asks the hub for its infos each time it is called, rather than passing a copy
    // taken at construction.
    explicit CompareTab(CorvaneTest::KeyVaultTestHub &hub, const QStringList &ticked = {})
        : hub(hub)
        , compare(hub.services, [&hub] { return hub.infos(); })
    {
        // The choices are synced before ticking so that the named vaults are on the list when tick
        // looks for them.
        compare.syncChoices();
        tick(compare, ticked);
    }
};

// Every value the busy flag took, in order.
struct BusyWatch
{
    // One entry per isBusyChanged emission, read from isBusy() at that moment; an empty list means
    // the flag never changed.
    QList<bool> values;
    explicit BusyWatch(CompareViewModel &compare)
    {
        // The view model is the context object, so the connection ends when it is destroyed; the
        // lambda captures this, so the watch must stay alive while it is connected.
        QObject::connect(&compare, &CompareViewModel::isBusyChanged, &compare,
                         [this, &compare] { values.append(compare.isBusy()); });
    }
};

} // namespace

// Each slot builds its own hub, vaults and settings, so no state carries over from one test to the
// next.
class CompareViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every slot; if the log cannot be turned on, the whole run fails here.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    void comparesByNameThenByValueWithTheRules()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        // This vault is in the hub but never ticked, so it gets no column and adds no names.
        hub.addVault(QStringLiteral("kv-unticked"));
        for (auto *vault : {&a, &b}) {
            vault->setSecret(QStringLiteral("db"), QStringLiteral("same"));
            // tmp-1 is in both vaults, but the "tmp*" ignore rule drops it, which leaves six
            // names: api, cert, db, mode, note and Only-A.
            vault->setSecret(QStringLiteral("tmp-1"), QStringLiteral("ignored"));
        }
        a.setSecret(QStringLiteral("api"), QStringLiteral("key-a"));
        b.setSecret(QStringLiteral("api"), QStringLiteral("key-b"));
        a.setSecret(QStringLiteral("mode"), QStringLiteral("on"));
        b.setSecret(QStringLiteral("mode"), QStringLiteral("off"));
        a.setSecret(QStringLiteral("cert"), QStringLiteral("c"));
        // kv-b's copy of cert is disabled: it still counts as held by name, and shows "off" when
        // values are compared.
        b.setSecret(QStringLiteral("cert"), QStringLiteral("c"), {.enabled = false});
        a.setSecret(QStringLiteral("note"), QStringLiteral("n"));
        b.setSecret(QStringLiteral("note"), QStringLiteral("n"));
        // kv-b holds note but refuses to read it; its cell is "?" when values are compared.
        b.forbid(QStringLiteral("note"));
        a.setSecret(QStringLiteral("Only-A"), QStringLiteral("x"));
        const QString rules = hub.folder.filePath(QStringLiteral("corvane.json"));
        // The rules mark api as expected to differ and ignore names matching tmp*.
        CorvaneTest::writeFile(rules, "{\"vault\": {\"secrets\": {\"api\": {\"differs\": true}}, \"ignore\": [\"tmp*\"]}}");
        DesktopSettings settings;
        settings.rulesFile = rules;
        // The settings are saved before the tab exists, so the first comparison already reads this
        // rules file.
        hub.settings.save(settings);

        // kv-b is ticked before kv-a, which tests the column order checked below.
        CompareTab tab(hub, {QStringLiteral("kv-b"), QStringLiteral("kv-a")});
        auto &compare = tab.compare;
        CorvaneTest::wait(compare.compareAsync());
        QCOMPARE(compare.errorValue(), std::nullopt);
        QVERIFY(!compare.isBusy());
        // Columns follow the tick list's order, not the order of ticking.
        QCOMPARE(compare.columns(), (QStringList{"kv-a", "kv-b"}));
        // By name, only Only-A is absent from a vault (kv-b), so 1 of the 6 names is counted.
        QCOMPARE(compare.summary(), QStringLiteral("1 of 6 secret names are not in every vault."));
        // Show-all is off by default, so only rows that are not in every vault are listed.
        QCOMPARE(shownRows(compare), QStringList{"Only-A: yes -"});
        compare.setShowAll(true);
        QCOMPARE(shownRows(compare), (QStringList{"api: yes yes", "cert: yes yes", "db: yes yes", "mode: yes yes",
                                                 "note: yes yes", "Only-A: yes -"}));
        // The "-" for a missing secret is a marker cell; the "yes" beside it is not.
        QVERIFY(shownRow(compare, "Only-A")->cells().at(1).isMarker());
        QVERIFY(!shownRow(compare, "Only-A")->cells().at(0).isMarker());

        // Switching the mode after a comparison compares again, by value.
        const int servicesBefore = hub.vaultServicesMade;
        // isBusy is already true right after the setter returns, so the setter starts the new run
        // itself.
        compare.setCompareValues(true);
        QVERIFY(compare.isBusy());
        QTRY_VERIFY(!compare.isBusy());
        // The value run builds exactly one more vault service.
        QCOMPARE(hub.vaultServicesMade, servicesBefore + 1);
        QCOMPARE(compare.errorValue(), std::nullopt);
        // Letters go by value within a row: the first distinct value is A and the next is B. The
        // "off" cell is disabled, "?" is unreadable and "-" is missing.
        QCOMPARE(shownRows(compare), (QStringList{"api: A B (expected to differ)", "cert: A off", "db: A A",
                                                 "mode: A B", "note: A ?", "Only-A: A -"}));
        // cert, mode and Only-A make 3 of 6. api is left out because the rules expect it to
        // differ, note because its "?" does not count, and db because its values match.
        QCOMPARE(compare.summary(),
                 QStringLiteral("3 of 6 secrets are missing somewhere or differ. The same letter means the same value."));
        QVERIFY(!shownRow(compare, "api")->hasDrift());
        QVERIFY(shownRow(compare, "cert")->hasDrift());
        QVERIFY(shownRow(compare, "cert")->cells().at(1).isMarker());
        QVERIFY(!shownRow(compare, "note")->hasDrift());

        // Only drift, filtered by a trimmed name in any case.
        compare.setShowAll(false);
        // With show-all off, only drifting rows remain: api and note drop out, and db matches.
        QCOMPARE(shownRows(compare), (QStringList{"cert: A off", "mode: A B", "Only-A: A -"}));
        // "  ONLY " is trimmed and matched regardless of case, so it still finds Only-A.
        compare.setFilter(QStringLiteral("  ONLY "));
        QCOMPARE(shownRows(compare), QStringList{"Only-A: A -"});
    }

    // A first comparison fills the tab, so the test can check that a refused run changes none of
    // it.
    void aComparisonNeedsTwoTickedVaults()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a")).setSecret(QStringLiteral("x"), QStringLiteral("1"));
        hub.addVault(QStringLiteral("kv-b"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b")});
        auto &compare = tab.compare;
        CorvaneTest::wait(compare.compareAsync());
        const int services = hub.vaultServicesMade;
        const auto summary = compare.summaryValue();

        tick(compare, {QStringLiteral("kv-a")});
        // The watch is attached after the untick, so it records only what the command itself does
        // to the busy flag.
        BusyWatch busy(compare);
        CorvaneTest::wait(compare.compareCommand()->executeAsync());
        QCOMPARE(compare.error(), QStringLiteral("Tick two or more vaults to compare."));
        QCOMPARE(hub.vaultServicesMade, services);
        // The check for two ticked vaults fails before any work starts: the busy flag never
        // changes and no service is made.
        QCOMPARE(busy.values, QList<bool>{});
        QCOMPARE(compare.summaryValue(), summary);
        QCOMPARE(shownRows(compare), QStringList{"x: yes -"});
        // The columns still come from the last successful run, even though kv-b is no longer
        // ticked.
        QCOMPARE(compare.columns(), (QStringList{"kv-a", "kv-b"}));
    }

    void vaultsWithoutSecretsCompareToNothing()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a"));
        hub.addVault(QStringLiteral("kv-b"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b")});
        CorvaneTest::wait(tab.compare.compareAsync());
        // With no secrets in either vault, the summary reads 0 of 0 rather than being left empty.
        QCOMPARE(tab.compare.summary(), QStringLiteral("0 of 0 secret names are not in every vault."));
        tab.compare.setCompareValues(true);
        QTRY_VERIFY(!tab.compare.isBusy());
        QCOMPARE(tab.compare.summary(),
                 QStringLiteral("0 of 0 secrets are missing somewhere or differ. The same letter means the same value."));
        // The value run shows no rows either.
        QCOMPARE(tab.compare.rows()->count(), 0);
    }

    void aSwitchBeforeAnyComparisonStartsNothing()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a"));
        hub.addVault(QStringLiteral("kv-b"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b")});
        // No comparison has run yet, so switching the mode only records it and starts nothing.
        tab.compare.setCompareValues(true);
        QVERIFY(!tab.compare.isBusy());
        CorvaneTest::pump(20);
        QCOMPARE(hub.vaultServicesMade, 0);
        // Even after events are pumped, no service is made and no summary is set.
        QCOMPARE(tab.compare.summaryValue(), std::nullopt);
    }

    // A comparison started by the mode switch and one started by the button used
    // to run side by side: both filled the rows, and the first to end cleared the
    // busy state while the other still ran.
    void noSecondComparisonRunsWhileOneIsUnderWay_data()
    {
        QTest::addColumn<bool>("startedBySwitch");
        QTest::newRow("started by the switch") << true;
        QTest::newRow("started by the button") << false;
    }
    void noSecondComparisonRunsWhileOneIsUnderWay()
    {
        // Each data row starts the held run in a different way; the later checks are the same for
        // both.
        QFETCH(bool, startedBySwitch);
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        a.setSecret(QStringLiteral("one"), QStringLiteral("1"));
        a.setSecret(QStringLiteral("two"), QStringLiteral("2"));
        b.setSecret(QStringLiteral("two"), QStringLiteral("3"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b")});
        auto &compare = tab.compare;
        // Show-all is set before the first run so that both rows are on show.
        compare.setShowAll(true);
        CorvaneTest::wait(compare.compareAsync());
        QCOMPARE(shownRows(compare), (QStringList{"one: yes -", "two: yes yes"}));
        const int services = hub.vaultServicesMade;

        // The gate is added to the hub, which holds the next vault run at it; waiting() counts
        // runs held there.
        CorvaneTest::Gate gate;
        hub.gates.append(&gate);
        BusyWatch busy(compare);
        if (startedBySwitch)
            compare.setCompareValues(true);
        else
            compare.compareCommand()->execute();
        // Waits until the run started above is parked at the gate, so it is known to be under way.
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(compare.isBusy());
        // Both commands report that they cannot run while a comparison is busy.
        QVERIFY(!compare.compareCommand()->canExecute());
        QVERIFY(!compare.syncCommand()->canExecute());
        // The rows of the last comparison stay on show meanwhile.
        QCOMPARE(shownRows(compare), (QStringList{"one: yes -", "two: yes yes"}));

        // Three more starts follow while the first is held: the button, a direct call and a mode
        // flip.
        compare.compareCommand()->execute();
        CorvaneTest::wait(compare.compareAsync());
        // Flipping the current value gives a real change in both cases: true to false after the
        // switch, false to true after the button.
        compare.setCompareValues(!compare.compareValues());
        // Waits for the held run's service; since the extra starts made no service, the counter
        // rises by only one.
        QTRY_COMPARE(hub.vaultServicesMade, services + 1);
        CorvaneTest::settle();
        // Still one run at the gate, so none of the extra starts reached a vault.
        QCOMPARE(gate.waiting(), 1);

        gate.open();
        QTRY_VERIFY(!compare.isBusy());
        QTRY_VERIFY(!compare.compareCommand()->isRunning());
        // The flag went up once and down once, so no second run toggled it before the first ended.
        QCOMPARE(busy.values, (QList<bool>{true, false}));
        QCOMPARE(compare.rows()->count(), 2);
        QVERIFY(compare.compareCommand()->canExecute());
        QVERIFY(compare.syncCommand()->canExecute());
        // The mode flip made during the run does not start a comparison once the run ends.
        CorvaneTest::pump(20);
        QCOMPARE(hub.vaultServicesMade, services + 1);
    }

    void aFailedComparisonKeepsWhatIsOnShow()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a")).setSecret(QStringLiteral("x"), QStringLiteral("1"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b")});
        auto &compare = tab.compare;
        CorvaneTest::wait(compare.compareAsync());
        // The row is ticked so the test can check that failed runs keep the ticks.
        shownRow(compare, "x")->setIsTicked(true);
        QCOMPARE(compare.tickedCount(), 1);

        // A rules file that is gone: nothing is read.
        const QString missing = hub.folder.filePath(QStringLiteral("gone.json"));
        DesktopSettings settings;
        settings.rulesFile = missing;
        hub.settings.save(settings);
        const int services = hub.vaultServicesMade;
        CorvaneTest::wait(compare.compareAsync());
        QCOMPARE(compare.error(), QStringLiteral("Rules file not found: ") + missing);
        QCOMPARE(hub.vaultServicesMade, services);
        QVERIFY(!compare.isBusy());

        // A broken one: the rules file's own message.
        CorvaneTest::writeFile(missing, "{\"vault\": ");
        CorvaneTest::wait(compare.compareAsync());
        QVERIFY2(compare.error().startsWith(missing), qPrintable(compare.error()));
        QCOMPARE(hub.vaultServicesMade, services);

        // A vault that refuses the listing fails the comparison as a whole.
        hub.settings.save(DesktopSettings());
        // One vault refusing the listing fails the whole comparison; no partial rows from kv-a are
        // shown.
        b.setFirewall(true);
        CorvaneTest::wait(compare.compareAsync());
        QVERIFY2(compare.error().startsWith(QStringLiteral("The vault's firewall blocks your")),
                 qPrintable(compare.error()));
        QVERIFY(!compare.isBusy());
        // The rows, the tick, the ticked count and the summary are all left as they were before
        // the failed runs.
        QCOMPARE(shownRows(compare), QStringList{"x: yes -"});
        QVERIFY(shownRow(compare, "x")->isTicked());
        QCOMPARE(compare.tickedCount(), 1);
        QCOMPARE(compare.summary(), QStringLiteral("1 of 1 secret names are not in every vault."));
    }

    void theSourceIsTheColumnLackingFewest()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        auto &c = hub.addVault(QStringLiteral("kv-c"));
        a.setSecret(QStringLiteral("p"), QStringLiteral("1"));
        b.setSecret(QStringLiteral("p"), QStringLiteral("1"));
        b.setSecret(QStringLiteral("q"), QStringLiteral("1"));
        c.setSecret(QStringLiteral("q"), QStringLiteral("1"));
        c.setSecret(QStringLiteral("r"), QStringLiteral("1"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b"), QStringLiteral("kv-c")});
        auto &compare = tab.compare;
        CorvaneTest::wait(compare.compareAsync());
        QCOMPARE(shownRows(compare), (QStringList{"p: yes yes -", "q: - yes yes", "r: - - yes"}));
        // With nothing ticked there is no source: the index is -1 and there is no note.
        QCOMPARE(compare.sourceIndex(), -1);
        QVERIFY(!compare.hasTicked());

        // p: a and b tie; the leftmost wins.
        shownRow(compare, "p")->setIsTicked(true);
        // p is in kv-a and kv-b, so each lacks 0; the leftmost, index 0, wins the tie.
        QCOMPARE(compare.sourceIndex(), 0);
        QCOMPARE(compare.sourceNoteValue(), std::nullopt);
        // p, q: b lacks none.
        shownRow(compare, "q")->setIsTicked(true);
        // kv-a lacks q and kv-c lacks p, so kv-b, lacking none, becomes the source.
        QCOMPARE(compare.sourceIndex(), 1);
        QCOMPARE(compare.tickedCount(), 2);
        QVERIFY(compare.hasTicked());
        // p, q, r: b and c each lack one, b stays.
        shownRow(compare, "r")->setIsTicked(true);
        // kv-a lacks q and r (2), while kv-b (r) and kv-c (p) each lack 1; kv-b stays.
        QCOMPARE(compare.sourceIndex(), 1);
        // One lacking secret gives "it", as here; two give "they", as in the note below.
        QCOMPARE(compare.sourceNote(), QStringLiteral("kv-b does not hold 1 of the ticked secrets, so it fails to copy."));
        // The user's pick stands while no column lacks fewer.
        compare.setSourceIndex(0);
        QCOMPARE(compare.sourceNote(), QStringLiteral("kv-a does not hold 2 of the ticked secrets, so they fail to copy."));
        // Unticking r leaves kv-b lacking none, fewer than kv-a's 1, so the choice moves back to
        // kv-b.
        shownRow(compare, "r")->setIsTicked(false);
        QCOMPARE(compare.sourceIndex(), 1);
        QCOMPARE(compare.sourceNoteValue(), std::nullopt);
        // kv-c lacks only p, and no column lacks fewer than kv-b's 0, so this pick stands with a
        // note.
        compare.setSourceIndex(2);
        QCOMPARE(compare.sourceNote(), QStringLiteral("kv-c does not hold 1 of the ticked secrets, so it fails to copy."));

        // A ticked row hidden by the filter still counts.
        compare.setFilter(QStringLiteral("r"));
        QCOMPARE(compare.rows()->count(), 1);
        QCOMPARE(compare.tickedCount(), 2);

        // Clearing the ticks also clears the source note.
        compare.clearTicksCommand()->execute();
        QCOMPARE(compare.tickedCount(), 0);
        QCOMPARE(compare.sourceNoteValue(), std::nullopt);
    }

    void aSyncAsksWithEveryNameUpToTenAndCopies_data()
    {
        // Up to ten names are listed in the detail text, and any rest become "and N more".
        QTest::addColumn<int>("ticked");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("status");
        QTest::newRow("one") << 1 << "Copy 1 secret from kv-a to kv-b, kv-c?" << "s01"
                             << "Copied 1 secret from kv-a: 1 written, 1 already the same, 0 failed.";
        // Ten names times two targets is 20 writes; s01 already matches in kv-b, so there are 19
        // written and 1 the same.
        QTest::newRow("ten") << 10 << "Copy 10 secrets from kv-a to kv-b, kv-c?"
                             << "s01, s02, s03, s04, s05, s06, s07, s08, s09, s10"
                             << "Copied 10 secrets from kv-a: 19 written, 1 already the same, 0 failed.";
        // Eleven names times two is 22 writes, less the matching s01, which gives 21.
        QTest::newRow("eleven") << 11 << "Copy 11 secrets from kv-a to kv-b, kv-c?"
                                << "s01, s02, s03, s04, s05, s06, s07, s08, s09, s10 and 1 more"
                                << "Copied 11 secrets from kv-a: 21 written, 1 already the same, 0 failed.";
    }
    void aSyncAsksWithEveryNameUpToTenAndCopies()
    {
        QFETCH(int, ticked);
        QFETCH(QString, question);
        QFETCH(QString, names);
        QFETCH(QString, status);
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        auto &c = hub.addVault(QStringLiteral("kv-c"));
        // The names are zero-padded (s01 to s11) so the row order follows the numbers.
        for (int i = 1; i <= 11; ++i)
            a.setSecret(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("v%1").arg(i));
        // kv-b holds s01 with the same value as kv-a, which produces the one "already the same".
        b.setSecret(QStringLiteral("s01"), QStringLiteral("v1"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b"), QStringLiteral("kv-c")});
        auto &compare = tab.compare;
        CorvaneTest::wait(compare.compareAsync());
        const auto rows = compare.rows()->rowsAs<CompareRowViewModel>();
        // Every row drifts, since kv-c holds nothing, so the first N rows on show are s01 onwards.
        for (int i = 0; i < ticked; ++i)
            rows.at(i)->setIsTicked(true);
        // kv-a holds every secret, so it is the source without a pick.
        QCOMPARE(compare.sourceIndex(), 0);

        BusyWatch busy(compare);
        QSignalSpy busyText(&compare, &CompareViewModel::busyTextChanged);
        // Runs the whole sync: the question, the copy and the comparison read again.
        CorvaneTest::wait(compare.syncCommand()->executeAsync());
        QCOMPARE(hub.dialogs->asked.size(), 1);
        QCOMPARE(hub.dialogs->lastQuestion(), question);
        QCOMPARE(hub.dialogs->lastDetail(),
                 names + QStringLiteral(".\n\nThe values are copied inside Corvane and never shown. Vaults that "
                                        "already hold the same value are skipped. Each write is a new version, so the "
                                        "old values stay in the history."));
        QCOMPARE(compare.status(), status);
        QCOMPARE(compare.errorValue(), std::nullopt);
        // The copy, then the comparison read again.
        QCOMPARE(busy.values, (QList<bool>{true, false, true, false}));
        // The busy text changed twice and ends on the comparison's text, which stays after the
        // work is done.
        QCOMPARE(busyText.size(), 2);
        QCOMPARE(compare.busyText(), QStringLiteral("Comparing..."));
        QCOMPARE(c.latestValue(QStringLiteral("s01")), QStringLiteral("v1"));
        // The matching s01 in kv-b was skipped, so no new version was added.
        QCOMPARE(b.versions(QStringLiteral("s01")).size(), 1);
        // The rows are new: nothing ticked, no source.
        QCOMPARE(compare.tickedCount(), 0);
        QCOMPARE(compare.sourceIndex(), -1);
        // The copied names are now in every vault and drop out; only the unticked names still
        // drift.
        QCOMPARE(compare.rows()->count(), 11 - ticked);
    }

    void aSyncAnsweredNoSendsNothing()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        a.setSecret(QStringLiteral("x"), QStringLiteral("1"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b")});
        auto &compare = tab.compare;
        CorvaneTest::wait(compare.compareAsync());
        shownRow(compare, "x")->setIsTicked(true);
        // The fake dialog now answers no to the confirmation.
        hub.dialogs->answer = false;
        const int services = hub.vaultServicesMade;
        BusyWatch busy(compare);

        CorvaneTest::wait(compare.syncAsync());
        QCOMPARE(hub.dialogs->asked.size(), 1);
        QCOMPARE(hub.vaultServicesMade, services);
        QCOMPARE(b.versions(QStringLiteral("x")).size(), 0);
        // After a no, the busy flag never changes and no status is set; the ticks remain.
        QCOMPARE(busy.values, QList<bool>{});
        QCOMPARE(compare.statusValue(), std::nullopt);
        QVERIFY(shownRow(compare, "x")->isTicked());

        // Nothing ticked: no question at all.
        compare.clearTicks();
        CorvaneTest::wait(compare.syncAsync());
        QCOMPARE(hub.dialogs->asked.size(), 1);
    }

    void aSyncReportsEachTargetsOutcome()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        auto &c = hub.addVault(QStringLiteral("kv-c"));
        a.setSecret(QStringLiteral("held"), QStringLiteral("1"));
        // Only kv-b holds lacking, and kv-a is the source, so copying it fails for both kv-b and
        // kv-c.
        b.setSecret(QStringLiteral("lacking"), QStringLiteral("2"));
        c.setSecret(QStringLiteral("held"), QStringLiteral("1"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b"), QStringLiteral("kv-c")});
        auto &compare = tab.compare;
        compare.setShowAll(true);
        CorvaneTest::wait(compare.compareAsync());
        shownRow(compare, "held")->setIsTicked(true);
        shownRow(compare, "lacking")->setIsTicked(true);
        // kv-a is picked even though it lacks one secret; that is allowed because no column lacks
        // fewer than 1.
        compare.setSourceIndex(0);
        QCOMPARE(compare.sourceNote(), QStringLiteral("kv-a does not hold 1 of the ticked secrets, so it fails to copy."));

        CorvaneTest::wait(compare.syncAsync());
        QCOMPARE(hub.dialogs->lastQuestion(), QStringLiteral("Copy 2 secrets from kv-a to kv-b, kv-c?"));
        // For held, kv-b gets a write and kv-c already matches; lacking fails for both targets,
        // giving 1, 1 and 2.
        QCOMPARE(compare.status(),
                 QStringLiteral("Copied 2 secrets from kv-a: 1 written, 1 already the same, 2 failed."));
        // Each failure reads "name to target: message", and failures are joined by spaces.
        QCOMPARE(compare.error(), QStringLiteral("lacking to kv-b: lacking was not found in kv-a. "
                                                 "lacking to kv-c: lacking was not found in kv-a."));
        QCOMPARE(b.latestValue(QStringLiteral("held")), QStringLiteral("1"));
        QCOMPARE(c.versions(QStringLiteral("lacking")).size(), 0);
    }

    void aSyncListsFiveFailuresAndKeepsItsLinesOverTheNewComparison()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        auto &c = hub.addVault(QStringLiteral("kv-c"));
        for (const char *name : {"p", "q", "r"})
            a.setSecret(QString::fromLatin1(name), QStringLiteral("1"));
        CompareTab tab(hub, {QStringLiteral("kv-a"), QStringLiteral("kv-b"), QStringLiteral("kv-c")});
        auto &compare = tab.compare;
        CorvaneTest::wait(compare.compareAsync());
        for (const auto &row : compare.rows()->rowsAs<CompareRowViewModel>())
            row->setIsTicked(true);
        // Both targets now refuse every request: six failed writes, and the
        // comparison read afterwards fails too.
        b.setFirewall(true);
        c.setFirewall(true);

        CorvaneTest::wait(compare.syncAsync());
        QCOMPARE(compare.status(), QStringLiteral("Copied 3 secrets from kv-a: 0 written, 0 already the same, 6 failed."));
        const QString refused = QStringLiteral(": Client address is not authorized and caller is not a trusted service.");
        // Only the first five failures are listed; the sixth, r to kv-c, is counted in the status
        // but not named.
        QCOMPARE(compare.error(), QStringList({"p to kv-b" + refused, "p to kv-c" + refused, "q to kv-b" + refused,
                                               "q to kv-c" + refused, "r to kv-b" + refused})
                                      .join(u' '));
        // The error keeps the sync's failure lines rather than the firewall error of the
        // comparison read afterwards.
        QVERIFY(!compare.isBusy());
        // The failed comparison left the rows as they were (still ticked).
        QCOMPARE(compare.tickedCount(), 3);
    }
};

// The test class with Q_OBJECT is declared in this .cpp file, so its moc output is included at the
// end for the meta-object code.
CORVANE_TEST_MAIN(CompareViewModelTest)
#include "CompareViewModelTest.moc"
