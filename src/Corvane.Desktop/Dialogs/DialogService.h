#pragma once

#include "IDialogService.h"

#include <functional>

class QQuickWindow;

namespace Corvane::Desktop::Dialogs {

// Asks through a ConfirmWindow, window-modal over the window of the moment (the
// owner function is called anew for each question). With no window to ask over,
// the answer is no and nothing is shown, so the change does not happen. Each
// question gets a window of its own; the answer is awaited through the window's
// closing, never through a nested event loop.
class DialogService : public IDialogService
{
public:
    using OwnerFunction = std::function<QQuickWindow *()>;

    explicit DialogService(OwnerFunction owner);

    QCoro::Task<bool> confirmAsync(QString question, QString detail) override;

private:
    OwnerFunction m_owner;
};

} // namespace Corvane::Desktop::Dialogs
