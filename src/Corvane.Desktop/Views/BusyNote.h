#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::Views {

class StatusHub;

// A piece of work in progress: a small progress bar with an optional note. The
// view sets `running` from its view model's busy flag. While running and in a
// window, the note counts itself in that window's StatusHub, so the window's
// status bar shows it and the window shows the busy pointer.
//
// `running` is the note's own flag: a note on a page that is out of sight (its
// parent hidden) still counts, because its work still runs. (An item's effective
// visibility would not do, and Qt Quick does not tell an item when only its own
// visible flag changes while a parent is hidden.) The QML type BusyNote
// (BusyNote.qml) draws it; it is visible while running, until a status bar joins
// its window: from then on the bar shows the progress and the note stays out of
// sight for good.
class BusyNote : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(BusyNoteBase)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool hiddenForBar READ isHiddenForBar NOTIFY hiddenForBarChanged)

public:
    explicit BusyNote(QQuickItem *parent = nullptr);
    ~BusyNote() override;

    const QString &text() const noexcept { return m_text; }
    void setText(const QString &text);
    bool isRunning() const noexcept { return m_running; }
    void setRunning(bool running);
    bool isHiddenForBar() const noexcept { return m_hiddenForBar; }

    // The window the note counts itself in, or null.
    QQuickWindow *registeredWindow() const { return m_registered; }

    // Adds delta to the number of busy notes showing in the window (never below
    // 0) and shows the busy pointer over it while that number is above 0.
    static void change(QQuickWindow *window, int delta);

Q_SIGNALS:
    void textChanged();
    void runningChanged();
    void hiddenForBarChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Registers with the window the note now belongs in, leaving the one before.
    void count();
    void onHubChanged();

    QString m_text;
    bool m_running = false;
    bool m_hiddenForBar = false;
    QPointer<QQuickWindow> m_registered;
    QPointer<StatusHub> m_hub;
};

} // namespace Corvane::Desktop::Views
