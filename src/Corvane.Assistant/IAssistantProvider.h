#pragma once

#include "AssistantAction.h"
#include "AssistantMessage.h"
#include "AssistantModel.h"
#include "AssistantReply.h"
#include "AssistantSettings.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <stop_token>

namespace Corvane::Assistant {

// One model vendor's connection. The service makes a new one for each call.
class IAssistantProvider
{
public:
    // Receives each non-empty piece of answer text as it is read; the stream is
    // read on only once the returned task has finished.
    using TextCallback = std::function<QCoro::Task<void>(QString)>;

    virtual ~IAssistantProvider() = default;

    // settings: checked settings; messages: built by the service, always ending
    // with the User message that carries the CONTEXT block; actions: empty when
    // none are offered; onText: may be empty. An answer the provider rejected
    // fails with AssistantException; network failures and time-outs propagate
    // as the HTTP client's own errors.
    virtual QCoro::Task<AssistantReply> askAsync(AssistantSettings settings, QString key, QString system,
                                                 QList<AssistantMessage> messages, QList<AssistantAction> actions,
                                                 TextCallback onText, std::stop_token cancel = {}) = 0;

    virtual QCoro::Task<QList<AssistantModel>> listModelsAsync(AssistantSettings settings, QString key,
                                                               std::stop_token cancel = {}) = 0;
};

} // namespace Corvane::Assistant
