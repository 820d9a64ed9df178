/*
 * Keeps the diagnostics log in step with the settings. follow applies the current value once, then
 * registers a change callback that reapplies it with the same folder. apply turns the log on, or
 * off unless CORVANE_DIAGNOSTICS asks for it, and in every case refreshes the prepared
 * fatal-signal report.
 */
#include "DiagnosticsSwitch.h"

#include "FatalSignals.h"

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>

using Corvane::Core::Diagnostics::DiagnosticLog;

namespace Corvane::Desktop::Diagnostics {

void DiagnosticsSwitch::follow(Settings::SettingsStore &store, std::optional<QString> folder)
{
    apply(store.current().diagnostics, folder);
    store.onChanged(nullptr, [folder = std::move(folder)](const Settings::SettingsStore &changed) {
        apply(changed.current().diagnostics, folder);
    });
}

void DiagnosticsSwitch::apply(bool on, const std::optional<QString> &folder)
{
    if (on) {
        DiagnosticLog::turnOn(folder);
    } else if (DiagnosticLog::isOn()) {
        // An unset variable is passed as none, which is not the same as a variable that is set but
        // empty.
        const std::optional<QString> asked = qEnvironmentVariableIsSet("CORVANE_DIAGNOSTICS")
            ? std::optional(qEnvironmentVariable("CORVANE_DIAGNOSTICS"))
            : std::nullopt;
        if (!DiagnosticLog::isAskedFor(asked))
            DiagnosticLog::turnOff();
    }
    // The report a fatal signal writes names the log as it is now.
    FatalSignals::refresh();
}

} // namespace Corvane::Desktop::Diagnostics
