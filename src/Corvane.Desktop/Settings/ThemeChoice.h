#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Corvane::Desktop::Settings {

// The colour theme the user chose; "desktop.json" stores it by its name.
enum class ThemeChoice : std::int32_t {
    System = 0, // follow the desktop's light or dark setting (the default)
    Light = 1,
    Dark = 2,
};

// "System", "Light" or "Dark".
QString themeChoiceName(ThemeChoice choice);
// The choice of that name in any letter case; none for any other text.
std::optional<ThemeChoice> themeChoiceFromName(const QString &name);
// The choice of that number; none for a number that names no choice.
std::optional<ThemeChoice> themeChoiceFromNumber(std::int64_t number);

} // namespace Corvane::Desktop::Settings
