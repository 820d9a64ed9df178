#pragma once

#include "../IAssistantProvider.h"

#include <QStringList>

namespace Corvane::Assistant::Providers {

// The Anthropic Messages API: one streamed request per question, its events
// turned into one reply; and the list of models the key may use.
// Holds no state: the service makes a new one for each call.
class AnthropicProvider : public IAssistantProvider
{
public:
    static inline const QString name = QStringLiteral("Anthropic");
    static inline const QString answerPath = QStringLiteral("/v1/messages");
    static inline const QString modelsPath = QStringLiteral("/v1/models?limit=1000");
    static inline const QByteArray version = "2026-10-21";
    static inline const QByteArray beta = "server-side-fallback-2026-07-01";
    static constexpr int maxTokens = 16000;
    // Model families that take the beta header, "fallbacks" and "output_config".
    static inline const QStringList currentFamilies{
        QStringLiteral("claude-opus-5"), QStringLiteral("claude-sonnet-5"), QStringLiteral("claude-haiku-5"),
        QStringLiteral("claude-fable-5"), QStringLiteral("claude-mythos-5")};

    QCoro::Task<AssistantReply> askAsync(AssistantSettings settings, QString key, QString system,
                                         QList<AssistantMessage> messages, QList<AssistantAction> actions,
                                         TextCallback onText, std::stop_token cancel = {}) override;

    // One page of at most 1,000 models, newest first, undated ones last, ties by id.
    QCoro::Task<QList<AssistantModel>> listModelsAsync(AssistantSettings settings, QString key,
                                                       std::stop_token cancel = {}) override;

    // The model belongs to a current family: its id, trimmed, starts with one of
    // them, ignoring case.
    static bool isCurrent(const QString &model);
};

} // namespace Corvane::Assistant::Providers
