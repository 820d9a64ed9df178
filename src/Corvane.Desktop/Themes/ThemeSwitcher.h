#pragma once

#include "Theme.h"

#include <Corvane.Desktop/Settings/ThemeChoice.h>

namespace Corvane::Desktop::Settings {
class SettingsStore;
}

namespace Corvane::Desktop::Themes {

// Makes the application's theme follow the theme setting: at once, and after
// every save of the settings for as long as the theme lives.
class ThemeSwitcher
{
public:
    ThemeSwitcher() = delete;

    static void follow(Theme *theme, Settings::SettingsStore &store);

    // Light and Dark as they say; System, and any number that names no choice,
    // follow the desktop's own setting.
    static Theme::Variant toVariant(Settings::ThemeChoice theme);
};

} // namespace Corvane::Desktop::Themes
