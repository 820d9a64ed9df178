#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::Views {

class StatusHub;

// The band at the foot of a window that shows its StatusHub: a progress bar
// while anything is busy, what is being done (the latest busy note's text, or
// "Working..."), and the status message. Once a bar has joined a window, that
// window's busy notes and status notes stay out of sight. The QML type StatusBar
// (StatusBar.qml) draws it; these properties are what it shows.
class StatusBar : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(StatusBarBase)
    Q_PROPERTY(bool busy READ isBusy NOTIFY shownChanged)
    Q_PROPERTY(QString doingText READ doingText NOTIFY shownChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY shownChanged)

public:
    explicit StatusBar(QQuickItem *parent = nullptr);
    ~StatusBar() override;

    bool isBusy() const noexcept { return m_busy; }
    const QString &doingText() const noexcept { return m_doingText; }
    const QString &messageText() const noexcept { return m_messageText; }

Q_SIGNALS:
    void shownChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void attach(QQuickWindow *window);
    void onHubChanged();

    QPointer<StatusHub> m_hub;
    bool m_busy = false;
    QString m_doingText;
    QString m_messageText;
};

} // namespace Corvane::Desktop::Views
