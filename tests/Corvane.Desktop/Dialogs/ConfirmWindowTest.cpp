/*
 * Drives the confirm dialog from DialogService end to end. Each case calls confirmAsync, finds the
 * visible top-level window named ConfirmWindow, answers it with a click, a key or a close, and
 * then awaits the QCoro task for its bool. One engine and one owner window are made in
 * initTestCase and shared through service(), whose provider lambda hands DialogService that owner.
 * cleanup closes any confirm window a failed case left, so each case starts with none open. The
 * last case makes its own owner so it can destroy it without touching the shared one.
 */
#include <Corvane.Desktop/Dialogs/DialogService.h>
#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>

#include <support/Accessibility.h>
#include <support/DeclaredSize.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>
#include <support/X11Windows.h>

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <optional>

using Corvane::Desktop::Dialogs::DialogService;
using Corvane::Desktop::Themes::Theme;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;

namespace {

// Scans the top-level windows in the order Qt lists them and returns the first visible one named
// ConfirmWindow, or null when none is visible. A hidden or closed confirm window does not count,
// which is how the cases tell that a dialog is gone. With two open the pick follows list order, so
// eachQuestionGetsAWindowOfItsOwn gathers them itself.
QQuickWindow *openConfirmWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QLatin1String("ConfirmWindow") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

// Finds a dialog item by its objectName, such as QuestionText, DetailText, YesButton or NoButton,
// through the support helper.
QQuickItem *part(QQuickWindow *window, const char *name)
{
    return CorvaneTest::namedItem(window, name);
}

// Wraps clickItem in QVERIFY, so a failed click fails the current case. QVERIFY returns only from
// this helper, so the calling case keeps running after such a failure.
void click(QQuickWindow *window, const char *buttonName)
{
    QVERIFY(CorvaneTest::clickItem(window, buttonName));
}

} // namespace

// The yes/no question before a change: a real window over a real owner, answered
// with real clicks and keys, and awaited without a nested event loop.
class ConfirmWindowTest : public QObject
{
    Q_OBJECT

private:
    // Shared by all cases; created first in initTestCase and destroyed after the owner in
    // cleanupTestCase.
    std::unique_ptr<QQmlEngine> m_engine;
    // The window that dialogs from service() are shown over; the centring and transient-parent
    // checks compare against it.
    std::unique_ptr<QQuickWindow> m_owner;

    // Each call builds a fresh DialogService whose provider returns the raw m_owner pointer
    // captured at that moment. That pointer stays valid for the whole run, because m_owner is only
    // reset in cleanupTestCase.
    DialogService service()
    {
        return DialogService([owner = m_owner.get()] { return owner; });
    }

private Q_SLOTS:
    // The engine is made before the owner, since the owner window is created from it.
    void initTestCase()
    {
        m_engine = CorvaneTest::makeEngine();
        m_owner = CorvaneTest::showOwnerWindow(*m_engine, QRect(100, 80, 900, 640));
        QVERIFY(m_owner);
    }

    void cleanup()
    {
        // A failed case must not leave its window for the next one.
        if (QQuickWindow *left = openConfirmWindow())
            left->close();
        // QTRY keeps the event loop running until the close has taken effect, so a window that
        // closes late cannot leak into the next case.
        QTRY_VERIFY(!openConfirmWindow());
    }

    void showsTheQuestionOverItsOwner()
    {
        DialogService dialogs = service();
        // The window lookup on the next line does not wait, so confirmAsync must have shown the
        // window by the time it returns the task.
        QCoro::Task<bool> answer = dialogs.confirmAsync(QStringLiteral("Delete db-password from kv-demo-prod?"),
                                                        QStringLiteral("The secret can be recovered for 90 days."));
        QQuickWindow *window = openConfirmWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QCOMPARE(window->title(), QStringLiteral("Corvane"));
        QCOMPARE(part(window, "QuestionText")->property("text").toString(),
                 QStringLiteral("Delete db-password from kv-demo-prod?"));
        QCOMPARE(part(window, "DetailText")->property("text").toString(),
                 QStringLiteral("The secret can be recovered for 90 days."));
        // A width of 480 with equal minimum and maximum sizes means the user cannot resize the
        // dialog.
        QCOMPARE(window->width(), 480);
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->transientParent(), m_owner.get());
        QCOMPARE(window->modality(), Qt::WindowModal);
        QVERIFY(window->flags().testFlag(Qt::Dialog));
        // QTRY because the window manager may place the window after it is exposed; the dialog
        // must end up centred on its owner.
        QTRY_COMPARE(window->geometry().center(), m_owner->geometry().center());
        // Reads the window's X11 _NET_WM_STATE atoms to see that it is kept out of the taskbar and
        // pager; the joined list is printed if the first check fails.
        const QStringList state = CorvaneTest::netWmState(window);
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state.join(u' ')));
        QVERIFY(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")));

        // Both helpers return text describing what they found wrong, which must be empty; they run
        // while the window is still open.
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(window, QStringLiteral("confirm-window")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(window));

        // The task only finishes once the question is answered; No resolves it to false.
        click(window, "NoButton");
        QCOMPARE(QCoro::waitFor(answer), false);
    }

    // A screen reader meets a modal dialog named by its question, not a frame
    // named after the application, and reaches its buttons through it.
    void aScreenReaderHearsAModalDialogNamedByItsQuestion()
    {
        // The accessibility checks below only mean something when accessibility is active in this
        // run.
        QVERIFY(CorvaneTest::accessibilityIsActive());
        DialogService dialogs = service();
        const QString question = QStringLiteral("Save db-password to kv-demo-prod?");
        QCoro::Task<bool> answer = dialogs.confirmAsync(question, QStringLiteral("It becomes the current version."));
        QQuickWindow *window = openConfirmWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), question);
        QCOMPARE(dialog->text(QAccessible::Description), QStringLiteral("It becomes the current version."));
        QVERIFY(dialog->state().modal);
        QVERIFY(!dialog->state().invisible);
        // In the accessibility tree the dialog is a child of the application object, not of the
        // owner window.
        QCOMPARE(dialog->parent(), QAccessible::queryAccessibleInterface(qApp));
        // The buttons are found from the dialog down, and lead back up to it.
        QAccessibleInterface *yes = QAccessible::queryAccessibleInterface(part(window, "YesButton"));
        QVERIFY(yes);
        // Walks parent links up from the Yes button. Reaching null instead of the dialog ends the
        // loop, and the comparison then fails.
        QAccessibleInterface *up = yes;
        while (up && up != dialog)
            up = up->parent();
        QCOMPARE(up, dialog);
        // Each step up must also be listed among its parent's children, so the tree can be walked
        // downwards as well as up.
        for (QAccessibleInterface *at = yes; at != dialog; at = at->parent())
            QVERIFY(at->parent()->indexOfChild(at) >= 0);
        // childAt at the button's centre must find something inside the dialog, so hit-testing
        // reaches its contents.
        QVERIFY(dialog->childAt(yes->rect().center().x(), yes->rect().center().y()));

        click(window, "NoButton");
        QCOMPARE(QCoro::waitFor(answer), false);
    }

    // The longest question the app asks (copying secrets to many vaults) and a
    // short one: whatever size a window manager hands the window, it declares
    // the size its question needs.
    void theDeclaredSizeHoldsTheQuestion_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("detail");
        QStringList vaults;
        // Builds 24 vault names with two zero-padded digits, kv-platform-team-01 up to
        // kv-platform-team-24, which are joined with commas into the long question.
        for (int i = 1; i <= 24; ++i)
            vaults << QStringLiteral("kv-platform-team-%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString longQuestion =
            QStringLiteral("Copy 37 secrets from kv-platform-shared to ") + vaults.join(u", ") + u'?';
        const QString longDetail = QStringLiteral("ApplicationInsights--ConnectionString, Database--Password, "
                                                  "ServiceBus--PrimaryKey, Storage--AccountKey, Redis--Password, "
                                                  "Search--AdminKey, Cosmos--PrimaryKey, EventHub--SendKey, "
                                                  "SignalR--ConnectionString, Smtp--Password and 27 more.\n\n"
                                                  "The values are copied inside Corvane and never shown. Vaults "
                                                  "that already hold the same value are skipped. Each write is a "
                                                  "new version, so the old values stay in the history.");
        const QString shortQuestion = QStringLiteral("Save?");
        // Each of the two questions runs in both themes, giving four rows named like "dark, the
        // longest".
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s, the longest", theme) << dark << longQuestion << longDetail;
            QTest::addRow("%s, a short one", theme) << dark << shortQuestion << QStringLiteral("One vault changes.");
        }
    }

    void theDeclaredSizeHoldsTheQuestion()
    {
        QFETCH(bool, dark);
        QFETCH(QString, question);
        QFETCH(QString, detail);
        // The theme is set before the dialog opens, so the dialog is shown in that theme.
        CorvaneTest::useTheme(dark);
        DialogService dialogs = service();
        QCoro::Task<bool> answer = dialogs.confirmAsync(question, detail);
        QQuickWindow *window = openConfirmWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Holds a description of what is cut when the window has its declared size, empty when
        // nothing is. It is checked only at the end, so the window is closed and the theme
        // restored even when the check fails.
        const QString cut = CorvaneTest::cutAtDeclaredSize(window);
        // Closing the window answers the question as no.
        window->close();
        QCOMPARE(QCoro::waitFor(answer), false);
        // Puts the default theme back for the cases that follow.
        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Yes") << "yes" << true;
        QTest::newRow("No") << "no" << false;
        QTest::newRow("Escape") << "escape" << false;
        // Return on its own answers no, so Yes is not the default button.
        QTest::newRow("Enter") << "enter" << false;
        // Tab moves focus to Yes, and Enter then answers yes.
        QTest::newRow("Enter on Yes after Tab") << "tab enter" << true;
        QTest::newRow("the window's close box") << "close" << false;
    }

    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        DialogService dialogs = service();
        QCoro::Task<bool> answer = dialogs.confirmAsync(QStringLiteral("Save?"), QStringLiteral("One vault changes."));
        // Kept in a QPointer so the last check can see the window object destroyed, not just
        // hidden.
        QPointer<QQuickWindow> window = openConfirmWindow();
        QVERIFY(window);
        // Keys go to the focused window, so the key rows wait for focus before pressing anything.
        QVERIFY(CorvaneTest::waitForFocus(window));

        if (how == QLatin1String("yes")) {
            click(window, "YesButton");
        } else if (how == QLatin1String("no")) {
            click(window, "NoButton");
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else if (how == QLatin1String("enter")) {
            QTest::keyClick(window, Qt::Key_Return);
        } else if (how == QLatin1String("tab enter")) {
            QTest::keyClick(window, Qt::Key_Tab);
            // Waits for focus to land on Yes before pressing Enter. This row uses the keypad Enter
            // key, while the plain enter row uses Return.
            QTRY_VERIFY(part(window, "YesButton")->hasActiveFocus());
            QTest::keyClick(window, Qt::Key_Enter);
        } else {
            window->close();
        }
        QCOMPARE(QCoro::waitFor(answer), expected);
        // Right after the answer, no confirm window is visible any more.
        QVERIFY(!openConfirmWindow());
        // The window is gone once answered.
        QTRY_VERIFY(!window);
    }

    void noOwnerAnswersNoAndShowsNothing()
    {
        // The owner provider returns null, so confirmAsync must show no window and finish as
        // false.
        DialogService dialogs([]() -> QQuickWindow * { return nullptr; });
        // Counting top-level windows before and after also catches a window that was created and
        // left hidden.
        const int windowsBefore = QGuiApplication::topLevelWindows().size();
        QCoro::Task<bool> answer = dialogs.confirmAsync(QStringLiteral("Delete?"), QStringLiteral("Really."));
        QVERIFY(!openConfirmWindow());
        QCOMPARE(QCoro::waitFor(answer), false);
        QCOMPARE(QGuiApplication::topLevelWindows().size(), windowsBefore);
    }

    void aViewModelCommandAwaitsTheAnswer()
    {
        DialogService dialogs = service();
        std::optional<bool> confirmed;
        // The lambda captures dialogs and confirmed by reference. Both outlive the body, because
        // the case waits for isRunning to turn false before it returns.
        AsyncRelayCommand command([&]() -> QCoro::Task<void> {
            confirmed = co_await dialogs.confirmAsync(QStringLiteral("Roll back?"), QStringLiteral("A new version is made."));
        });
        command.execute();
        // The command runs on: its body waits for the window without blocking anything.
        QVERIFY(command.isRunning());
        QTRY_VERIFY(openConfirmWindow());
        QVERIFY(!confirmed);
        click(openConfirmWindow(), "YesButton");
        QTRY_VERIFY(!command.isRunning());
        QCOMPARE(confirmed, std::optional<bool>(true));
    }

    void eachQuestionGetsAWindowOfItsOwn()
    {
        DialogService dialogs = service();
        // Both questions are asked, each with an empty detail, before either one is answered.
        QCoro::Task<bool> first = dialogs.confirmAsync(QStringLiteral("First?"), QString());
        QPointer<QQuickWindow> firstWindow = openConfirmWindow();
        QCoro::Task<bool> second = dialogs.confirmAsync(QStringLiteral("Second?"), QString());
        // openConfirmWindow returns only one window, so both visible dialogs are gathered here.
        QList<QQuickWindow *> open;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String("ConfirmWindow") && window->isVisible())
                open << qobject_cast<QQuickWindow *>(window);
        QCOMPARE(open.size(), 2);
        // Whichever of the two is not the first window is the second one.
        QQuickWindow *secondWindow = open.first() == firstWindow ? open.last() : open.first();
        QCOMPARE(part(secondWindow, "QuestionText")->property("text").toString(), QStringLiteral("Second?"));

        // The later question is stacked on the first: it is answered first, then
        // the first one can be.
        QCOMPARE(secondWindow->transientParent(), firstWindow.data());
        QVERIFY(CorvaneTest::waitForFocus(secondWindow));
        QTest::keyClick(secondWindow, Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(second), false);
        // Escaping the second dialog leaves the first one open and still waiting.
        QVERIFY(firstWindow && firstWindow->isVisible());
        click(firstWindow, "YesButton");
        QCOMPARE(QCoro::waitFor(first), true);
    }

    // A question still open when whoever asked it goes away (the service that
    // asked, or the window it was asked over) ends as no, and its window with it.
    void aQuestionWhoseAskerIsGoneEndsAsNo_data()
    {
        QTest::addColumn<bool>("serviceGoes");
        QTest::newRow("the service goes") << true;
        QTest::newRow("the owner goes") << false;
    }

    void aQuestionWhoseAskerIsGoneEndsAsNo()
    {
        QFETCH(bool, serviceGoes);
        // A separate owner with its own geometry, so destroying it does not touch m_owner, which
        // the other cases share.
        std::unique_ptr<QQuickWindow> owner = CorvaneTest::showOwnerWindow(*m_engine, QRect(160, 120, 700, 500));
        QVERIFY(owner);
        // Held in a unique_ptr so the case can destroy the service while its question is still
        // open.
        auto dialogs = std::make_unique<DialogService>([owner = owner.get()] { return owner; });
        QCoro::Task<bool> answer = dialogs->confirmAsync(QStringLiteral("Delete?"), QStringLiteral("Really."));
        QPointer<QQuickWindow> window = openConfirmWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Destroying either the service or the owner must close the dialog.
        if (serviceGoes)
            dialogs.reset();
        else
            owner.reset();
        QTRY_VERIFY(!openConfirmWindow());
        // The task is moved into the support helper to await it after its asker is gone; the
        // answer must still come back as false.
        QCOMPARE(CorvaneTest::wait(std::move(answer)), false);
        QTRY_VERIFY(!window);
    }

    // The owner is destroyed before the engine it was created from.
    void cleanupTestCase()
    {
        m_owner.reset();
        m_engine.reset();
    }
};

CORVANE_DESKTOP_TEST_MAIN(ConfirmWindowTest)
#include "ConfirmWindowTest.moc"
