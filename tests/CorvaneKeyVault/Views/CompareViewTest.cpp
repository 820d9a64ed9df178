/*
 * Drives the Compare tab's QML view with the pointer, the keyboard and accessibility actions over
 * a test cloud of vaults, and checks layout, text, colours and what reaches the view model and the
 * vaults. ComparePage makes a CompareViewModel on its own hub and shows it, with helpers that read
 * header captions, rows and cells by object name so a result can be compared as text such as "api:
 * A B". One shared PageEngine is started in initTestCase and stopped in cleanupTestCase. Each test
 * seeds vaults, secrets and settings before open, ticks vaults, presses Compare and waits on idle
 * before reading rows. Gates on the hub hold a comparison open to check busy states, and the last
 * test runs the main window's tab at three sizes.
 */
#include "MainTabPage.h"
#include "MessagePlace.h"
#include "TickColumnPage.h"

#include <Corvane.Desktop/Themes/Theme.h>
#include <CorvaneKeyVault/ViewModels/CompareViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <support/Accessibility.h>
#include <support/Files.h>
#include <support/Gate.h>
#include <support/Screenshots.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QSet>

#include <algorithm>

using namespace CorvaneTest;
using namespace Qt::StringLiterals;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Themes::Theme;
using CorvaneKeyVault::ViewModels::CompareViewModel;
using CorvaneKeyVault::ViewModels::VaultChoiceViewModel;

namespace {

QColor colourOf(const QQuickItem *item)
{
    // The item must not be null; every caller passes a cell found on screen.
    return item->property("color").value<QColor>();
}

// The Compare tab over the test cloud, its tick list following the hub's vaults.
struct ComparePage : TickColumnPage<CompareViewModel>
{
    bool open(QQmlEngine &engine)
    {
        // The model is made here rather than at construction, so tests seed vaults, secrets and
        // the rules setting on hub first; the lambda captures this and reads hub.infos() each time
        // the model calls it.
        vm = std::make_unique<CompareViewModel>(hub.services, [this] { return hub.infos(); });
        return show(engine, "CompareView");
    }
    // Waits on the model's busy flag and on both commands, so a test that polls it never reads
    // rows while any of the three is still at work.
    bool idle() const { return !vm->isBusy() && !vm->compareCommand()->isRunning() && !vm->syncCommand()->isRunning(); }
    QStringList headerNames() const
    {
        QStringList names;
        for (QQuickItem *caption : visibleItems(window.get(), QStringLiteral("columnCaption")))
            names.append(textOf(caption));
        return names;
    }
    QQuickItem *row(const QString &name) const
    {
        // First row whose rowName part shows exactly this name, or null.
        return rowShowing(window.get(), QStringLiteral("compareRow"), QStringLiteral("rowName"), name);
    }
    static QList<QQuickItem *> cells(QQuickItem *row) { return visibleItems(row, QStringLiteral("compareCell")); }
    // Each shown row as "name: cell cell ...", top to bottom.
    QStringList shownRows() const
    {
        QStringList rows;
        for (QQuickItem *row : visibleItems(window.get(), QStringLiteral("compareRow"))) {
            QStringList texts;
            for (QQuickItem *cell : cells(row))
                texts.append(textOf(cell));
            // One line per row, for example "Only-A: yes -": the name, a colon and a space, then
            // the cell texts joined by single spaces.
            rows.append(textOf(partOf(row, QStringLiteral("rowName"))) + QStringLiteral(": ") + texts.join(u' '));
        }
        return rows;
    }
    // Picks the vault in the source list with the pointer.
    bool pickSource(const QString &name) const
    {
        // Presses the combo box open, waits for its popup, presses the entry showing the name and
        // waits for the popup to hide; any step that fails or times out gives false.
        QQuickItem *box = visibleItem(window.get(), QStringLiteral("sourceBox"));
        if (!press(window.get(), box))
            return false;
        auto *popup = box->property("popup").value<QObject *>();
        if (!QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }))
            return false;
        // Searched from the window's content item, where the test finds the popup's entries.
        QQuickItem *choice = popupChoice(window->contentItem(), name);
        return press(window.get(), choice) && QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); });
    }

private:
    // The list's entry showing the name (the style's own entries have no names).
    static QQuickItem *popupChoice(QQuickItem *item, const QString &name)
    {
        // Invisible subtrees are skipped, and the search is depth first, returning the first
        // delegate with the exact text.
        if (!item->isVisible())
            return nullptr;
        if (item->inherits("QQuickItemDelegate") && textOf(item) == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = popupChoice(child, name))
                return found;
        return nullptr;
    }
};

} // namespace

// The Compare tab driven with the pointer and the keyboard over the test cloud.
class CompareViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Starts the shared engine once for every test slot.
        QVERIFY(m_pages.start());
    }
    // Puts the theme back to the default variant after each slot.
    void cleanup() { Theme::instance()->setRequestedVariant(Theme::Variant::Default); }
    void cleanupTestCase() { m_pages.stop(); }

    // Before the first comparison: the header holds "SECRET" alone, and nothing
    // of a result shows. Pressing Compare with one vault ticked says what is
    // missing, right under the button.
    void theFirstStateShowsNoResult()
    {
        ComparePage tab;
        tab.hub.addVault(u"kv-dev"_s, u"westeurope"_s);
        tab.hub.addVault(u"kv-test"_s, u"northeurope"_s);
        tab.hub.addVault(u"kv-prod"_s, u"eastus"_s);
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();

        // One choice per vault on the hub, before anything is ticked.
        QCOMPARE(visibleItems(window, u"vaultChoice"_s).size(), 3);
        // The header follows the legend at 10 below, also after the window took
        // another width.
        CORVANE_VERIFY_EMPTY(gapUnderWrappedLine(window, u"legend"_s, u"secretCaption"_s, 10, {700, 640}));
        // No vault columns yet, so no caption names.
        QVERIFY(tab.headerNames().isEmpty());
        QVERIFY(visibleItems(window, u"compareRow"_s).isEmpty());
        for (const QString &hidden : {u"tickedCard"_s, u"compareSummary"_s, u"compareError"_s, u"compareStatus"_s})
            QVERIFY2(!visibleItem(window, hidden), qPrintable(hidden));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-empty"_s));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(window));

        QVERIFY(tickVaults(window, {u"kv-test"_s}));
        // A single tick is taken by the model; pressing Compare then only shows the error.
        QCOMPARE(VaultChoiceViewModel::checkedVaults(*tab.vm->choices()).size(), size_t(1));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QCOMPARE(textOf(visibleItem(window, u"compareError"_s)), u"Tick two or more vaults to compare."_s);
        // No vault service was made, so the check for two ticks runs before any vault is touched.
        QCOMPARE(tab.hub.vaultServicesMade, 0);
        settle(window);
        CORVANE_VERIFY_EMPTY(notUnder(visibleItem(window, u"compareError"_s), visibleItem(window, u"compareButton"_s)));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-error"_s));
        // As small as the page is in the smallest main window, too.
        QVERIFY(resizeAndWait(window, {720, 300}));
        settle(window);
        CORVANE_VERIFY_EMPTY(notUnder(visibleItem(window, u"compareError"_s), visibleItem(window, u"compareButton"_s)));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-error-smallest"_s));
    }

    // Ticked by name, then by value: the header names stand over their cells,
    // markers are muted, the rules' expected difference is tagged, and the
    // switches and the filter box write back what the user did.
    void comparesByNameThenByValue()
    {
        ComparePage tab;
        // kv-a and kv-b share db; api and mode differ; kv-b holds cert disabled and note
        // forbidden; Only-A is in kv-a alone; kv-unticked is never ticked.
        auto &a = tab.hub.addVault(u"kv-a"_s);
        auto &b = tab.hub.addVault(u"kv-b"_s);
        tab.hub.addVault(u"kv-unticked"_s);
        for (auto *vault : {&a, &b})
            vault->setSecret(u"db"_s, u"same"_s);
        a.setSecret(u"api"_s, u"key-a"_s);
        b.setSecret(u"api"_s, u"key-b"_s);
        a.setSecret(u"mode"_s, u"on"_s);
        b.setSecret(u"mode"_s, u"off"_s);
        a.setSecret(u"cert"_s, u"c"_s);
        b.setSecret(u"cert"_s, u"c"_s, {.enabled = false});
        a.setSecret(u"note"_s, u"n"_s);
        b.setSecret(u"note"_s, u"n"_s);
        b.forbid(u"note"_s);
        a.setSecret(u"Only-A"_s, u"x"_s);
        // The rules file marks api as expected to differ and is saved in the settings before open,
        // so the model reads it.
        const QString rules = tab.hub.folder.filePath(u"corvane.json"_s);
        writeFile(rules, "{\"vault\": {\"secrets\": {\"api\": {\"differs\": true}}}}");
        DesktopSettings settings;
        settings.rulesFile = rules;
        tab.hub.settings.save(settings);
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();

        // Ticked as kv-b then kv-a, yet the header reads kv-a, kv-b, so the columns do not follow
        // tick order.
        QVERIFY(tickVaults(window, {u"kv-b"_s, u"kv-a"_s}));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(tab.idle());
        QVERIFY(!visibleItem(window, u"compareError"_s));
        QCOMPARE(tab.headerNames(), (QStringList{u"kv-a"_s, u"kv-b"_s}));
        // Six names, one of them (Only-A) missing from kv-b, gives "1 of 6"; with Show all off
        // only that row shows, and disabled cert and forbidden note still count as present by
        // name.
        QCOMPARE(textOf(visibleItem(window, u"compareSummary"_s)), u"1 of 6 secret names are not in every vault."_s);
        QTRY_COMPARE(tab.shownRows(), QStringList{u"Only-A: yes -"_s});

        QVERIFY(press(window, visibleItem(window, u"showAllSwitch"_s)));
        QVERIFY(tab.vm->showAll());
        // Show all lists every name with case ignored: note comes before Only-A because n precedes
        // o, while by code point the capital O would sort first.
        QTRY_COMPARE(tab.shownRows(), (QStringList{u"api: yes yes"_s, u"cert: yes yes"_s, u"db: yes yes"_s,
                                               u"mode: yes yes"_s, u"note: yes yes"_s, u"Only-A: yes -"_s}));

        // Header name k stands centred over cell k of every row, both as wide.
        settle(window);
        // Each caption k must match cell k of every row in width and in horizontal centre.
        const auto captions = visibleItems(window, u"columnCaption"_s);
        for (QQuickItem *row : visibleItems(window, u"compareRow"_s)) {
            const auto cells = tab.cells(row);
            QCOMPARE(cells.size(), captions.size());
            for (int k = 0; k < cells.size(); ++k) {
                QCOMPARE(cells[k]->width(), captions[k]->width());
                QCOMPARE(centreOf(cells[k]).x(), centreOf(captions[k]).x());
            }
        }
        QVERIFY(captions[0]->width() > 100);

        // Turning value comparison on runs a new comparison, so the test waits for idle again.
        QVERIFY(press(window, visibleItem(window, u"compareValuesSwitch"_s)));
        QVERIFY(tab.vm->compareValues());
        QTRY_VERIFY(tab.idle());
        // Equal values share a letter and different ones get different letters (api key-a/key-b
        // gives A B); disabled shows "off", forbidden "?" and absent "-".
        QTRY_COMPARE(tab.shownRows(), (QStringList{u"api: A B"_s, u"cert: A off"_s, u"db: A A"_s, u"mode: A B"_s,
                                               u"note: A ?"_s, u"Only-A: A -"_s}));
        // The rules' difference is tagged right after its name, and only there.
        for (QQuickItem *row : visibleItems(window, u"compareRow"_s)) {
            // The tag exists in the api row only, the one the rules file names.
            QQuickItem *tag = partOf(row, u"differsTag"_s);
            QCOMPARE(tag != nullptr, textOf(partOf(row, u"rowName"_s)) == u"api"_s);
        }
        QQuickItem *apiName = partOf(tab.row(u"api"_s), u"rowName"_s);
        QQuickItem *tag = partOf(tab.row(u"api"_s), u"differsTag"_s);
        // The tag starts within 20 of the right edge of the api name.
        QVERIFY(tag->mapToScene({0, 0}).x() < apiName->mapToScene({0, 0}).x() + apiName->width() + 20);
        // Markers are muted, letters are not; all are semi-bold and centred.
        for (QQuickItem *row : visibleItems(window, u"compareRow"_s)) {
            for (QQuickItem *cell : tab.cells(row)) {
                // The three marker texts are muted; letters use the foreground colour.
                const bool marker = QStringList{u"-"_s, u"off"_s, u"?"_s}.contains(textOf(cell));
                QCOMPARE(colourOf(cell), marker ? Theme::instance()->baseMediumColor()
                                                : Theme::instance()->foregroundColor());
                QCOMPARE(cell->property("font").value<QFont>().weight(), QFont::DemiBold);
                QCOMPARE(cell->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
            }
        }
        // A screen reader hears each cell with its vault, and each row by its secret.
        QCOMPARE(accessibleText(tab.cells(tab.row(u"cert"_s)).at(1), QAccessible::Description), u"kv-b: off"_s);
        QCOMPARE(accessibleText(tab.cells(tab.row(u"Only-A"_s)).at(0), QAccessible::Description), u"kv-a: A"_s);
        QCOMPARE(accessibleText(tab.row(u"Only-A"_s), QAccessible::Name), u"Only-A"_s);
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-values"_s));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(window));

        // The filter box: typed, then cleared to the empty text.
        QVERIFY(typeInto(window, u"compareFilter"_s, u"only"_s));
        // Typing writes the filter back; lower-case "only" matches "Only-A".
        QCOMPARE(tab.vm->filter(), u"only"_s);
        QTRY_COMPARE(tab.shownRows(), QStringList{u"Only-A: A -"_s});
        // Clearing the box gives an empty filter and all six rows again.
        QVERIFY(typeInto(window, u"compareFilter"_s, QString()));
        QCOMPARE(tab.vm->filter(), QString());
        QTRY_COMPARE(tab.shownRows().size(), 6);
    }

    // While a comparison runs its busy note stands in for the rows, and
    // "Compare values" waits; "Show all" and the filter stay usable.
    void whileComparingOnlyTheValuesSwitchWaits()
    {
        ComparePage tab;
        tab.hub.addVault(u"kv-a"_s).setSecret(u"one"_s, u"1"_s);
        tab.hub.addVault(u"kv-b"_s);
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QVERIFY(tickVaults(window, {u"kv-a"_s, u"kv-b"_s}));

        Gate gate;
        // The comparison's vault call waits at this gate; waiting() reaching 1 shows it is parked.
        tab.hub.gates.append(&gate);
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(tab.vm->isBusy());
        QQuickItem *rows = visibleItem(window, u"compareRows"_s);
        // The rows' view is hidden while busy and the note reads "Comparing...".
        QVERIFY(!rows->property("view").value<QQuickItem *>()->isVisible());
        QCOMPARE(textOf(visibleItem(window, u"Note"_s)), u"Comparing..."_s);
        QVERIFY(!visibleItem(window, u"compareButton"_s)->isEnabled());
        QVERIFY(!visibleItem(window, u"compareValuesSwitch"_s)->isEnabled());
        // The filter stays usable, and Show all still toggles the model, while the comparison is
        // held.
        QVERIFY(visibleItem(window, u"compareFilter"_s)->isEnabled());
        QVERIFY(press(window, visibleItem(window, u"showAllSwitch"_s)));
        QVERIFY(tab.vm->showAll());
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-busy"_s));

        gate.open();
        QTRY_VERIFY(tab.idle());
        // Once the gate opens, the view returns and the note goes.
        QVERIFY(rows->property("view").value<QQuickItem *>()->isVisible());
        QVERIFY(!visibleItem(window, u"Note"_s));
        QTRY_COMPARE(tab.shownRows(), QStringList{u"one: yes -"_s});
        QVERIFY(visibleItem(window, u"compareValuesSwitch"_s)->isEnabled());
    }

    // Ticking rows shows the copy card with the count and the source column that
    // lacks fewest; the user may pick another; Clear hides the card; the copy asks
    // first, writes the vaults and reports on the status line.
    void ticksChooseTheSourceAndCopy()
    {
        ComparePage tab;
        // p is in kv-a and kv-b, q in kv-b and kv-c, r in kv-c alone.
        auto &a = tab.hub.addVault(u"kv-a"_s);
        auto &b = tab.hub.addVault(u"kv-b"_s);
        auto &c = tab.hub.addVault(u"kv-c"_s);
        a.setSecret(u"p"_s, u"1"_s);
        b.setSecret(u"p"_s, u"1"_s);
        b.setSecret(u"q"_s, u"2"_s);
        c.setSecret(u"q"_s, u"2"_s);
        c.setSecret(u"r"_s, u"3"_s);
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QVERIFY(tickVaults(window, {u"kv-a"_s, u"kv-b"_s, u"kv-c"_s}));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(tab.idle());
        QTRY_COMPARE(tab.shownRows(), (QStringList{u"p: yes yes -"_s, u"q: - yes yes"_s, u"r: - - yes"_s}));
        QVERIFY(!visibleItem(window, u"tickedCard"_s));

        // With p ticked, kv-a and kv-b lack none of it and kv-c lacks one; the source shown is
        // kv-a.
        QVERIFY(press(window, partOf(tab.row(u"p"_s), u"rowTick"_s)));
        QVERIFY(visibleItem(window, u"tickedCard"_s));
        QCOMPARE(textOf(visibleItem(window, u"tickedCount"_s)), u"1 ticked. Copy from"_s);
        QCOMPARE(visibleItem(window, u"sourceBox"_s)->property("displayText").toString(), u"kv-a"_s);
        // With p and q ticked, kv-a lacks q, kv-c lacks p and kv-b lacks neither, so the source
        // moves to kv-b.
        QVERIFY(press(window, partOf(tab.row(u"q"_s), u"rowTick"_s)));
        QCOMPARE(textOf(visibleItem(window, u"tickedCount"_s)), u"2 ticked. Copy from"_s);
        QCOMPARE(visibleItem(window, u"sourceBox"_s)->property("displayText").toString(), u"kv-b"_s);
        QVERIFY(!visibleItem(window, u"sourceNote"_s));

        // kv-c is column 2 and lacks p, hence the note's "1 of the ticked secrets".
        QVERIFY(tab.pickSource(u"kv-c"_s));
        QCOMPARE(tab.vm->sourceIndex(), 2);
        QCOMPARE(textOf(visibleItem(window, u"sourceNote"_s)),
                 u"kv-c does not hold 1 of the ticked secrets, so it fails to copy."_s);
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-ticked"_s));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(window));

        // Clear sets the ticked count to zero, hides the card and unchecks the row ticks.
        QVERIFY(press(window, visibleItem(window, u"clearTicksButton"_s)));
        QCOMPARE(tab.vm->tickedCount(), 0);
        QVERIFY(!visibleItem(window, u"tickedCard"_s));
        QVERIFY(!partOf(tab.row(u"p"_s), u"rowTick"_s)->property("checked").toBool());

        QVERIFY(press(window, partOf(tab.row(u"p"_s), u"rowTick"_s)));
        QVERIFY(press(window, partOf(tab.row(u"q"_s), u"rowTick"_s)));
        QVERIFY(tab.pickSource(u"kv-b"_s));
        // The copy from kv-b writes q into kv-a and p into kv-c (2 written), finds p in kv-a and q
        // in kv-c already equal (2 the same), and nothing fails.
        QVERIFY(press(window, visibleItem(window, u"syncButton"_s)));
        QTRY_VERIFY(tab.idle());
        QCOMPARE(tab.hub.dialogs->lastQuestion(), u"Copy 2 secrets from kv-b to kv-a, kv-c?"_s);
        QCOMPARE(a.latestValue(u"q"_s), u"2"_s);
        QCOMPARE(c.latestValue(u"p"_s), u"1"_s);
        // In a window without a status bar the status shows in place.
        QCOMPARE(textOf(visibleItem(window, u"compareStatus"_s)),
                 u"Copied 2 secrets from kv-b: 2 written, 2 already the same, 0 failed."_s);
        // After the comparison is read again, p and q are in all three vaults, so with Show all
        // off only r remains; the ticks and the card go with it.
        QTRY_COMPARE(tab.shownRows(), QStringList{u"r: - - yes"_s});
        QVERIFY(!visibleItem(window, u"tickedCard"_s));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-copied"_s));
    }

    // A copy that fails for some secrets says which, where the copy card stood
    // (the card goes with the ticks when the comparison is read again), not under
    // Compare.
    void aFailedCopyIsToldWhereTheCardStood()
    {
        ComparePage tab;
        // kv-a holds only p and kv-b only q, so with kv-a as source p reaches kv-b and q fails.
        auto &a = tab.hub.addVault(u"kv-a"_s);
        auto &b = tab.hub.addVault(u"kv-b"_s);
        a.setSecret(u"p"_s, u"1"_s);
        b.setSecret(u"q"_s, u"2"_s);
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QVERIFY(tickVaults(window, {u"kv-a"_s, u"kv-b"_s}));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(tab.idle());
        QTRY_COMPARE(tab.shownRows(), (QStringList{u"p: yes -"_s, u"q: - yes"_s}));

        // kv-a lacks q, so q fails to copy.
        QVERIFY(press(window, partOf(tab.row(u"p"_s), u"rowTick"_s)));
        QVERIFY(press(window, partOf(tab.row(u"q"_s), u"rowTick"_s)));
        QVERIFY(tab.pickSource(u"kv-a"_s));
        settle(window);
        // The card's place is taken before the copy, because the card is gone afterwards.
        const QRectF card = layout::sceneRect(visibleItem(window, u"tickedCard"_s));
        QVERIFY(press(window, visibleItem(window, u"syncButton"_s)));
        QTRY_VERIFY(tab.idle());
        QCOMPARE(b.latestValue(u"p"_s), u"1"_s);
        QVERIFY(!visibleItem(window, u"tickedCard"_s));
        QVERIFY(!visibleItem(window, u"compareError"_s));
        QQuickItem *error = visibleItem(window, u"copyError"_s);
        QVERIFY(error);
        QCOMPARE(textOf(error), u"q to kv-b: q was not found in kv-a."_s);
        settle(window);
        const QRectF ink = place::ink(error);
        // The error's top must be within 2 of the card's top, and its left no more than 1 left of
        // the card's.
        QVERIFY2(qAbs(ink.top() - card.top()) <= 2 && ink.left() >= card.left() - 1,
                 qPrintable(layout::geometry(ink) + u" where the card stood at "_s + layout::geometry(card)));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-copy-failed"_s));

        // Compare again: its own error stands under its button.
        QVERIFY(tickVaults(window, {u"kv-b"_s}));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(tab.idle());
        QVERIFY(!visibleItem(window, u"copyError"_s));
        QCOMPARE(textOf(visibleItem(window, u"compareError"_s)), u"Tick two or more vaults to compare."_s);
        settle(window);
        CORVANE_VERIFY_EMPTY(notUnder(visibleItem(window, u"compareError"_s), visibleItem(window, u"compareButton"_s)));
    }

    // A screen reader's press ticks a vault and a row and turns a switch, as a
    // click does.
    void aScreenReaderTicksAndSwitches()
    {
        ComparePage tab;
        tab.hub.addVault(u"kv-a"_s).setSecret(u"one"_s, u"1"_s);
        tab.hub.addVault(u"kv-b"_s);
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        // Fires the accessible press action, the route a screen reader takes, rather than a
        // pointer event.
        const auto pressFor = [](QQuickItem *item) {
            QAccessibleInterface *control = QAccessible::queryAccessibleInterface(item);
            QVERIFY(control && control->actionInterface());
            control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };

        for (const QString &name : {u"kv-a"_s, u"kv-b"_s})
            pressFor(itemShowing(window, u"vaultChoice"_s, name));
        // Both vaults are ticked in the model and checked on screen through the accessible press
        // alone.
        QCOMPARE(VaultChoiceViewModel::checkedVaults(*tab.vm->choices()).size(), size_t(2));
        QVERIFY(itemShowing(window, u"vaultChoice"_s, u"kv-a"_s)->property("checked").toBool());
        pressFor(visibleItem(window, u"showAllSwitch"_s));
        QVERIFY(tab.vm->showAll());
        QVERIFY(visibleItem(window, u"showAllSwitch"_s)->property("checked").toBool());
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(tab.idle());
        QTRY_COMPARE(tab.shownRows(), QStringList{u"one: yes -"_s});
        pressFor(partOf(tab.row(u"one"_s), u"rowTick"_s));
        QCOMPARE(tab.vm->tickedCount(), 1);
        pressFor(visibleItem(window, u"compareValuesSwitch"_s));
        QVERIFY(tab.vm->compareValues());
        QTRY_VERIFY(tab.idle());
        QTRY_COMPARE(tab.shownRows(), QStringList{u"one: A -"_s});
    }

    // Many vaults with long names: as many columns show as have room for each
    // name whole on two lines, and the scroll bar under the rows brings in the
    // others; a long secret name is cut at 200 and read whole in its tool tip; a
    // narrower window shows fewer columns, and no cell is cut.
    void manyVaultsStayReadable()
    {
        // Eight long vault names; Storage-Key skips the vaults whose 1-based position is a
        // multiple of 3, that is the third and the sixth.
        ComparePage tab;
        QStringList names;
        for (const char *name : {"kv-contoso-payments-dev", "kv-contoso-payments-test", "kv-contoso-payments-stage",
                                 "kv-contoso-payments-prod", "kv-contoso-orders-dev", "kv-contoso-orders-test",
                                 "kv-contoso-orders-stage", "kv-contoso-orders-prod"}) {
            names.append(QString::fromLatin1(name));
            auto &vault = tab.hub.addVault(names.last());
            vault.setSecret(u"ConnectionStrings--PaymentsDatabase--ReadOnlyReplica"_s, u"x"_s);
            if (names.size() % 3 != 0)
                vault.setSecret(u"Storage-Key"_s, u"k"_s);
        }
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QVERIFY(tickVaults(window, names));
        QVERIFY(press(window, visibleItem(window, u"showAllSwitch"_s)));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(tab.idle());
        settle(window);
        const QStringList shown = tab.headerNames();
        // More than one column but not all eight fit, and those shown are the first ones in vault
        // order.
        QVERIFY(shown.size() > 1 && shown.size() < names.size());
        QCOMPARE(shown, names.mid(0, shown.size()));
        for (QQuickItem *caption : visibleItems(window, u"columnCaption"_s)) {
            QVERIFY(!caption->property("truncated").toBool());
            // Line breaks removed, the drawn caption equals the whole name, so names are wrapped,
            // not cut.
            QCOMPARE(drawnText(caption).remove(u'\n'), textOf(caption));
        }
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-many-vaults"_s));

        // Dragged to its end, the scroller shows the last columns, as many as fitted before.
        dragToEnd(window, visibleItem(window, u"columnScroller"_s));
        QTRY_COMPARE(tab.headerNames(), names.mid(names.size() - shown.size()));
        const auto captions = visibleItems(window, u"columnCaption"_s);
        for (QQuickItem *row : visibleItems(window, u"compareRow"_s)) {
            const auto cells = tab.cells(row);
            QCOMPARE(cells.size(), captions.size());
            for (int k = 0; k < cells.size(); ++k)
                CORVANE_VERIFY_EMPTY(offItsColumn(captions[k], cells[k]));
        }

        // The long secret name is cut to at most 200 wide, and its tool tip carries the whole
        // name.
        QQuickItem *longName = partOf(tab.row(u"ConnectionStrings--PaymentsDatabase--ReadOnlyReplica"_s), u"rowName"_s);
        QVERIFY(longName->property("truncated").toBool());
        QVERIFY(longName->width() <= 200);
        QCOMPARE(hoverToolTip(window, longName), std::optional<QString>(u"ConnectionStrings--PaymentsDatabase--ReadOnlyReplica"_s));

        // At 780 wide fewer columns fit, and still no cell is cut.
        window->resize(780, 640);
        QTRY_VERIFY(tab.headerNames().size() < shown.size());
        settle(window);
        for (QQuickItem *row : visibleItems(window, u"compareRow"_s))
            for (QQuickItem *cell : tab.cells(row))
                QVERIFY(!cell->property("truncated").toBool());
    }

    // Names of one family too long for two lines of their columns keep their
    // start and their end, which tells them apart, and read whole in a tool tip
    // and to a screen reader.
    void anOverlongNameIsCutInTheMiddle()
    {
        ComparePage tab;
        QStringList names;
        // Eight names that share a long start and differ only in their last word.
        for (const char *stage : {"development", "integration", "testing", "staging", "preproduction", "production",
                                  "recovery", "sandbox"}) {
            names.append(u"kv-contoso-payments-gateway-westeurope-"_s + QLatin1String(stage));
            tab.hub.addVault(names.last()).setSecret(u"Storage-Key"_s, u"k"_s);
        }
        QVERIFY(tab.open(*m_pages.engine));
        QQuickWindow *window = tab.window.get();
        QVERIFY(tickVaults(window, names));
        QVERIFY(press(window, visibleItem(window, u"showAllSwitch"_s)));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(tab.idle());
        settle(window);

        const auto captions = visibleItems(window, u"columnCaption"_s);
        QVERIFY(!captions.isEmpty());
        QStringList drawn;
        for (QQuickItem *caption : captions) {
            drawn.append(drawnText(caption));
            // Each caption is cut with an ellipsis over exactly two lines: the first line is the
            // start of the name, the second without the ellipsis is its end.
            QVERIFY2(caption->property("truncated").toBool(), qPrintable(drawn.last()));
            QVERIFY(drawn.last().contains(u'…'));
            const QStringList lines = drawn.last().split(u'\n');
            QCOMPARE(lines.size(), 2);
            QVERIFY(textOf(caption).startsWith(lines[0]));
            QVERIFY(textOf(caption).endsWith(QString(lines[1]).remove(u'…')));
        }
        // No two drawn captions are the same.
        QCOMPARE(QSet<QString>(drawn.cbegin(), drawn.cend()).size(), drawn.size());
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-overlong-names"_s));

        QQuickItem *caption = captions.at(1);
        QCOMPARE(hoverToolTip(window, caption), std::optional<QString>(textOf(caption)));
        QVERIFY(pointerAway(window));
        // The accessible name is read from the caption's first child when it has one, else from
        // the caption itself.
        QQuickItem *drawing = caption->childItems().isEmpty() ? caption : caption->childItems().first();
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(drawing);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), textOf(caption));
    }

    void eightVaultsOfOneFamilyStayApart_data()
    {
        // Three rows: the smallest size, the default size, and the default size with the dock flag
        // passed to page.resize.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dock");
        QTest::newRow("smallest") << QSize(720, 420) << false;
        QTest::newRow("default") << QSize(1280, 780) << false;
        QTest::newRow("assistant") << QSize(1280, 780) << true;
    }

    // Eight vaults whose names share their start, compared on the main window's
    // tab: each header shows its whole name, on two lines where one is too
    // short, so no two read alike; each caption stands over its cells; the
    // SECRET column is only as wide as its longest name needs; columns without
    // room wait behind a scroll bar; nothing the user needs runs past the page.
    void eightVaultsOfOneFamilyStayApart()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dock);
        MainTabPage page;
        QStringList names;
        // Api--Key holds each vault's own name, so its values differ everywhere; Storage-Key again
        // skips the third and sixth vaults.
        for (const char *stage : {"dev", "test", "qa", "uat", "stage", "perf", "demo", "prod"}) {
            names.append(u"kv-contoso-app-"_s + QLatin1String(stage));
            auto &vault = page.hub.addVault(names.last());
            vault.setSecret(u"ConnectionStrings--Main"_s, u"x"_s);
            vault.setSecret(u"Api--Key"_s, names.last());
            if (names.size() % 3 != 0)
                vault.setSecret(u"Storage-Key"_s, u"k"_s);
        }
        const QString rules = page.hub.folder.filePath(u"corvane.json"_s);
        writeFile(rules, "{\"vault\": {\"secrets\": {\"Api--Key\": {\"differs\": true}}}}");
        DesktopSettings settings;
        settings.rulesFile = rules;
        page.hub.settings.save(settings);
        // Opened on the main window's tab, so the model comes from the main view model.
        QVERIFY(page.open(*m_pages.engine, "CompareTab"));
        QQuickWindow *window = page.window.get();
        CompareViewModel *vm = page.main->compare();
        QTRY_COMPARE(visibleItems(window, u"vaultChoice"_s).size(), names.size());
        QVERIFY(tickVaults(window, names));
        QVERIFY(press(window, visibleItem(window, u"showAllSwitch"_s)));
        QVERIFY(press(window, visibleItem(window, u"compareButton"_s)));
        QTRY_VERIFY(!vm->isBusy() && !vm->compareCommand()->isRunning());
        // With Show all on, the three secret names each give a row.
        QTRY_COMPARE(visibleItems(window, u"compareRow"_s).size(), 3);
        // Ticking the first row shows the card, so its controls are among those checked below.
        QVERIFY(press(window, partOf(visibleItems(window, u"compareRow"_s).first(), u"rowTick"_s)));
        QVERIFY(visibleItem(window, u"tickedCard"_s));

        QVERIFY(page.resize(size, dock));
        for (const QString &control : {u"compareButton"_s, u"compareFilter"_s, u"compareValuesSwitch"_s,
                                       u"showAllSwitch"_s, u"tickedCount"_s, u"sourceBox"_s, u"syncButton"_s,
                                       u"clearTicksButton"_s}) {
            QQuickItem *item = visibleItem(window, control);
            QVERIFY2(item, qPrintable(control));
            CORVANE_VERIFY_EMPTY(outsideThePage(page, item));
        }
        // The filter box keeps room for what is typed: the switches go under it.
        QVERIFY(visibleItem(window, u"compareFilter"_s)->width() >= 200);
        // A window too short for the card, the header and two rows scrolls the page.
        QQuickItem *list = visibleItem(window, u"compareRows"_s);
        // Where the list runs past the page, a page scroller must exist; the top is captured, then
        // the page is scrolled to its end before the list is checked again.
        if (!outsideThePage(page, list).isEmpty()) {
            QVERIFY(visibleItem(window, u"pageScroller"_s));
            QVERIFY(pointerAway(window));
            CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-eight-vaults-%1-top"_s.arg(QLatin1String(QTest::currentDataTag()))));
            dragToEnd(window, visibleItem(window, u"pageScroller"_s));
        }
        CORVANE_VERIFY_EMPTY(outsideThePage(page, list));
        // The list must be at least two rows tall.
        QVERIFY(list->height() >= 2 * visibleItems(window, u"compareRow"_s).first()->height());
        CORVANE_VERIFY_EMPTY(outsideThePage(page, visibleItem(window, u"secretCaption"_s)));
        QVERIFY(pointerAway(window));
        CORVANE_VERIFY_EMPTY(saveScreenshots(window, u"compare-eight-vaults-"_s + QLatin1String(QTest::currentDataTag())));

        // QVERIFY and QCOMPARE inside this lambda return from the lambda only, so each call is
        // followed by a check of QTest::currentTestFailed.
        const auto checkColumns = [&] {
            const auto captions = visibleItems(window, u"columnCaption"_s);
            QVERIFY(!captions.isEmpty());
            QStringList shown;
            for (QQuickItem *caption : captions) {
                shown.append(drawnText(caption));
                CORVANE_VERIFY_EMPTY(outsideThePage(page, caption));
                // The drawn text without line breaks must be one of the names, so no caption is
                // cut.
                QVERIFY2(names.contains(QString(shown.last()).remove(u'\n')),
                         qPrintable(u"\"%1\" is not a whole name"_s.arg(shown.last())));
            }
            QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size());
            QQuickItem *secretCaption = visibleItem(window, u"secretCaption"_s);
            qreal longest = 0;
            for (QQuickItem *row : visibleItems(window, u"compareRow"_s)) {
                const auto cells = ComparePage::cells(row);
                QCOMPARE(cells.size(), captions.size());
                for (int k = 0; k < cells.size(); ++k) {
                    CORVANE_VERIFY_EMPTY(offItsColumn(captions[k], cells[k]));
                    QVERIFY(!cells[k]->property("truncated").toBool());
                }
                QQuickItem *name = partOf(row, u"rowName"_s);
                CORVANE_VERIFY_EMPTY(offItsColumn(secretCaption, name, false));
                // SECRET gives way to the vaults' columns down to 160, its names
                // cut in their middle.
                if (name->property("truncated").toBool()) {
                    QCOMPARE(secretCaption->width(), 160);
                    QCOMPARE(name->property("elide").toInt(), int(Qt::ElideMiddle));
                }
                QQuickItem *tag = partOf(row, u"differsTag"_s);
                // The widest row name plus its tag, if any, sets the most SECRET may take.
                longest = std::max(longest, name->implicitWidth() + (tag ? tag->implicitWidth() : 0));
            }
            QVERIFY2(secretCaption->width() <= std::ceil(longest) + 1,
                     qPrintable(u"SECRET is %1 wide for names that need %2"_s.arg(secretCaption->width()).arg(longest)));
        };
        checkColumns();
        if (QTest::currentTestFailed())
            return;

        // When all eight columns fit, there is no column scroller and nothing more to check.
        if (visibleItems(window, u"columnCaption"_s).size() == names.size()) {
            QVERIFY(!visibleItem(window, u"columnScroller"_s));
            return;
        }
        // The bar dragged to its end brings the last vaults into view.
        QQuickItem *scroller = visibleItem(window, u"columnScroller"_s);
        QVERIFY(scroller);
        CORVANE_VERIFY_EMPTY(outsideThePage(page, scroller));
        // It stands right under the rows (or the list, where they fill it),
        // not at the foot of the page.
        QQuickItem *lastRow = visibleItems(window, u"compareRow"_s).last();
        QQuickItem *rows = list->property("view").value<QQuickItem *>();
        // The higher of the last row's foot and the view's foot, since rows may end before the
        // list or be clipped by it.
        const qreal rowsFoot = std::min(lastRow->mapToScene(QPointF(0, lastRow->height())).y(),
                                        rows->mapToScene(QPointF(0, rows->height())).y());
        const qreal barTop = scroller->mapToScene(QPointF()).y();
        // The bar's top must lie between 1 above and 12 below that foot.
        QVERIFY2(barTop >= rowsFoot - 1 && barTop <= rowsFoot + 12,
                 qPrintable(u"the bar stands at y %1, the rows end at y %2"_s.arg(barTop).arg(rowsFoot)));
        dragToEnd(window, scroller);
        // After the drag the last caption shows the model's last column, and every column rule is
        // checked again there.
        QTRY_COMPARE(textOf(visibleItems(window, u"columnCaption"_s).last()), vm->columns().last());
        checkColumns();
    }

private:
    PageEngine m_pages;
};

CORVANE_DESKTOP_TEST_MAIN(CompareViewTest)
#include "CompareViewTest.moc"
