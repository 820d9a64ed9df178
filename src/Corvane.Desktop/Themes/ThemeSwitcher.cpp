/*
 * Maps the stored theme choice to the theme's requested variant, once when follow() is called and
 * again from a store handler that lives as long as the theme.
 */
#include "ThemeSwitcher.h"

#include <Corvane.Desktop/Settings/SettingsStore.h>

namespace Corvane::Desktop::Themes {

void ThemeSwitcher::follow(Theme *theme, Settings::SettingsStore &store)
{
    // Applied before subscribing, since handlers only run on later saves.
    theme->setRequestedVariant(toVariant(store.current().theme));
    store.onChanged(theme, [theme](const Settings::SettingsStore &changed) {
        theme->setRequestedVariant(toVariant(changed.current().theme));
    });
}

Theme::Variant ThemeSwitcher::toVariant(Settings::ThemeChoice theme)
{
    switch (theme) {
    case Settings::ThemeChoice::Light:
        return Theme::Variant::Light;
    case Settings::ThemeChoice::Dark:
        return Theme::Variant::Dark;
    case Settings::ThemeChoice::System:
        break;
    }
    return Theme::Variant::Default;
}

} // namespace Corvane::Desktop::Themes
