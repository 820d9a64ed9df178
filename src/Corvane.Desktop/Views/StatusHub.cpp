/*
 * Keeps one window's busy list and status message. of() finds or makes the hub as a child of the
 * window, notes call start, remove and say, and every change ends in raise(), whose `changed`
 * signal tells the bar and notes to update. The busy list holds QPointers, so destroyed notes drop
 * out of busy() and doing() even before remove() runs.
 */
#include "StatusHub.h"

#include "BusyNote.h"

#include <QQuickWindow>

#include <algorithm>

namespace Corvane::Desktop::Views {

StatusHub::StatusHub(QQuickWindow *window)
    : QObject(window)
{
}

StatusHub *StatusHub::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    // Only direct children are searched, which is where the constructor parents the hub.
    if (auto *hub = window->findChild<StatusHub *>(QString(), Qt::FindDirectChildrenOnly))
        return hub;
    return new StatusHub(window);
}

QList<BusyNote *> StatusHub::busy() const
{
    QList<BusyNote *> notes;
    for (const QPointer<BusyNote> &note : m_busy)
        if (note)
            notes.append(note);
    return notes;
}

std::optional<QString> StatusHub::doing() const
{
    // Walks from the newest note back, so with notes "Loading" then one with blank text, doing()
    // gives "Loading".
    for (auto it = m_busy.crbegin(); it != m_busy.crend(); ++it)
        if (*it && !isBlank((*it)->text()))
            return (*it)->text();
    return std::nullopt;
}

int StatusHub::addShowing(int delta)
{
    // Clamped at zero: with 1 showing, a delta of -2 leaves 0, not -1.
    m_showing = std::max(0, m_showing + delta);
    return m_showing;
}

void StatusHub::start(BusyNote *note)
{
    // Removing first makes a restarted note move to the end instead of being listed twice.
    remove(note);
    m_busy.append(note);
    raise();
}

bool StatusHub::remove(BusyNote *note)
{
    // Dead entries go too: a note unregisters in its destructor, but a QPointer
    // that already went null can no longer be matched.
    bool found = false;
    m_busy.removeIf([note, &found](const QPointer<BusyNote> &entry) {
        // Live entries of other notes stay; the matching entry and every null one go, but only a
        // match sets found.
        if (entry && entry != note)
            return false;
        found = found || entry == note;
        return true;
    });
    return found;
}

void StatusHub::say(QObject *owner, const QString &text)
{
    if (!isBlank(text)) {
        m_message = text;
        m_owner = owner;
    } else if (owner && owner == m_owner) {
        m_message.reset();
        m_owner = nullptr;
    }
    raise();
}

void StatusHub::raise()
{
    Q_EMIT changed();
}

bool StatusHub::isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace Corvane::Desktop::Views
