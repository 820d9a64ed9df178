#pragma once

#include <Corvane.Assistant/AssistantAction.h>
#include <Corvane.Assistant/AssistantCall.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <stop_token>

namespace Corvane::Desktop::ViewModels {

// The tools a host hands to the assistant: what is offered to the model, and
// the function that runs one call inside the host. The assistant calls `run`
// on the UI thread, one call at a time; its text goes back to the model as the
// call's result. A failure becomes a failed result, a cancel stops the question.
struct AssistantActions
{
    using Run = std::function<QCoro::Task<QString>(Assistant::AssistantCall, std::stop_token)>;

    QList<Assistant::AssistantAction> offered; // in the order given to the provider
    Run run;
};

} // namespace Corvane::Desktop::ViewModels
