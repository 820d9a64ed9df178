/*
 * Checks StatusHub, the per-window record that BusyNote and StatusNote items report to and that
 * StatusBar shows. Scene builds two windows with their notes, and apply() runs a short step
 * language, so each data row writes a whole history as one string. The table test then reads
 * window 1's hub: its running busy notes oldest first, the doing text, how many notes are showing,
 * the busy cursor on the content item, and the status message with its owner. The other tests
 * cover a note moving between windows, the changed signal, a bar joining, and a hub living only as
 * long as its window.
 */
#include <Corvane.Desktop/Views/BusyNote.h>
#include <Corvane.Desktop/Views/StatusBar.h>
#include <Corvane.Desktop/Views/StatusHub.h>
#include <Corvane.Desktop/Views/StatusNote.h>
#include <support/Desktop.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <map>
#include <memory>

using namespace Corvane::Desktop::Views;

namespace {

// Two windows, each with a page (an item the notes sit on, so a hidden page can
// be told apart from a stopped note), three busy notes A, B, C and two status
// notes S, T, all starting on window 1's page.
struct Scene
{
    // pages[0] is the page that steps call window 1, and pages[1] is window 2's; hub() and
    // busyNames() take these 0-based indexes.
    std::unique_ptr<QQuickWindow> windows[2];
    QQuickItem *pages[2] = {};
    // Keyed by letter so steps and nameOf can go from letter to note and back; deleted notes are
    // erased.
    std::map<QChar, BusyNote *> busy;
    std::map<QChar, StatusNote *> status;

    Scene()
    {
        for (int i = 0; i < 2; ++i) {
            windows[i] = std::make_unique<QQuickWindow>();
            pages[i] = new QQuickItem(windows[i]->contentItem());
        }
        // None of the notes runs or has text until a step says so.
        for (QChar name : {u'A', u'B', u'C'})
            busy[name] = new BusyNote(pages[0]);
        for (QChar name : {u'S', u'T'})
            status[name] = new StatusNote(pages[0]);
    }

    // StatusHub::of hands out the same hub for a window each time, as aHubLivesAsLongAsItsWindow
    // checks.
    StatusHub *hub(int window) const { return StatusHub::of(windows[window].get()); }

    // One step: "+A" runs A, "-A" stops it, "A:text" sets its text ("A:" blanks
    // it), "A>2" moves it to window 2's page, "A>0" takes it out of any window,
    // "S=text" sets a status note's text, "S>2" / "S>0" move it, "page-" / "page+"
    // hide and show window 1's page, "xA" deletes A.
    void apply(const QString &step)
    {
        // Maps the step's 1-based window digit to a page: "A>2" gives pages[1], and "A>0" gives no
        // parent, which takes the note out of any window.
        auto parentFor = [this](QChar window) { return window == u'0' ? nullptr : pages[window.digitValue() - 1]; };
        if (step == QLatin1String("page-") || step == QLatin1String("page+")) {
            // "page+" shows the page and "page-" hides it; the notes stay on it either way.
            pages[0]->setVisible(step.endsWith(u'+'));
        } else if (step.startsWith(u'+') || step.startsWith(u'-')) {
            // For "+A" and "-A" the letter is the second character, and the sign sets running.
            busy.at(step[1])->setRunning(step[0] == u'+');
        } else if (step.startsWith(u'x')) {
            // Erased after the delete so nameOf never compares against a freed note; the hub
            // itself has to notice the deletion.
            delete busy.at(step[1]);
            busy.erase(step[1]);
        } else if (step[1] == u':') {
            // For "A:Loading" the text is everything after the colon, so "A:" sets an empty text.
            busy.at(step[0])->setText(step.mid(2));
        } else if (step[1] == u'=') {
            status.at(step[0])->setText(step.mid(2));
        } else if (step[1] == u'>') {
            // A letter found among the busy notes moves that note; any other letter is looked up
            // among the status notes.
            QQuickItem *parent = parentFor(step[2]);
            if (busy.count(step[0]))
                busy.at(step[0])->setParentItem(parent);
            else
                status.at(step[0])->setParentItem(parent);
        } else {
            // QFAIL returns only from apply, which is why the caller checks currentTestFailed
            // after each step.
            QFAIL(qPrintable(QStringLiteral("unknown step %1").arg(step)));
        }
    }

    QString nameOf(const QObject *note) const
    {
        for (const auto &[name, item] : busy)
            if (item == note)
                return name;
        for (const auto &[name, item] : status)
            if (item == note)
                return name;
        // "?" marks a note the scene does not know, so a stray pointer shows up in the compared
        // names.
        return QStringLiteral("?");
    }

    QString busyNames(int window) const
    {
        QStringList names;
        // Lists the notes in the hub's own order, which is the oldest first.
        for (BusyNote *note : hub(window)->busy())
            names << nameOf(note);
        return names.join(u' ');
    }

    bool busyPointer(int window) const
    {
        const QQuickItem *content = windows[window]->contentItem();
        // The busy state is read from the cursor set on the window's content item.
        return content->cursor().shape() == Qt::BusyCursor;
    }
};

QString orNone(const std::optional<QString> &text)
{
    // Quotes text so that an empty message, shown as "", differs from no message, shown as none.
    return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("none");
}

} // namespace

class StatusHubTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notesAndMessagesFollowTheirSteps_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("busy");     // window 1's busy notes, oldest first
        // The hub's doing text in orNone form; showing is the number of running notes counted.
        QTest::addColumn<QString>("doing");
        QTest::addColumn<int>("showing");
        QTest::addColumn<QString>("message");
        // The letter of the status note that owns the message, or empty when nobody owns it.
        QTest::addColumn<QString>("owner");

        QTest::newRow("nothing runs") << "" << "" << "none" << 0 << "none" << "";
        QTest::newRow("a stopped note with text does not count") << "A:Loading" << "" << "none" << 0 << "none" << "";
        // A and B both run, and B started later, so its "Saving" is the doing text and two notes
        // show.
        QTest::newRow("the later of two notes is doing")
            << "A:Loading +A B:Saving +B" << "A B" << "\"Saving\"" << 2 << "none" << "";
        QTest::newRow("hiding the later falls back to the earlier")
            << "A:Loading +A B:Saving +B -B" << "A" << "\"Loading\"" << 1 << "none" << "";
        QTest::newRow("a blank later note leaves the earlier's text")
            << "A:Loading +A +B" << "A B" << "\"Loading\"" << 2 << "none" << "";
        QTest::newRow("a later note blanked falls back") << "A:Loading +A B:Saving +B B:" << "A B" << "\"Loading\""
                                                         << 2 << "none" << "";
        QTest::newRow("white space is blank") << "+A A:\u00a0\t +B" << "A B" << "none" << 2 << "none" << "";
        QTest::newRow("shown again moves to the end")
            << "A:Loading +A B:Saving +B -A +A" << "B A" << "\"Loading\"" << 2 << "none" << "";
        QTest::newRow("a note on a hidden page still counts")
            << "A:Loading +A page-" << "A" << "\"Loading\"" << 1 << "none" << "";
        QTest::newRow("starting a note on a hidden page counts it")
            << "page- A:Loading +A" << "A" << "\"Loading\"" << 1 << "none" << "";
        QTest::newRow("a note out of any window does not count") << "A>0 +A" << "" << "none" << 0 << "none" << "";
        QTest::newRow("a running note taken out leaves") << "+A +B A>0" << "B" << "none" << 1 << "none" << "";
        QTest::newRow("a running note put back joins at the end")
            << "+A +B A>0 A>1" << "B A" << "none" << 2 << "none" << "";
        QTest::newRow("a running note moved away leaves") << "+A +B A>2" << "B" << "none" << 1 << "none" << "";
        QTest::newRow("a deleted running note leaves") << "+A B:Saving +B xB" << "A" << "none" << 1 << "none" << "";
        QTest::newRow("running twice counts once") << "+A +A +A" << "A" << "none" << 1 << "none" << "";
        // "-B" stops a note that never ran; the count stays at zero, so C alone gives 1.
        QTest::newRow("stopping twice never goes below zero")
            << "+A -A -A -B +C" << "C" << "none" << 1 << "none" << "";

        QTest::newRow("a status note says its text") << "S=Saved" << "" << "none" << 0 << "\"Saved\"" << "S";
        QTest::newRow("a later note takes the message") << "S=Saved T=Copied" << "" << "none" << 0 << "\"Copied\""
                                                        << "T";
        QTest::newRow("another note's blank leaves the message")
            << "S=Saved T=Copied T= S=" << "" << "none" << 0 << "none" << "";
        // S blanks after T has taken the message, so T's "Copied" stays.
        QTest::newRow("a blank from a note that lost the message changes nothing")
            << "S=Saved T=Copied S=" << "" << "none" << 0 << "\"Copied\"" << "T";
        QTest::newRow("the owner's blank clears") << "S=Saved S=" << "" << "none" << 0 << "none" << "";
        QTest::newRow("the owner's white space clears") << "S=Saved S=\t\u00a0" << "" << "none" << 0 << "none" << "";
        QTest::newRow("the owner leaving clears") << "S=Saved S>0" << "" << "none" << 0 << "none" << "";
        QTest::newRow("a former owner leaving changes nothing") << "S=Saved T=Copied S>0" << "" << "none" << 0
                                                                << "\"Copied\"" << "T";
        // S gets its text while out of any window, then says it as it arrives back on window 1's
        // page.
        QTest::newRow("a note with text arriving says it") << "S>0 S=Saved S>1" << "" << "none" << 0 << "\"Saved\""
                                                           << "S";
        QTest::newRow("a note out of any window says nothing") << "S>0 S=Saved" << "" << "none" << 0 << "none" << "";
    }

    void notesAndMessagesFollowTheirSteps()
    {
        QFETCH(QString, steps);
        QFETCH(QString, busy);
        QFETCH(QString, doing);
        QFETCH(int, showing);
        QFETCH(QString, message);
        QFETCH(QString, owner);

        Scene scene;
        // SkipEmptyParts lets the empty "nothing runs" row apply no steps at all.
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            scene.apply(step);
            // Stops at the first bad step instead of checking a half-built scene.
            if (QTest::currentTestFailed())
                return;
        }
        StatusHub *hub = scene.hub(0);
        QCOMPARE(scene.busyNames(0), busy);
        QCOMPARE(orNone(hub->doing()), doing);
        QCOMPARE(hub->showing(), showing);
        // The busy cursor must be on exactly when at least one note is showing.
        QCOMPARE(scene.busyPointer(0), showing > 0);
        QCOMPARE(orNone(hub->message()), message);
        // No owner compares as an empty name.
        QCOMPARE(hub->owner() ? scene.nameOf(hub->owner()) : QString(), owner);
    }

    void aNoteMovedToAnotherWindowCountsThere()
    {
        Scene scene;
        // A moves to window 2 while running, taking its "Loading" with it; B stays behind on
        // window 1.
        for (const char *step : {"A:Loading", "+A", "+B", "A>2"})
            scene.apply(QString::fromLatin1(step));
        QCOMPARE(scene.busyNames(0), QStringLiteral("B"));
        QCOMPARE(scene.busyNames(1), QStringLiteral("A"));
        QCOMPARE(scene.hub(1)->doing(), QStringLiteral("Loading"));
        QCOMPARE(scene.hub(0)->showing(), 1);
        QCOMPARE(scene.hub(1)->showing(), 1);
        QVERIFY(scene.busyPointer(0));
        QVERIFY(scene.busyPointer(1));

        // Stopping B empties window 1 only, so its busy cursor goes while window 2 keeps its own.
        scene.apply(QStringLiteral("-B"));
        QVERIFY(!scene.busyPointer(0));
        QVERIFY(scene.busyPointer(1));
    }

    void everyChangeIsAnnounced()
    {
        Scene scene;
        int changes = 0;
        // Counts every changed emission from window 1's hub.
        connect(scene.hub(0), &StatusHub::changed, this, [&changes] { ++changes; });
        // Registering raises one (its start); a text change of a counted note one.
        scene.apply(QStringLiteral("+A"));
        QCOMPARE(changes, 1);
        scene.apply(QStringLiteral("A:Loading"));
        QCOMPARE(changes, 2);
        // A stopped note's text is nobody's business.
        scene.apply(QStringLiteral("B:Saving"));
        QCOMPARE(changes, 2);
        scene.apply(QStringLiteral("-A"));
        QCOMPARE(changes, 3);
        // Say announces even when nothing changes.
        scene.hub(0)->say(scene.status.at(u'S'), QString());
        QCOMPARE(changes, 4);
    }

    void aStatusNoteShowsItselfUntilABarJoins()
    {
        Scene scene;
        StatusNote *note = scene.status.at(u'S');
        // With no text yet, and no bar in the window, the note stays hidden.
        QVERIFY(!note->isVisible());
        note->setText(QStringLiteral("Saved"));
        QVERIFY(note->isVisible());
        // Text of spaces only counts as blank and hides the note again.
        note->setText(QStringLiteral("   "));
        QVERIFY(!note->isVisible());
        note->setText(QStringLiteral("Saved"));
        // A note with text out of any window shows itself too.
        scene.status.at(u'T')->setParentItem(nullptr);
        scene.status.at(u'T')->setText(QStringLiteral("Copied"));
        QVERIFY(scene.status.at(u'T')->isVisible());

        // Once the window has a bar, the note hides and its message moves onto the bar.
        auto *bar = new StatusBar(scene.windows[0]->contentItem());
        QVERIFY(scene.hub(0)->hasBar());
        QVERIFY(!note->isVisible());
        QCOMPARE(bar->messageText(), QStringLiteral("Saved"));

        // The bar leaving does not bring the notes back: the window has a bar.
        bar->setParentItem(nullptr);
        QVERIFY(scene.hub(0)->hasBar());
        note->setText(QStringLiteral("Saved again"));
        QVERIFY(!note->isVisible());
        delete bar;
    }

    void theBarShowsTheHub()
    {
        Scene scene;
        auto *bar = new StatusBar(scene.windows[0]->contentItem());
        // A fresh bar in a quiet window shows no progress and no doing text.
        QVERIFY(!bar->isBusy());
        QCOMPARE(bar->doingText(), QString());

        scene.apply(QStringLiteral("S=Saved"));
        scene.apply(QStringLiteral("+A"));
        QVERIFY(bar->isBusy());
        // A running note with no text shows "Working..." as the doing text.
        QCOMPARE(bar->doingText(), QStringLiteral("Working..."));
        QCOMPARE(bar->messageText(), QStringLiteral("Saved"));

        // A running note's text reaches the bar at once.
        scene.apply(QStringLiteral("A:Loading"));
        QCOMPARE(bar->doingText(), QStringLiteral("Loading"));
        scene.apply(QStringLiteral("B:Saving"));
        scene.apply(QStringLiteral("+B"));
        // The later note's text wins, as in the table rows.
        QCOMPARE(bar->doingText(), QStringLiteral("Saving"));

        // With nothing busy the progress and the doing text go; the message stays.
        scene.apply(QStringLiteral("-A"));
        scene.apply(QStringLiteral("-B"));
        QVERIFY(!bar->isBusy());
        QCOMPARE(bar->doingText(), QString());
        QCOMPARE(bar->messageText(), QStringLiteral("Saved"));
    }

    void busyNotesHideForTheBarForGood()
    {
        Scene scene;
        BusyNote *before = scene.busy.at(u'A');
        // A starts running while the window still has no bar.
        before->setRunning(true);
        QVERIFY(!before->isHiddenForBar());

        new StatusBar(scene.windows[0]->contentItem());
        // A note registered before the bar hides at the bar's own announcement.
        QVERIFY(before->isHiddenForBar());
        // One that registers afterwards hides at its own registration.
        BusyNote *after = scene.busy.at(u'B');
        QVERIFY(!after->isHiddenForBar());
        after->setRunning(true);
        QVERIFY(after->isHiddenForBar());
        // Stopping does not bring the note back: once hidden for the bar, it stays hidden.
        after->setRunning(false);
        QVERIFY(after->isHiddenForBar());
        // A note that never ran in the barred window has not hidden.
        QVERIFY(!scene.busy.at(u'C')->isHiddenForBar());
    }

    void aHubLivesAsLongAsItsWindow()
    {
        // No scene here: the window is owned locally so that the test can destroy it.
        auto window = std::make_unique<QQuickWindow>();
        QPointer<StatusHub> hub = StatusHub::of(window.get());
        QCOMPARE(StatusHub::of(window.get()), hub.data());
        auto *note = new BusyNote(window->contentItem());
        note->setRunning(true);
        // Destroying the window while a note still runs must take the hub with it, and the
        // QPointer then reads null.
        window.reset();
        QVERIFY(hub.isNull());
        QCOMPARE(StatusHub::of(nullptr), nullptr);
    }
};

CORVANE_DESKTOP_TEST_MAIN(StatusHubTest)
#include "StatusHubTest.moc"
