#pragma once

#include "AssistantModel.h"
#include "AssistantReply.h"
#include "AssistantRequest.h"
#include "AssistantSecrets.h"
#include "AssistantSettings.h"
#include "AssistantSettingsStore.h"
#include "IAssistantProvider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Corvane::Assistant {

// The assistant's engine: asks a question, lists a provider's models, makes a
// test call. Each call loads the saved settings and reads the key afresh (a save
// takes effect on the next question), turns the request into the message list
// with the CONTEXT block last, scrubs every text and argument that leaves, and
// turns network failures into sentences for the user. It keeps no conversation:
// the history travels in each request.
class AssistantService
{
public:
    using TextCallback = IAssistantProvider::TextCallback;

    // The most recent messages of a request's history that are sent.
    static constexpr qsizetype historyWindow = 20;
    static inline const QString testQuestion = QStringLiteral("Reply with the single word OK.");
    // The task of a follow-up round that only carries tool results.
    static inline const QString followUpTask = QStringLiteral("Carry on with the results of the actions above.");
    // The system instruction of every request.
    static const QString systemPrompt;

    // The store, and the secret store behind the keys, outlive the service.
    AssistantService(AssistantSettingsStore store, AssistantSecrets secrets);

    const AssistantSettingsStore &store() const noexcept { return m_store; }
    AssistantSecrets &secrets() noexcept { return m_secrets; }
    const AssistantSecrets &secrets() const noexcept { return m_secrets; }

    // When set, used for every call whatever vendor the settings name (tests);
    // otherwise a new provider for the settings' vendor is made per call.
    const std::shared_ptr<IAssistantProvider> &provider() const noexcept { return m_provider; }
    void setProvider(std::shared_ptr<IAssistantProvider> provider) { m_provider = std::move(provider); }

    // Asks the saved provider and model. AssistantException when the assistant is
    // not set up, the key is not saved, the provider cannot be reached, takes too
    // long, or rejects the request; the caller's stop propagates as
    // OperationCanceledException. onText may be empty.
    QCoro::Task<AssistantReply> askAsync(AssistantRequest request, TextCallback onText = {},
                                         std::stop_token cancel = {});
    // The models a key may use, before anything is saved: the given key trimmed,
    // or the saved one when none is given. It is not sent to an endpoint that
    // belongs to the other provider alone (AssistantException, see below).
    QCoro::Task<QList<AssistantModel>> modelsAsync(AssistantProvider provider, std::optional<QString> endpoint,
                                                   std::optional<QString> key, std::stop_token cancel = {});
    // Asks the saved provider and model the test question.
    QCoro::Task<AssistantReply> testAsync(std::stop_token cancel = {});

    // The messages sent for a request: the last messages of its history, scrubbed,
    // starting with a User message and without a trailing question or an
    // unanswered call, then the User message that carries the CONTEXT block.
    static QList<AssistantMessage> messages(const AssistantRequest &request);
    // The saved settings, checked; AssistantException when there are none or they fail.
    AssistantSettings ready() const;
    // A new provider for the vendor: OpenAI for OpenAI, Anthropic for any other value.
    static std::shared_ptr<IAssistantProvider> providerFor(AssistantProvider provider);

    // A key goes only to an endpoint of its own provider. The other provider
    // when the settings' endpoint (or their provider's public one) has the
    // origin of the other provider's endpoint (the one saved for it, or its
    // public one) and not that of this provider's own (the one saved for it, or
    // its public one): none when the key may go there. The same check guards
    // every request that carries a key, and a save asks before it makes such an
    // endpoint this provider's as well. A file that cannot be read throws Core::Error.
    std::optional<AssistantProvider> otherProviderAt(const AssistantSettings &settings) const;
    // AssistantException, naming both providers, when otherProviderAt gives one.
    void refuseOtherProvidersEndpoint(const AssistantSettings &settings) const;

private:
    std::shared_ptr<IAssistantProvider> providerOf(AssistantProvider provider) const;

    AssistantSettingsStore m_store;
    AssistantSecrets m_secrets;
    std::shared_ptr<IAssistantProvider> m_provider;
};

} // namespace Corvane::Assistant
