#pragma once

#include <QMetaMethod>
#include <QString>
#include <QVariantMap>

class QObject;
class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace Corvane::Desktop::Views {

// Secondary windows of the application (the confirmation, the about box, later
// the crash report and the pop-out panels): real windows owned by another one.
class OwnedWindow
{
public:
    OwnedWindow() = delete;

    // Makes one of this module's QML windows ("Dialogs/ConfirmWindow.qml") in the
    // owner's QML engine, with its required properties. The caller owns it.
    // Throws Core::InvalidOperationException when the owner was not made by QML or
    // the window cannot be made.
    static QQuickWindow *create(QWindow *owner, const QString &file, const QVariantMap &properties);
    // The same in the given engine (a window that may have no owner).
    static QQuickWindow *create(QQmlEngine *engine, const QString &file, const QVariantMap &properties);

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
    // there is no owner), and no taskbar entry.
    static void show(QWindow *window, QWindow *owner, Qt::WindowModality modality);

    // Places the window's centre on the owner's centre.
    static void centreOn(QWindow *window, const QWindow *owner);

    // Keeps the window out of the taskbar and the pager (X11; Qt has no setting for
    // it). Works before the window is shown and while it is.
    static void skipTaskbar(QWindow *window);

};

} // namespace Corvane::Desktop::Views
