#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QQuickWindow;

namespace Corvane::Desktop::Views {

class BusyNote;

// What one window shows of the work under way and of the latest result: the busy
// notes now shown in it (the most recently started last) and the one current
// status message with the note that said it. Only the status controls drive it
// (BusyNote, StatusNote, StatusBar); view models never see it.
//
// One hub per window, made on first request and owned by the window, so it lives
// exactly as long as the window. UI thread only; `changed` is emitted
// synchronously after every change.
class StatusHub : public QObject
{
    Q_OBJECT

public:
    // The window's hub, made on first request. Null for a null window.
    static StatusHub *of(QQuickWindow *window);

    // The busy notes shown in the window, the most recently started last.
    QList<BusyNote *> busy() const;
    // The text of the last shown note whose text is not blank, or none.
    std::optional<QString> doing() const;
    const std::optional<QString> &message() const noexcept { return m_message; }
    QObject *owner() const noexcept { return m_owner; }
    // Set once a status bar joined the window; never cleared.
    bool hasBar() const noexcept { return m_hasBar; }
    void setHasBar() noexcept { m_hasBar = true; }
    // How many busy notes count themselves as showing in the window (never below 0).
    int showing() const noexcept { return m_showing; }
    int addShowing(int delta);

    // Moves the note to the end of the busy list (adding it when absent).
    void start(BusyNote *note);
    // Removes the note from the busy list; false when it was not there. Does not
    // emit `changed`: the caller decides.
    bool remove(BusyNote *note);
    // A non-blank text becomes the message, whoever owned it; a blank text clears
    // the message only when it comes from the message's owner.
    void say(QObject *owner, const QString &text);
    void raise();

    // Null, empty or only white space.
    static bool isBlank(const QString &text);

Q_SIGNALS:
    void changed();

private:
    explicit StatusHub(QQuickWindow *window);

    QList<QPointer<BusyNote>> m_busy;
    std::optional<QString> m_message;
    QPointer<QObject> m_owner;
    bool m_hasBar = false;
    int m_showing = 0;
};

} // namespace Corvane::Desktop::Views
