#pragma once

class QQuickWindow;

namespace Corvane::Desktop::Settings {
class SettingsStore;
}

namespace Corvane::Desktop::Views {

// The "Settings" dialog over the desktop settings: the tenant, the rules file,
// the sign-in through az login, the theme and the diagnostics log.
class SettingsWindow
{
public:
    SettingsWindow() = delete;

    // Shows a new dialog over a fresh copy of the settings in force, window-modal
    // over the owner; it closes on a good save, "Cancel" or Escape, and deletes
    // itself (and its view model) once closed. Returns the window.
    static QQuickWindow *show(QQuickWindow *owner, Settings::SettingsStore &store);
};

} // namespace Corvane::Desktop::Views
