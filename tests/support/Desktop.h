#pragma once

// What every desktop test shares: the Corvane.Desktop QML module, a QML engine that finds it, and a process set up the way screenshots
// and the accessibility check need it. Use CORVANE_DESKTOP_TEST_MAIN(TestClass).

#include "Pointer.h"
#include "TestMain.h"

#include <Corvane.Desktop/Themes/Theme.h>
#include <Corvane.Desktop/Views/PlainToolTips.h>

#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#ifdef CORVANE_STATIC_QML_PLUGINS
Q_IMPORT_QML_PLUGIN(Corvane_DesktopPlugin)
#endif

namespace CorvaneTest {

// Before the application object exists: the software renderer draws the same
// pixels on every run (GL through llvmpipe does not), and accessibility must be
// asked for before the platform starts.
inline void prepareDesktopProcess()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QQuickStyle::setStyle(QStringLiteral("Universal"));
}

// After it: a named UI font, so screenshots do not change with whatever other
// fonts happen to be installed; and the display's own pointer in the screen's
// far corner, where no test puts a window. Left where the display starts it,
// in the middle of the screen, it lies over the windows the tests show, and
// what the display tells of it (entering a window as it is mapped) comes in
// between a test's own pointer moves and takes the hover away from where the
// test put it.
inline void prepareDesktopApplication()
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen, screen->geometry().bottomRight());
}

// A QML engine set up as the application sets up its own: it finds the
// application's modules (Qt 6.4 keeps a module's files under qrc:/), and
// its tool tips are plain text.
inline std::unique_ptr<QQmlEngine> makeEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    Corvane::Desktop::Views::PlainToolTips::apply(engine.get());
    return engine;
}

// Makes an object from QML text; null (with the errors printed) when it fails.
template<typename T = QObject>
T *createFromQml(QQmlEngine &engine, const QByteArray &qml, QObject *parent = nullptr)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    if (parent)
        object->setParent(parent);
    T *typed = qobject_cast<T *>(object);
    if (!typed)
        delete object;
    return typed;
}

// A plain window, shown, for secondary windows to be owned by.
inline std::unique_ptr<QQuickWindow> showOwnerWindow(QQmlEngine &engine, QRect geometry)
{
    std::unique_ptr<QQuickWindow> window(createFromQml<QQuickWindow>(engine, "import QtQuick\nWindow {}"));
    if (!window)
        return nullptr;
    window->setGeometry(geometry);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Waits (up to 5 s) until the window itself has the keyboard focus. A window
// owned by another counts as active as soon as its owner has the focus, so
// QTest::qWaitForWindowActive returns at once for a dialog just shown; the
// window manager moves the focus to the dialog a moment later, and keys sent
// before then reach no item.
inline bool waitForFocus(QWindow *window)
{
    return window && QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window; }, 5000);
}

// Asks for the size and waits (up to 10 s) until the window's content has it.
// The window reports a size asked for at once; its content takes it only once
// the display server and the window manager have applied it, and a layout
// checked before then is the old one. False when the content never got it (a
// size outside what the window declares, for one).
inline bool resizeAndWait(QQuickWindow *window, QSize size)
{
    if (!window)
        return false;
    window->resize(size);
    return QTest::qWaitFor([&] { return window->contentItem()->size().toSize() == size; }, 10000);
}

// The item of that object name anywhere in the window; null when there is none.
inline QQuickItem *namedItem(QQuickWindow *window, const char *name)
{
    return window ? window->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// A real click in the middle of the named item; false when there is no such item.
inline bool clickItem(QQuickWindow *window, const char *name)
{
    QQuickItem *item = namedItem(window, name);
    if (!item)
        return false;
    return CorvaneTest::click(item);
}

} // namespace CorvaneTest

// The main of a test that opens windows: a home of its own, the desktop set up
// as the application sets itself up, then the tests. `beforeStart` runs first
// of all, before anything reads the environment. A QML warning fails the test.
#define CORVANE_DESKTOP_TEST_MAIN_AFTER(TestObject, beforeStart)                                                      \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        CorvaneTest::TemporaryHome home;                                                                               \
        beforeStart;                                                                                                   \
        CorvaneTest::prepareDesktopProcess();                                                                          \
        QGuiApplication app(argc, argv);                                                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        CorvaneTest::prepareDesktopApplication();                                                                      \
        int result = 0;                                                                                                \
        {                                                                                                              \
            TestObject test;                                                                                           \
            result = CorvaneTest::ViewFaults::exec(&test, argc, argv);                                                \
        }                                                                                                              \
        return CorvaneTest::ViewFaults::finish(result);                                                               \
    }

#define CORVANE_DESKTOP_TEST_MAIN(TestObject) CORVANE_DESKTOP_TEST_MAIN_AFTER(TestObject, (void)0)

// With the diagnostics log on for the whole run, as a user who starts the
// application with CORVANE_DIAGNOSTICS set has it.
#define CORVANE_DESKTOP_TEST_MAIN_LOGGED(TestObject)                                                                  \
    CORVANE_DESKTOP_TEST_MAIN_AFTER(TestObject, qputenv("CORVANE_DIAGNOSTICS", "yes"))
