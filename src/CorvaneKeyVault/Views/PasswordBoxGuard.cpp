#include "PasswordBoxGuard.h"

#include <Corvane.Desktop/Views/PasswordAccessible.h>

#include <QAccessible>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace CorvaneKeyVault::Views {

namespace {

constexpr QChar Bullet(0x2022);

// The shell's password interface, with the guard's name, and a value that is
// the mask of the text whatever the box shows on screen.
class GuardedPasswordAccessible final : public Corvane::Desktop::Views::PasswordAccessible
{
public:
    using PasswordAccessible::PasswordAccessible;

    QString text(QAccessible::Text kind) const override
    {
        auto *box = static_cast<QQuickItem *>(object());
        switch (kind) {
        case QAccessible::Name:
            if (auto *guard = qobject_cast<PasswordBoxGuard *>(qmlAttachedPropertiesObject<PasswordBoxGuard>(box, false)))
                return guard->name();
            return PasswordAccessible::text(kind);
        case QAccessible::Description:
            if (auto *guard = qobject_cast<PasswordBoxGuard *>(qmlAttachedPropertiesObject<PasswordBoxGuard>(box, false));
                guard && !guard->description().isEmpty())
                return guard->description();
            return PasswordAccessible::text(kind);
        case QAccessible::Value:
            return QString(box->property("text").toString().size(), Bullet);
        default:
            return PasswordAccessible::text(kind);
        }
    }
};

} // namespace

PasswordBoxGuard::PasswordBoxGuard(QObject *box)
    : QObject(box)
{
    auto *item = qobject_cast<QQuickItem *>(box);
    if (!item)
        return;
    // One Qt made already would still answer under its id: it goes first.
    if (QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(item)) {
        if (dynamic_cast<GuardedPasswordAccessible *>(existing))
            return;
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
    QAccessible::registerAccessibleInterface(new GuardedPasswordAccessible(item));
}

PasswordBoxGuard::~PasswordBoxGuard() = default;

void PasswordBoxGuard::setName(const QString &value)
{
    if (m_name == value)
        return;
    m_name = value;
    Q_EMIT nameChanged();
}

void PasswordBoxGuard::setDescription(const QString &value)
{
    if (m_description == value)
        return;
    m_description = value;
    Q_EMIT descriptionChanged();
}

} // namespace CorvaneKeyVault::Views
