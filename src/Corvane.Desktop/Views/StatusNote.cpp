#include "StatusNote.h"

#include "StatusHub.h"

namespace Corvane::Desktop::Views {

StatusNote::StatusNote(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Made with a parent already in a window: no scene change will come for it.
    attach(window());
    place();
}

StatusNote::~StatusNote()
{
    // No scene change reaches a note being deleted: let go of the message here.
    detach();
}

void StatusNote::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    if (m_hub)
        m_hub->say(this, m_text);
    place();
}

void StatusNote::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    detach();
    attach(value.window);
}

void StatusNote::attach(QQuickWindow *window)
{
    m_hub = StatusHub::of(window);
    if (!m_hub)
        return;
    connect(m_hub, &StatusHub::changed, this, &StatusNote::place);
    m_hub->say(this, m_text);
}

void StatusNote::detach()
{
    if (!m_hub)
        return;
    StatusHub *hub = m_hub;
    disconnect(hub, nullptr, this, nullptr);
    m_hub = nullptr;
    hub->say(this, QString());
    place();
}

void StatusNote::place()
{
    setVisible(!StatusHub::isBlank(m_text) && (!m_hub || !m_hub->hasBar()));
}

} // namespace Corvane::Desktop::Views
