#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace Corvane::Desktop::Themes {

class ColorSchemePortal;
struct Palette;

// The one source of colours for every view: the application's requested theme
// variant (light, dark, or the desktop's own setting), whether that comes out
// dark, and the colours of the quiet panel background, faint lines, secondary
// text and error text for it, plus the badges' fixed colours.
//
// The four theme colours are the Universal style's own (chromeMediumLow, baseLow,
// baseMedium) and an error red that stays readable on either background; the
// text of disabled controls has a colour of its own, as the style's disabled
// colours are too faint to read. Windows
// bind `Universal.theme: Theme.universalTheme` and `color: Theme.backgroundColor`,
// so controls and these colours switch together, live.
//
// One instance serves the whole process (every QML engine gets the same), so
// that a theme switch reaches every window at once.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Variant requestedVariant READ requestedVariant WRITE setRequestedVariant NOTIFY requestedVariantChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(bool systemDark READ isSystemDark NOTIFY systemDarkChanged)
    // The value for Universal.theme (Universal.Light 0 or Universal.Dark 1).
    Q_PROPERTY(int universalTheme READ universalTheme NOTIFY darkChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY darkChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor NOTIFY darkChanged)
    Q_PROPERTY(QColor chromeMediumLowColor READ chromeMediumLowColor NOTIFY darkChanged)
    Q_PROPERTY(QColor baseLowColor READ baseLowColor NOTIFY darkChanged)
    Q_PROPERTY(QColor baseMediumColor READ baseMediumColor NOTIFY darkChanged)
    Q_PROPERTY(QColor errorTextColor READ errorTextColor NOTIFY darkChanged)
    // The text of a disabled control: fainter than any other text, yet 3:1 on
    // every background such a text lands on (a button's fill over a panel included).
    Q_PROPERTY(QColor disabledTextColor READ disabledTextColor NOTIFY darkChanged)
    // Badges keep their colours in both themes: they must read the same to everyone.
    // The green and the red are dark enough for their white text to read at 4.5:1.
    Q_PROPERTY(QColor warnBadgeColor READ warnBadgeColor CONSTANT)
    Q_PROPERTY(QColor sourceBadgeColor READ sourceBadgeColor CONSTANT)
    Q_PROPERTY(QColor failedBadgeColor READ failedBadgeColor CONSTANT)
    Q_PROPERTY(QColor darkBadgeTextColor READ darkBadgeTextColor CONSTANT)
    Q_PROPERTY(QColor lightBadgeTextColor READ lightBadgeTextColor CONSTANT)
    // The first installed family of the values' monospace fallback list.
    Q_PROPERTY(QString valueFontFamily READ valueFontFamily CONSTANT)

public:
    // Default follows the desktop's setting.
    enum class Variant { Default, Light, Dark };
    Q_ENUM(Variant)

    // Follows the desktop's setting through the given portal reader (the session
    // bus's portal when null); the theme takes it as its child. Deliberately not a
    // default constructor: QML would then make a theme of its own per engine
    // instead of asking create() for the process's one.
    explicit Theme(ColorSchemePortal *portal, QObject *parent = nullptr);
    ~Theme() override;

    // The process's theme, made on first use, deleted with the application.
    static Theme *instance();
    // How QML gets the singleton: the process's instance, owned by C++.
    static Theme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Variant requestedVariant() const { return m_requested; }
    void setRequestedVariant(Variant variant);

    bool isDark() const;
    bool isSystemDark() const;
    int universalTheme() const;

    QColor backgroundColor() const;
    QColor foregroundColor() const;
    QColor chromeMediumLowColor() const;
    QColor baseLowColor() const;
    QColor baseMediumColor() const;
    QColor errorTextColor() const;
    QColor disabledTextColor() const;
    static QColor warnBadgeColor() { return QColor::fromRgba(0xFFD9A300); }
    static QColor sourceBadgeColor() { return QColor::fromRgba(0xFF278442); }
    static QColor failedBadgeColor() { return QColor::fromRgba(0xFFD43D3D); }
    static QColor darkBadgeTextColor() { return QColor::fromRgba(0xFF000000); }
    static QColor lightBadgeTextColor() { return QColor::fromRgba(0xFFFFFFFF); }

    static QString valueFontFamily();
    // The list the value font is chosen from, in order of preference.
    static QStringList valueFontFamilies();

Q_SIGNALS:
    void requestedVariantChanged();
    void darkChanged();
    void systemDarkChanged();

private:
    void update(bool wasDark);
    const Palette &palette() const;

    ColorSchemePortal *m_portal;
    Variant m_requested = Variant::Default;
};

} // namespace Corvane::Desktop::Themes
