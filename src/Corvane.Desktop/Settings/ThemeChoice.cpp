/*
 * Converts theme choices to and from their stored names and numbers, with both lookups walking the
 * same list of the three choices.
 */
#include "ThemeChoice.h"

#include <array>

namespace Corvane::Desktop::Settings {

namespace {

const std::array<ThemeChoice, 3> All{ThemeChoice::System, ThemeChoice::Light, ThemeChoice::Dark};

} // namespace

QString themeChoiceName(ThemeChoice choice)
{
    switch (choice) {
    case ThemeChoice::Light:
        return QStringLiteral("Light");
    case ThemeChoice::Dark:
        return QStringLiteral("Dark");
    case ThemeChoice::System:
        break;
    }
    // System, and any value outside the enum, falls through the switch to "System".
    return QStringLiteral("System");
}

std::optional<ThemeChoice> themeChoiceFromName(const QString &name)
{
    // The names are ASCII, so ignoring case needs no Unicode rules.
    for (ThemeChoice choice : All)
        if (name.compare(themeChoiceName(choice), Qt::CaseInsensitive) == 0)
            return choice;
    return std::nullopt;
}

std::optional<ThemeChoice> themeChoiceFromNumber(std::int64_t number)
{
    for (ThemeChoice choice : All)
        if (number == static_cast<std::int64_t>(choice))
            return choice;
    return std::nullopt;
}

} // namespace Corvane::Desktop::Settings
