#include "DialogService.h"

#include <Corvane.Desktop/Views/OwnedWindow.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>

#include <coroutine>
#include <memory>
#include <utility>

namespace Corvane::Desktop::Dialogs {

namespace {

// Waits until the window closes and gives its answer. A close (by a button, a key
// or the close box) hides the window, so the wait ends on the hiding; it resumes on
// a queued call, never inside the signal (the window is still closing then). (The
// closing signal itself carries a type Qt keeps private.) Should the
// window be destroyed without closing, the answer is no rather than a wait that
// never ends.
struct ClosingAwaiter
{
    QPointer<QQuickWindow> window;
    bool answer = false;

    bool await_ready() const noexcept { return !window; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (std::exchange(*resumed, true))
                return;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        };
        QQuickWindow *closing = window;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(closing, &QWindow::visibleChanged, closing,
                                       [this, closing, resume, connection](bool visible) {
            if (visible)
                return;
            QObject::disconnect(*connection);
            answer = closing->property("answer").toBool();
            resume();
        });
        QObject::connect(closing, &QObject::destroyed, QCoreApplication::instance(), resume);
    }

    bool await_resume() const noexcept { return answer; }
};

} // namespace

DialogService::DialogService(OwnerFunction owner)
    : m_owner(std::move(owner))
{
}

QCoro::Task<bool> DialogService::confirmAsync(QString question, QString detail)
{
    QQuickWindow *owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return false;
    std::unique_ptr<QQuickWindow> made(Views::OwnedWindow::create(
        owner, QStringLiteral("Dialogs/ConfirmWindow.qml"),
        {{QStringLiteral("question"), question}, {QStringLiteral("detail"), detail}}));
    QPointer<QQuickWindow> window = made.release();
    Views::OwnedWindow::show(window, topOf(owner), Qt::WindowModal);
    m_open.append(window);
    const bool yes = co_await ClosingAwaiter{window};
    m_open.removeAll(window);
    if (window)
        window->deleteLater();
    co_return yes;
}

QWindow *DialogService::topOf(QQuickWindow *owner) const
{
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        QQuickWindow *open = *it;
        if (open && open->isVisible() && owner->isAncestorOf(open))
            return open;
    }
    return owner;
}

} // namespace Corvane::Desktop::Dialogs
