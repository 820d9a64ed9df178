#pragma once

#include <QCoroTask>
#include <QString>

namespace Corvane::Desktop::Dialogs {

// The yes/no question asked before every change to a vault.
class IDialogService
{
public:
    virtual ~IDialogService() = default;

    // Shows the question and one sentence that explains it; true only when the
    // user chose Yes. A failure to show the question fails the task.
    virtual QCoro::Task<bool> confirmAsync(QString question, QString detail) = 0;
};

} // namespace Corvane::Desktop::Dialogs
