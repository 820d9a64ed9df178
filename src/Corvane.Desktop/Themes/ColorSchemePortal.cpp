#include "ColorSchemePortal.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace Corvane::Desktop::Themes {

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString Group = QStringLiteral("org.freedesktop.appearance");
const QString Key = QStringLiteral("color-scheme");

// ReadOne answers a variant holding the value; the older Read wraps it twice.
// Unwrap however deep it goes, or a wrapped 0 would silently read as a number.
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

ColorSchemePortal::ColorSchemePortal(QObject *parent)
    : ColorSchemePortal(QDBusConnection::sessionBus(), parent)
{
}

ColorSchemePortal::ColorSchemePortal(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Without a bus a pending call's watcher never fires: settle at once.
    if (!m_bus.isConnected()) {
        m_settled = true;
        return;
    }
    // Subscribe before reading, so that a change between the two is not lost.
    m_bus.connect(Service, Path, Interface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

ColorSchemePortal::~ColorSchemePortal()
{
    if (m_bus.isConnected())
        m_bus.disconnect(Service, Path, Interface, QStringLiteral("SettingChanged"), this,
                         SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void ColorSchemePortal::read(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    call << Group << Key;
    // Never a blocking call: a portal that does not answer would freeze the start.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, ReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (reply.isError()) {
            if (method == QLatin1String("ReadOne") && reply.error().type() == QDBusError::UnknownMethod) {
                read(QStringLiteral("Read"));
                return;
            }
            settle();
            return;
        }
        apply(reply.argumentAt(0));
        settle();
    });
}

void ColorSchemePortal::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == Group && key == Key)
        apply(value.variant());
}

void ColorSchemePortal::apply(const QVariant &value)
{
    const QVariant scheme = unwrap(value);
    bool ok = false;
    const uint number = scheme.toUInt(&ok);
    const bool dark = ok && number == static_cast<uint>(Scheme::Dark);
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

void ColorSchemePortal::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    Q_EMIT settled();
}

} // namespace Corvane::Desktop::Themes
