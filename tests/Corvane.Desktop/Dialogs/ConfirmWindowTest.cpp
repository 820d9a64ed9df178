#include <Corvane.Desktop/Dialogs/DialogService.h>
#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>

#include <support/Accessibility.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

using Corvane::Desktop::Dialogs::DialogService;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;

namespace {

QQuickWindow *openConfirmWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QLatin1String("ConfirmWindow") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

QQuickItem *part(QQuickWindow *window, const char *name)
{
    return window->findChild<QQuickItem *>(QLatin1String(name));
}

void click(QQuickWindow *window, const char *buttonName)
{
    QQuickItem *button = part(window, buttonName);
    QVERIFY(button);
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(button->boundingRect().center()).toPoint());
}

// The window's _NET_WM_STATE atoms, as the X server holds them.
QStringList netWmState(QWindow *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t *connection = x11->connection();
    const char name[] = "_NET_WM_STATE";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> state(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window->winId()), state->atom,
                                                XCB_ATOM_ATOM, 0, 64),
                               nullptr),
        &std::free);
    QStringList names;
    if (!reply)
        return names;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) {
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> atomName(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr), &std::free);
        if (atomName)
            names << QString::fromLatin1(xcb_get_atom_name_name(atomName.get()),
                                         xcb_get_atom_name_name_length(atomName.get()));
    }
    return names;
}

} // namespace

// The yes/no question before a change: a real window over a real owner, answered
// with real clicks and keys, and awaited without a nested event loop.
class ConfirmWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_owner;

    DialogService service()
    {
        return DialogService([owner = m_owner.get()] { return owner; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = CorvaneTest::makeEngine();
        m_owner.reset(CorvaneTest::createFromQml<QQuickWindow>(
            *m_engine, "import QtQuick\nWindow { x: 100; y: 80; width: 900; height: 640; title: \"Owner\" }"));
        QVERIFY(m_owner);
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    }

    void cleanup()
    {
        // A failed case must not leave its window for the next one.
        if (QQuickWindow *left = openConfirmWindow())
            left->close();
        QTRY_VERIFY(!openConfirmWindow());
    }

    void showsTheQuestionOverItsOwner()
    {
        DialogService dialogs = service();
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
        QCOMPARE(window->width(), 480);
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->transientParent(), m_owner.get());
        QCOMPARE(window->modality(), Qt::WindowModal);
        QVERIFY(window->flags().testFlag(Qt::Dialog));
        QTRY_COMPARE(window->geometry().center(), m_owner->geometry().center());
        const QStringList state = netWmState(window);
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state.join(u' ')));
        QVERIFY(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")));

        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(window, QStringLiteral("confirm-window")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(window));

        click(window, "NoButton");
        QCOMPARE(QCoro::waitFor(answer), false);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Yes") << "yes" << true;
        QTest::newRow("No") << "no" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Enter") << "enter" << false;
        QTest::newRow("Enter on Yes after Tab") << "tab enter" << true;
        QTest::newRow("the window's close box") << "close" << false;
    }

    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        DialogService dialogs = service();
        QCoro::Task<bool> answer = dialogs.confirmAsync(QStringLiteral("Save?"), QStringLiteral("One vault changes."));
        QPointer<QQuickWindow> window = openConfirmWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));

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
            QTRY_VERIFY(part(window, "YesButton")->hasActiveFocus());
            QTest::keyClick(window, Qt::Key_Enter);
        } else {
            window->close();
        }
        QCOMPARE(QCoro::waitFor(answer), expected);
        QVERIFY(!openConfirmWindow());
        // The window is gone once answered.
        QTRY_VERIFY(!window);
    }

    void noOwnerAnswersNoAndShowsNothing()
    {
        DialogService dialogs([]() -> QQuickWindow * { return nullptr; });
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
        QCoro::Task<bool> first = dialogs.confirmAsync(QStringLiteral("First?"), QString());
        QPointer<QQuickWindow> firstWindow = openConfirmWindow();
        QCoro::Task<bool> second = dialogs.confirmAsync(QStringLiteral("Second?"), QString());
        QList<QQuickWindow *> open;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String("ConfirmWindow") && window->isVisible())
                open << qobject_cast<QQuickWindow *>(window);
        QCOMPARE(open.size(), 2);
        QQuickWindow *secondWindow = open.first() == firstWindow ? open.last() : open.first();
        QCOMPARE(part(secondWindow, "QuestionText")->property("text").toString(), QStringLiteral("Second?"));

        // The later question is stacked on the first: it is answered first, then
        // the first one can be.
        QCOMPARE(secondWindow->transientParent(), firstWindow.data());
        QVERIFY(QTest::qWaitForWindowActive(secondWindow));
        QTest::keyClick(secondWindow, Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(second), false);
        QVERIFY(firstWindow && firstWindow->isVisible());
        click(firstWindow, "YesButton");
        QCOMPARE(QCoro::waitFor(first), true);
    }

    void cleanupTestCase()
    {
        m_owner.reset();
        m_engine.reset();
    }
};

CORVANE_DESKTOP_TEST_MAIN(ConfirmWindowTest)
#include "ConfirmWindowTest.moc"
