#include "OwnedWindow.h"

#include "DialogAccessible.h"
#include "PasswordAccessible.h"

#include <Corvane.Core/Error.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace Corvane::Desktop::Views {

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

QQuickWindow *OwnedWindow::create(QWindow *owner, const QString &file, const QVariantMap &properties)
{
    return create(owner ? qmlEngine(owner) : nullptr, file, properties);
}

QQuickWindow *OwnedWindow::create(QQmlEngine *engine, const QString &file, const QVariantMap &properties)
{
    return create(engine, QUrl(QStringLiteral("qrc:/Corvane/Desktop/") + file), properties);
}

QQuickWindow *OwnedWindow::create(QQmlEngine *engine, const QUrl &url, const QVariantMap &properties)
{
    if (!engine)
        throw Core::InvalidOperationException(
            QStringLiteral("The window cannot be shown: its owner was not made by the application's QML engine."));
    QQmlComponent component(engine, url);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window)
        throw Core::InvalidOperationException(QStringLiteral("The window %1 cannot be made: %2")
                                                  .arg(url.fileName(), component.errorString()));
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    object.release();
    keepWithinLimits(window);
    // Dialogs hold the password boxes (the assistant's key).
    PasswordAccessible::protect(window);
    // Read out as a dialog, by its question or title, not as a frame named
    // after the application.
    DialogAccessible::install(window);
    return window;
}

QQuickWindow *OwnedWindow::showDialog(QWindow *owner, const QString &file, QObject *viewModel,
                                      const QMetaMethod &closeSignal)
{
    std::unique_ptr<QObject> held(viewModel);
    QQmlEngine::setObjectOwnership(viewModel, QQmlEngine::CppOwnership);
    QQuickWindow *window = create(owner, file, {{QStringLiteral("vm"), QVariant::fromValue(viewModel)}});
    // The view model goes with its window.
    held.release()->setParent(window);
    QObject::connect(viewModel, closeSignal, window, window->metaObject()->method(
                                                         window->metaObject()->indexOfSlot("close()")));
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            window->deleteLater();
    });
    show(window, owner, Qt::WindowModal);
    return window;
}

void OwnedWindow::show(QWindow *window, QWindow *owner, Qt::WindowModality modality)
{
    window->setFlags(window->flags() | Qt::Dialog);
    window->setModality(modality);
    window->setTransientParent(owner);
    centreOn(window, owner);
    // A window fitted to its content gets its final height only once its wrapped
    // texts are laid out, after it is first shown: it stays centred meanwhile.
    QObject::connect(window, &QWindow::heightChanged, window, [window, guard = QPointer<QWindow>(owner)] {
        if (window->minimumSize() == window->maximumSize())
            centreOn(window, guard);
    });
    skipTaskbar(window);
    window->show();
    window->requestActivate();
}

void OwnedWindow::keepWithinLimits(QWindow *window)
{
    const auto fit = [window] {
        window->resize(window->size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    };
    fit();
    // Queued: the other limit may follow in the same turn (a fixed height is a
    // minimum and a maximum, changed one after the other).
    const auto later = [window, fit] { QMetaObject::invokeMethod(window, fit, Qt::QueuedConnection); };
    QObject::connect(window, &QWindow::minimumWidthChanged, window, later);
    QObject::connect(window, &QWindow::minimumHeightChanged, window, later);
    QObject::connect(window, &QWindow::maximumWidthChanged, window, later);
    QObject::connect(window, &QWindow::maximumHeightChanged, window, later);
}

void OwnedWindow::centreOn(QWindow *window, const QWindow *owner)
{
    // Without a window manager (and before one places it) a window would sit at
    // the screen's corner.
    const QRect area = owner ? owner->geometry()
                             : (window->screen() ? window->screen()->availableGeometry() : QRect());
    if (area.isEmpty())
        return;
    window->setPosition(area.x() + (area.width() - window->width()) / 2,
                        area.y() + (area.height() - window->height()) / 2);
}

void OwnedWindow::Closed::await_suspend(std::coroutine_handle<> handle)
{
    auto resumed = std::make_shared<bool>(false);
    auto resume = [handle, resumed] {
        if (std::exchange(*resumed, true))
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    };
    QWindow *closing = window;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(closing, &QWindow::visibleChanged, closing, [resume, connection](bool visible) {
        if (visible)
            return;
        QObject::disconnect(*connection);
        resume();
    });
    // Destroyed without closing: the wait ends rather than never.
    QObject::connect(closing, &QObject::destroyed, QCoreApplication::instance(), resume);
}

void OwnedWindow::skipTaskbar(QWindow *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto handle = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const std::vector<xcb_atom_t> wanted{atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                         atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE)
        return;

    if (window->isVisible()) {
        // A mapped window's state belongs to the window manager: ask it.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = handle;
        event.type = state;
        event.data.data32[0] = 1; // _NET_WM_STATE_ADD
        event.data.data32[1] = wanted[0];
        event.data.data32[2] = wanted[1];
        event.data.data32[3] = 1; // from an ordinary application
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        // Before mapping the property is ours; Qt's own show merges its states into it.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, handle, state, XCB_ATOM_ATOM, 32,
                            uint32_t(wanted.size()), wanted.data());
    }
    xcb_flush(connection);
}

} // namespace Corvane::Desktop::Views
