#pragma once

#include "IDialogService.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QQuickWindow;
class QWindow;

namespace Corvane::Desktop::Dialogs {

// Asks through a ConfirmWindow, window-modal over the window of the moment (the
// owner function is called anew for each question). With no window to ask over,
// the answer is no and nothing is shown, so the change does not happen. Each
// question gets a window of its own; the answer is awaited through the window's
// closing, never through a nested event loop. A question asked while another is
// open over the same owner is stacked on that one: two window-modal windows of one
// owner would block each other, and neither could be answered.
//
// A question still open when the service or the window it was asked over goes
// away closes, and ends as no: nobody is left to act on a yes.
class DialogService : public IDialogService
{
public:
    using OwnerFunction = std::function<QQuickWindow *()>;

    explicit DialogService(OwnerFunction owner);
    ~DialogService() override;
    DialogService(const DialogService &) = delete;
    DialogService &operator=(const DialogService &) = delete;

    QCoro::Task<bool> confirmAsync(QString question, QString detail) override;

private:
    using OpenWindows = QList<QPointer<QQuickWindow>>;

    // The newest open question over the owner, or the owner itself.
    QWindow *topOf(QQuickWindow *owner) const;

    OwnerFunction m_owner;
    // Questions still open, oldest first. Each question's wait holds the list,
    // not the service: the wait may end after the service is gone.
    std::shared_ptr<OpenWindows> m_open = std::make_shared<OpenWindows>();
};

} // namespace Corvane::Desktop::Dialogs
