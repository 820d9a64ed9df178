#include "Theme.h"

#include "ColorSchemePortal.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QJSEngine>
#include <QPointer>

namespace Corvane::Desktop::Themes {

// The Universal style's palette entries for the roles used here (light, dark),
// an error red for each that keeps a readable contrast on its background, and
// the disabled text: the foreground at about half strength, which keeps 3:1 even
// on a button's fill over a panel (the style's own disabled text, at a fifth of
// the foreground, all but vanishes there).
struct Palette
{
    QRgb background, foreground, chromeMediumLow, baseLow, baseMedium, errorText, disabledText;
};

namespace {

constexpr Palette Light{0xFFFFFFFF, 0xFF000000, 0xFFF2F2F2, 0x33000000, 0x99000000, 0xFFC42B1C, 0x80000000};
constexpr Palette Dark{0xFF000000, 0xFFFFFFFF, 0xFF2B2B2B, 0x33FFFFFF, 0x99FFFFFF, 0xFFFF99A4, 0x8CFFFFFF};

} // namespace

Theme::Theme(ColorSchemePortal *portal, QObject *parent)
    : QObject(parent)
    , m_portal(portal ? portal : new ColorSchemePortal(this))
{
    m_portal->setParent(this);
    connect(m_portal, &ColorSchemePortal::darkChanged, this, [this] {
        const bool wasDark = m_requested == Variant::Default ? !m_portal->isDark() : isDark();
        Q_EMIT systemDarkChanged();
        update(wasDark);
    });
}

Theme::~Theme() = default;

Theme *Theme::instance()
{
    static QPointer<Theme> theme;
    if (!theme)
        theme = new Theme(nullptr, QCoreApplication::instance());
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setRequestedVariant(Variant variant)
{
    if (variant == m_requested)
        return;
    const bool wasDark = isDark();
    m_requested = variant;
    Q_EMIT requestedVariantChanged();
    update(wasDark);
}

void Theme::update(bool wasDark)
{
    if (isDark() != wasDark)
        Q_EMIT darkChanged();
}

bool Theme::isDark() const
{
    switch (m_requested) {
    case Variant::Light:
        return false;
    case Variant::Dark:
        return true;
    case Variant::Default:
        break;
    }
    return isSystemDark();
}

bool Theme::isSystemDark() const
{
    return m_portal->isDark();
}

int Theme::universalTheme() const
{
    // QQuickUniversalStyle::Light and ::Dark, without its private header.
    return isDark() ? 1 : 0;
}

const Palette &Theme::palette() const
{
    return isDark() ? Dark : Light;
}

QColor Theme::backgroundColor() const { return QColor::fromRgba(palette().background); }
QColor Theme::foregroundColor() const { return QColor::fromRgba(palette().foreground); }
QColor Theme::chromeMediumLowColor() const { return QColor::fromRgba(palette().chromeMediumLow); }
QColor Theme::baseLowColor() const { return QColor::fromRgba(palette().baseLow); }
QColor Theme::baseMediumColor() const { return QColor::fromRgba(palette().baseMedium); }
QColor Theme::errorTextColor() const { return QColor::fromRgba(palette().errorText); }
QColor Theme::disabledTextColor() const { return QColor::fromRgba(palette().disabledText); }

QStringList Theme::valueFontFamilies()
{
    return {QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"), QStringLiteral("Menlo"),
            QStringLiteral("DejaVu Sans Mono")};
}

QString Theme::valueFontFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString &wanted : valueFontFamilies())
            if (installed.contains(wanted, Qt::CaseInsensitive))
                return wanted;
        // The generic monospace font ends the list.
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

} // namespace Corvane::Desktop::Themes
