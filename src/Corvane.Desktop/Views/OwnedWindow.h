#pragma once

#include <QMetaMethod>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

#include <coroutine>

class QObject;
class QQmlEngine;
class QQuickWindow;

namespace Corvane::Desktop::Views {

// Secondary windows of the application (the confirmation, the about box, later
// the crash report and the pop-out panels): real windows owned by another one.
class OwnedWindow
{
public:
    OwnedWindow() = delete;

    // Makes one of this module's QML windows ("Dialogs/ConfirmWindow.qml") in the
    // owner's QML engine, with its required properties, sized within its limits
    // and kept so (see keepWithinLimits). The caller owns it.
    // Throws Core::InvalidOperationException when the owner was not made by QML or
    // the window cannot be made.
    static QQuickWindow *create(QWindow *owner, const QString &file, const QVariantMap &properties);
    // The same in the given engine (a window that may have no owner).
    static QQuickWindow *create(QQmlEngine *engine, const QString &file, const QVariantMap &properties);
    // Any module's QML window, by its full address ("qrc:/CorvaneKeyVault/Views/HistoryWindow.qml").
    static QQuickWindow *create(QQmlEngine *engine, const QUrl &url, const QVariantMap &properties);

    // A window-modal dialog over the owner with the view model as its required
    // property `vm`: the window takes the view model, closes when the view
    // model's `closeSignal` fires (a good save) and, once closed, deletes itself
    // with the view model. Returns the window, shown. Throws as create() does
    // (the view model is deleted then).
    template<typename ViewModel>
    static QQuickWindow *showDialog(QWindow *owner, const QString &file, ViewModel *viewModel,
                                    void (ViewModel::*closeSignal)())
    {
        return showDialog(owner, file, viewModel, QMetaMethod::fromSignal(closeSignal));
    }
    static QQuickWindow *showDialog(QWindow *owner, const QString &file, QObject *viewModel,
                                    const QMetaMethod &closeSignal);

    // Shows the window as a dialog of the owner: the owner as transient parent,
    // dialog flags, the given modality, centred on the owner (on the screen when
    // there is no owner), and no taskbar entry. A window of fixed size fitted to
    // its content stays centred while its height settles; one the user can
    // resize stays where the user puts it.
    static void show(QWindow *window, QWindow *owner, Qt::WindowModality modality);

    // A window declares its minimum and maximum size from its content (a dialog
    // is as tall as its texts once they are laid out): each time they change the
    // window takes the nearest size within them. Asked once both have changed,
    // never in between: a window manager refuses a size outside the limits it
    // was last told, and Qt leaves a shown window's size as it is.
    static void keepWithinLimits(QWindow *window);

    // Places the window's centre on the owner's centre.
    static void centreOn(QWindow *window, const QWindow *owner);

    // Keeps the window out of the taskbar and the pager (X11; Qt has no setting for
    // it). Works before the window is shown and while it is.
    static void skipTaskbar(QWindow *window);

    // co_await OwnedWindow::closed(window): goes on once the window has closed
    // (a close hides it) or has been destroyed, at once when it is neither shown
    // nor alive. It resumes on a queued call, never inside the closing (the
    // window is still closing then), so the window may be deleted right after.
    // (The closing signal itself carries a type Qt keeps private.)
    struct Closed
    {
        QPointer<QWindow> window;

        bool await_ready() const noexcept { return !window || !window->isVisible(); }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}
    };
    static Closed closed(QWindow *window) { return Closed{window}; }
};

} // namespace Corvane::Desktop::Views
