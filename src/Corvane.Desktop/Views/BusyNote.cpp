#include "BusyNote.h"

#include "StatusHub.h"

#include <QCursor>
#include <QQuickWindow>

namespace Corvane::Desktop::Views {

namespace {

// The application-starting pointer (an arrow with a busy mark), one for all windows.
const QCursor &busyPointer()
{
    static const QCursor pointer(Qt::BusyCursor);
    return pointer;
}

} // namespace

BusyNote::BusyNote(QQuickItem *parent)
    : QQuickItem(parent)
{
}

BusyNote::~BusyNote()
{
    // A note deleted while counted must leave its window's count and list: no
    // scene change reaches it any more.
    m_running = false;
    count();
}

void BusyNote::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    if (m_hub)
        m_hub->raise();
}

void BusyNote::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
    count();
}

void BusyNote::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        count();
}

void BusyNote::count()
{
    QQuickWindow *target = m_running ? window() : nullptr;
    if (target == m_registered)
        return;
    if (m_registered)
        change(m_registered, -1);
    if (m_hub) {
        disconnect(m_hub, nullptr, this, nullptr);
        if (m_hub->remove(this))
            m_hub->raise();
    }
    m_registered = target;
    m_hub = StatusHub::of(target);
    if (m_hub) {
        change(target, +1);
        connect(m_hub, &StatusHub::changed, this, &BusyNote::onHubChanged);
        m_hub->start(this);
    }
}

void BusyNote::change(QQuickWindow *window, int delta)
{
    StatusHub *hub = StatusHub::of(window);
    if (!hub)
        return;
    // On the content item rather than the window: Qt Quick resets the window's own
    // pointer whenever the pointer crosses an item that has one.
    const int showing = hub->addShowing(delta);
    // A window being destroyed has already let go of its content item.
    QQuickItem *content = window->contentItem();
    if (!content)
        return;
    if (showing == 0)
        content->unsetCursor();
    else
        content->setCursor(busyPointer());
}

void BusyNote::onHubChanged()
{
    if (m_hiddenForBar || !m_hub || !m_hub->hasBar())
        return;
    m_hiddenForBar = true;
    Q_EMIT hiddenForBarChanged();
}

} // namespace Corvane::Desktop::Views
