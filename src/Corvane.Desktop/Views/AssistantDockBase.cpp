#include "AssistantDockBase.h"

#include "OwnedWindow.h"

#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Settings/StoreFile.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane::Desktop::Views {

using ViewModels::AssistantViewModel;

AssistantDockBase::AssistantDockBase(QQuickItem *parent)
    : QQuickItem(parent)
    , m_dockWidth(loadWidth())
{
}

AssistantDockBase::~AssistantDockBase()
{
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        delete m_window.data();
    }
}

QString AssistantDockBase::widthFile()
{
    return QDir(Core::CorvanePaths::appDataFolder()).filePath(fileName);
}

qreal AssistantDockBase::loadWidth()
{
    QFile file(widthFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return defaultWidth;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return defaultWidth;
    bool ok = false;
    // The C locale: a point for decimals, no group separators, an optional sign
    // and exponent. An infinity or NaN is no width.
    const double width = QString::fromUtf8(bytes).trimmed().toDouble(&ok);
    return ok && std::isfinite(width) && width >= minimumWidth ? width : defaultWidth;
}

void AssistantDockBase::saveWidth(qreal width)
{
    try {
        Settings::StoreFile::write(widthFile(), QString::number(std::nearbyint(width), 'f', 0));
    } catch (const std::exception &) {
        // The width stays in effect for this run; the file keeps what it had.
    }
}

qreal AssistantDockBase::draggedWidth(qreal current, qreal step, qreal windowWidth)
{
    const qreal upper = windowWidth < 0 ? std::numeric_limits<qreal>::infinity()
                                        : std::max(windowWidth - roomLeft, minimumWidth);
    return std::clamp(current - step, minimumWidth, upper);
}

void AssistantDockBase::setAssistant(AssistantViewModel *assistant)
{
    if (m_assistant == assistant)
        return;
    // An open pop-out window keeps the conversation it was made with.
    m_assistant = assistant;
    Q_EMIT assistantChanged();
}

void AssistantDockBase::setDockWidth(qreal width)
{
    if (m_dockWidth == width)
        return;
    m_dockWidth = width;
    Q_EMIT dockWidthChanged();
}

void AssistantDockBase::dragBy(qreal step)
{
    if (isPoppedOut())
        return;
    // In a narrow window the dock gives way to the page and shows narrower than
    // the width it keeps: a step to the right starts from the width on show, or
    // it would move nothing a user sees. A step to the left widens the width
    // kept, which shows once the window has the room.
    const qreal from = step > 0 && width() > 0 ? std::min(m_dockWidth, width()) : m_dockWidth;
    setDockWidth(draggedWidth(from, step, window() ? window()->width() : -1));
}

void AssistantDockBase::dragFinished()
{
    if (!isPoppedOut())
        saveWidth(m_dockWidth);
}

void AssistantDockBase::popOut()
{
    if (m_window) {
        m_window->raise();
        m_window->requestActivate();
        return;
    }
    try {
        QQuickWindow *owner = window();
        QQuickWindow *popped = OwnedWindow::create(
            qmlEngine(this), QStringLiteral("Views/AssistantWindow.qml"),
            {{QStringLiteral("vm"), QVariant::fromValue(m_assistant.data())}});
        m_window = popped;
        connect(popped, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                onWindowClosed();
        });
        m_restoreWidth = m_dockWidth;
        setDockWidth(0);
        Q_EMIT poppedOutChanged();
        // Owned, it stays above the main window and goes with it; it keeps a
        // taskbar entry of its own.
        if (owner) {
            popped->setTransientParent(owner);
            OwnedWindow::centreOn(popped, owner);
        }
        popped->show();
        popped->requestActivate();
    } catch (...) {
        Diagnostics::ScreenErrors::report(QStringLiteral("Popping out the assistant"), std::current_exception());
    }
}

void AssistantDockBase::onWindowClosed()
{
    QQuickWindow *closed = m_window;
    if (!closed)
        return;
    disconnect(closed, nullptr, this, nullptr);
    m_window.clear();
    closed->deleteLater();
    setDockWidth(m_restoreWidth);
    Q_EMIT poppedOutChanged();
}

void AssistantDockBase::closeWindow()
{
    if (m_window)
        m_window->close();
}

void AssistantDockBase::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Hidden by the main window's assistant toggle, or gone with the main window.
    if ((change == ItemVisibleHasChanged && !value.boolValue) || (change == ItemSceneChange && !value.window))
        closeWindow();
}

} // namespace Corvane::Desktop::Views
