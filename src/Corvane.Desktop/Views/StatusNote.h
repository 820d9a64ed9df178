#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::Views {

class StatusHub;

// A result line ("Saved to 3 vaults."). Its text becomes its window's status
// message; in a window with a status bar the bar shows it and the note stays out
// of sight, elsewhere the note shows itself where the view put it. A blank note
// is never visible. The QML type StatusNote (StatusNote.qml) draws it as a plain
// text line.
class StatusNote : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(StatusNoteBase)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit StatusNote(QQuickItem *parent = nullptr);
    ~StatusNote() override;

    const QString &text() const noexcept { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void attach(QQuickWindow *window);
    void detach();
    void place();

    QString m_text;
    QPointer<StatusHub> m_hub;
};

} // namespace Corvane::Desktop::Views
