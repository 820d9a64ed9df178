#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusVariant;

namespace Corvane::Desktop::Themes {

// The desktop's light or dark preference, read from the freedesktop settings
// portal ("org.freedesktop.appearance", "color-scheme") over the session bus:
// once at start, then live from the portal's SettingChanged signal. Anything
// but an answer of "dark" (no preference, light, no portal, no bus, no answer in
// time) counts as light.
class ColorSchemePortal : public QObject
{
    Q_OBJECT

public:
    // The portal's values of "color-scheme".
    enum class Scheme : uint { NoPreference = 0, Dark = 1, Light = 2 };

    static constexpr int ReadTimeoutMs = 2000;

    // Starts reading at once on the given bus (the session bus by default).
    explicit ColorSchemePortal(QObject *parent = nullptr);
    explicit ColorSchemePortal(QDBusConnection bus, QObject *parent = nullptr);
    ~ColorSchemePortal() override;

    bool isDark() const { return m_dark; }
    // False until the first read has ended (with an answer or without one).
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    void darkChanged();
    // Emitted once, when the first read has ended.
    void settled();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);
    void apply(const QVariant &value);
    void settle();

    QDBusConnection m_bus;
    bool m_dark = false;
    bool m_settled = false;
};

} // namespace Corvane::Desktop::Themes
