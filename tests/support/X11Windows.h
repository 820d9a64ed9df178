#pragma once

// What the X server holds about a window, read back as a window manager would:
// its _NET_WM_STATE atoms (the taskbar and pager hints) and its WM_TRANSIENT_FOR
// owner. Tests of secondary windows check these rather than Qt's own view.

#include <QGuiApplication>
#include <QStringList>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace CorvaneTest {

namespace detail {

template<typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

inline xcb_connection_t *xcbConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t xcbAtom(xcb_connection_t *connection, const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of the window's property, as the server holds them.
inline QList<quint32> xcbValues(QWindow *window, const char *property, xcb_atom_t type)
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection)
        return {};
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window->winId()),
                                                xcbAtom(connection, property), type, 0, 64),
                               nullptr),
        &std::free);
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        values.append(data[i]);
    return values;
}

} // namespace detail

// The window's _NET_WM_STATE atoms by name.
inline QStringList netWmState(QWindow *window)
{
    xcb_connection_t *connection = detail::xcbConnection();
    QStringList names;
    if (!connection)
        return names;
    for (quint32 atom : detail::xcbValues(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        detail::XcbReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr), &std::free);
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

// True when the window asks to stay out of the taskbar and the pager.
inline bool skipsTaskbar(QWindow *window)
{
    const QStringList state = netWmState(window);
    return state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
        && state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
}

// The native window the window names as its owner (WM_TRANSIENT_FOR), or 0.
inline WId transientFor(QWindow *window)
{
    const QList<quint32> values = detail::xcbValues(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return values.isEmpty() ? 0 : WId(values.first());
}

// The smallest and the largest size the window declares to a window manager
// (its WM_NORMAL_HINTS); a size it does not declare is empty.
struct DeclaredSizes
{
    QSize minimum;
    QSize maximum;
};

inline DeclaredSizes declaredSizes(QWindow *window)
{
    // The hints' fields: flags, x, y, width, height, minimum width and height,
    // maximum width and height, ...; flag 16 marks the minimum, 32 the maximum.
    const QList<quint32> hints = detail::xcbValues(window, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    DeclaredSizes sizes;
    if (hints.size() < 9)
        return sizes;
    if (hints[0] & 16u)
        sizes.minimum = QSize(int(hints[5]), int(hints[6]));
    if (hints[0] & 32u)
        sizes.maximum = QSize(int(hints[7]), int(hints[8]));
    return sizes;
}

} // namespace CorvaneTest
