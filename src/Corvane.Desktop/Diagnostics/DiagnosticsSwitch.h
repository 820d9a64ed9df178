#pragma once

#include <QString>

#include <optional>

namespace Corvane::Desktop::Settings {
class SettingsStore;
}

namespace Corvane::Desktop::Diagnostics {

// Makes the diagnostics log follow the "Write a diagnostics log" setting, at
// once and after every save. A log that CORVANE_DIAGNOSTICS asks for stays on
// while the setting is off; one the setting turned on is turned off with it.
class DiagnosticsSwitch
{
public:
    DiagnosticsSwitch() = delete;

    // `folder`: where the log goes; none for the logs folder.
    static void follow(Settings::SettingsStore &store, std::optional<QString> folder = std::nullopt);
    static void apply(bool on, const std::optional<QString> &folder = std::nullopt);
};

} // namespace Corvane::Desktop::Diagnostics
