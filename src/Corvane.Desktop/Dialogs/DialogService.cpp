#include "DialogService.h"

#include <Corvane.Desktop/Views/OwnedWindow.h>

#include <QPointer>
#include <QQuickWindow>

#include <memory>
#include <utility>

namespace Corvane::Desktop::Dialogs {

DialogService::DialogService(OwnerFunction owner)
    : m_owner(std::move(owner))
{
}

DialogService::~DialogService()
{
    // Closing answers no; each wait then ends on its own, on a later turn.
    const OpenWindows open = *m_open;
    for (const QPointer<QQuickWindow> &window : open)
        if (window)
            window->close();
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
    // A question over a window that is gone would be left over nothing.
    QObject::connect(owner, &QObject::destroyed, window, &QWindow::close);
    Views::OwnedWindow::show(window, topOf(owner), Qt::WindowModal);
    // Nothing of this service is touched after the wait: it may be gone by then.
    const std::shared_ptr<OpenWindows> open = m_open;
    open->append(window);
    co_await Views::OwnedWindow::closed(window);
    // A window destroyed without closing answers no rather than leaving the
    // question open for ever.
    const bool yes = window && window->property("answer").toBool();
    open->removeAll(window);
    if (window)
        window->deleteLater();
    co_return yes;
}

QWindow *DialogService::topOf(QQuickWindow *owner) const
{
    for (auto it = m_open->crbegin(); it != m_open->crend(); ++it) {
        QQuickWindow *open = *it;
        if (open && open->isVisible() && owner->isAncestorOf(open))
            return open;
    }
    return owner;
}

} // namespace Corvane::Desktop::Dialogs
