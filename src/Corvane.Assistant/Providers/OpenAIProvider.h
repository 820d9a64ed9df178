#pragma once

#include "../IAssistantProvider.h"

#include <QStringList>

namespace Corvane::Assistant::Providers {

// The OpenAI Chat Completions API: one streamed request per question, its
// chunks turned into one reply; and the list of chat models the key may use.
// Holds no state: the service makes a new one for each call.
class OpenAIProvider : public IAssistantProvider
{
public:
    static inline const QString name = QStringLiteral("OpenAI");
    static inline const QString answerPath = QStringLiteral("/v1/chat/completions");
    static inline const QString modelsPath = QStringLiteral("/v1/models");
    static constexpr int maxCompletionTokens = 16000;
    // The data of the event that ends the stream.
    static inline const QString doneMarker = QStringLiteral("[DONE]");
    // Words that mark a model as something other than a chat model.
    static inline const QStringList excludedWords{
        QStringLiteral("audio"),      QStringLiteral("realtime"), QStringLiteral("transcribe"),
        QStringLiteral("tts"),        QStringLiteral("embedding"), QStringLiteral("image"),
        QStringLiteral("moderation"), QStringLiteral("search"),   QStringLiteral("instruct"),
        QStringLiteral("whisper"),    QStringLiteral("dall-e"),   QStringLiteral("sora"),
        QStringLiteral("codex"),      QStringLiteral("computer-use")};

    QCoro::Task<AssistantReply> askAsync(AssistantSettings settings, QString key, QString system,
                                         QList<AssistantMessage> messages, QList<AssistantAction> actions,
                                         TextCallback onText, std::stop_token cancel = {}) override;

    // The chat models among the key's models, newest first, undated ones last, ties by id.
    QCoro::Task<QList<AssistantModel>> listModelsAsync(AssistantSettings settings, QString key,
                                                       std::stop_token cancel = {}) override;

    // A "gpt-" model or an "o" followed by a digit, in any case, and none of the
    // excluded words in it.
    static bool isChatModel(const QString &id);
};

} // namespace Corvane::Assistant::Providers
