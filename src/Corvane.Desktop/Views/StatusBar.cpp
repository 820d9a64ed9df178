#include "StatusBar.h"

#include "StatusHub.h"

namespace Corvane::Desktop::Views {

StatusBar::StatusBar(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Made with a parent already in a window: no scene change will come for it.
    attach(window());
}

StatusBar::~StatusBar() = default;

void StatusBar::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // Leaving a window keeps what it shows and leaves the hub marked as having a bar.
    if (m_hub)
        disconnect(m_hub, nullptr, this, nullptr);
    attach(value.window);
}

void StatusBar::attach(QQuickWindow *window)
{
    m_hub = StatusHub::of(window);
    if (!m_hub)
        return;
    connect(m_hub, &StatusHub::changed, this, &StatusBar::onHubChanged);
    m_hub->setHasBar();
    m_hub->raise();
}

void StatusBar::onHubChanged()
{
    if (!m_hub)
        return;
    const bool busy = !m_hub->busy().isEmpty();
    const QString doing = busy ? m_hub->doing().value_or(QStringLiteral("Working...")) : QString();
    const QString message = m_hub->message().value_or(QString());
    if (busy == m_busy && doing == m_doingText && message == m_messageText)
        return;
    m_busy = busy;
    m_doingText = doing;
    m_messageText = message;
    Q_EMIT shownChanged();
}

} // namespace Corvane::Desktop::Views
