#pragma once

#include <memory>

class QQuickWindow;

namespace Corvane::Assistant {
class AssistantService;
}

namespace Corvane::Desktop::Views {

// The "AI Assistant" set-up dialog: provider, key, model and endpoint, with the
// model listing and the test call.
class AssistantSettingsWindow
{
public:
    AssistantSettingsWindow() = delete;

    // Shows a new dialog over the saved settings, window-modal over the owner; it
    // closes on a good save, "Cancel" or Escape, and deletes itself (and its view
    // model) once closed. Returns the window.
    static QQuickWindow *show(QQuickWindow *owner, std::shared_ptr<Assistant::AssistantService> service);
};

} // namespace Corvane::Desktop::Views
