#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace CorvaneKeyVault::Views {

// Keeps a password box's text away from assistive technology wherever the box
// is made, a list's row included:
//     TextField { echoMode: TextInput.Password; PasswordBoxGuard.name: "New value" }
// The box gets the shell's password interface (see
// Corvane::Desktop::Views::PasswordAccessible) as soon as the guard is attached,
// before Qt makes one of its own, and it stays masked there even while the box
// shows its text on screen (a reveal button switches the echo mode). Qt blanks a
// password box's Accessible.name, so the guard carries the name; and Qt makes the
// placeholder its description, so the guard carries the description too when the
// box needs another (which row's box it is).
class PasswordBoxGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PasswordBoxGuard is an attached property of a password box.")
    QML_ATTACHED(CorvaneKeyVault::Views::PasswordBoxGuard)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)

public:
    explicit PasswordBoxGuard(QObject *box);
    ~PasswordBoxGuard() override;

    static PasswordBoxGuard *qmlAttachedProperties(QObject *object) { return new PasswordBoxGuard(object); }

    const QString &name() const noexcept { return m_name; }
    void setName(const QString &value);
    const QString &description() const noexcept { return m_description; }
    void setDescription(const QString &value);

Q_SIGNALS:
    void nameChanged();
    void descriptionChanged();

private:
    QString m_name;
    QString m_description;
};

} // namespace CorvaneKeyVault::Views
