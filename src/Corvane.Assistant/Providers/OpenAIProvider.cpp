/*
 * Talks to OpenAI's chat API. askAsync builds the body through answerBody, which puts the system
 * prompt first, groups the messages into turns with ProviderHttp::turns and shapes each turn with
 * appendMessages and the actions with toolsOf. It then sends the request and feeds each
 * server-sent event, in order up to the done marker, to an AnswerReader. The reader collects text
 * from the first choice, tool calls by index, the answering model, token counts and the finish
 * reason into a StreamedReply, handing each text piece back for onText. listModelsAsync keeps only
 * the ids that isChatModel accepts and sorts them.
 */
#include "OpenAIProvider.h"

#include "../AssistantException.h"
#include "ProviderHttp.h"
#include "ProviderJson.h"
#include "SseReader.h"
#include "StreamedReply.h"

namespace Corvane::Assistant::Providers {

using Core::Http::HttpRequest;
using Core::Http::HttpResponse;
using Core::Json::ordered_json;
using json = ProviderJson::json;
namespace Json = Core::Json;

namespace {

// The span of times a release date can hold: the years 1 to 9999.
constexpr qint64 earliestSeconds = -62135596800;
// createdAt checks the seconds against these bounds before handing them to QDateTime.
constexpr qint64 latestSeconds = 253402300799;

// Each action is wrapped as a "function" tool, with its parameters parsed as JSON under
// "parameters".
ordered_json toolsOf(const QList<AssistantAction> &actions)
{
    ordered_json tools = ordered_json::array();
    for (const AssistantAction &action : actions) {
        ordered_json function;
        function["name"] = action.name;
        function["description"] = action.description;
        function["parameters"] = ProviderHttp::parsedJson(action.parameters);
        ordered_json tool;
        tool["type"] = "function";
        tool["function"] = std::move(function);
        tools.push_back(std::move(tool));
    }
    return tools;
}

// One turn as chat messages: a User or Assistant turn is one message; a run of
// Action messages one assistant message with its tool calls; a run of Result
// messages one "tool" message per result.
void appendMessages(ordered_json &out, const QList<AssistantMessage> &turn)
{
    // The turn must hold at least one message; the role of its first message decides the shape of
    // the whole turn.
    const AssistantMessage &first = turn.first();
    if (first.role == AssistantRole::Action) {
        QStringList texts;
        ordered_json calls = ordered_json::array();
        for (const AssistantMessage &call : turn) {
            // The texts of all calls are joined by newlines into one content, so two calls with
            // "a" and "b" give "a\nb".
            if (!ProviderHttp::isBlank(call.text))
                texts.append(*call.text);
            ordered_json function;
            function["name"] = call.action.value_or(QString());
            // Arguments go as the text they arrived in, unparsed; blank ones become "{}", an empty
            // JSON object.
            function["arguments"] = ProviderHttp::isBlank(call.arguments) ? QStringLiteral("{}") : *call.arguments;
            ordered_json entry;
            entry["id"] = call.callId.value_or(QString());
            entry["type"] = "function";
            entry["function"] = std::move(function);
            calls.push_back(std::move(entry));
        }
        ordered_json message;
        message["role"] = "assistant";
        // With no text at all, the content is null rather than an empty string.
        message["content"] = texts.isEmpty() ? ordered_json(nullptr) : ordered_json(texts.join(QLatin1Char('\n')));
        message["tool_calls"] = std::move(calls);
        out.push_back(std::move(message));
    } else if (first.role == AssistantRole::Result) {
        // Each result is its own "tool" message, tied to its call by tool_call_id; a missing text
        // is sent empty.
        for (const AssistantMessage &result : turn) {
            ordered_json message;
            message["role"] = "tool";
            message["tool_call_id"] = result.callId.value_or(QString());
            message["content"] = result.text.value_or(QString());
            out.push_back(std::move(message));
        }
    } else {
        ordered_json message;
        message["role"] = first.role == AssistantRole::Assistant ? "assistant" : "user";
        message["content"] = first.text.value_or(QString());
        out.push_back(std::move(message));
    }
}

QByteArray answerBody(const AssistantSettings &settings, const QString &system,
                      const QList<AssistantMessage> &messages, const QList<AssistantAction> &actions)
{
    return ProviderHttp::json([&](ordered_json &body) {
        body["model"] = settings.model;
        body["stream"] = true;
        // include_usage asks the stream for token counts, which AnswerReader reads from each
        // chunk's "usage".
        body["stream_options"] = {{"include_usage", true}};
        body["max_completion_tokens"] = OpenAIProvider::maxCompletionTokens;
        ordered_json chat = ordered_json::array();
        // The system prompt goes as the first chat message, ahead of all turns.
        chat.push_back(ordered_json{{"role", "system"}, {"content", system}});
        for (const QList<AssistantMessage> &turn : ProviderHttp::turns(messages))
            appendMessages(chat, turn);
        body["messages"] = std::move(chat);
        if (!actions.isEmpty())
            body["tools"] = toolsOf(actions);
    });
}

// The reply as the chunks build it up, one chunk after the other.
class AnswerReader
{
public:
    // The requested model stands in the reply until a chunk names the model that answered.
    AnswerReader(QString model, QString key)
        : m_answer(std::move(model)), m_key(std::move(key)) {}

    // Takes one chunk; answers the piece of answer text it carried, empty when none.
    QString apply(const SseEvent &event)
    {
        const json chunk = Json::parse(event.data.toUtf8());
        // An error object in a chunk ends the answer as an AssistantException, with its message
        // built by errorMessage from the chunk data and the key.
        if (ProviderJson::object(chunk, "error"))
            throw AssistantException(QStringLiteral("OpenAI stopped the answer: ")
                                     + ProviderHttp::errorMessage(event.data, m_key));
        // Each chunk that names a model replaces the one named before.
        if (std::optional<QString> model = Json::stringMember(chunk, "model"))
            m_answer.model = std::move(*model);
        // Usage is read before choices, because the early return below would otherwise skip a
        // chunk that carries usage but no choices.
        if (const json *usage = ProviderJson::object(chunk, "usage")) {
            if (const json *tokens = ProviderJson::member(*usage, "prompt_tokens"))
                m_answer.inputTokens = ProviderJson::int32(*tokens, "prompt_tokens");
            if (const json *tokens = ProviderJson::member(*usage, "completion_tokens"))
                m_answer.outputTokens = ProviderJson::int32(*tokens, "completion_tokens");
        }
        const json *choices = ProviderJson::array(chunk, "choices");
        if (!choices || choices->empty())
            return QString();
        // Only one answer is asked for; any further choice is not ours.
        const json &choice = choices->front();

        QString piece;
        const json *delta = ProviderJson::member(choice, "delta");
        if (delta) {
            // Only the content text becomes a piece for onText; it is also added to the full
            // answer.
            if (std::optional<QString> content = Json::stringMember(*delta, "content")) {
                piece = std::move(*content);
                m_answer.text += piece;
            }
            if (const json *toolCalls = ProviderJson::array(*delta, "tool_calls")) {
                for (const json &element : *toolCalls)
                    applyToolCall(element);
            }
        }
        // Only a string finish_reason replaces the stored one, so chunks without one keep the
        // reason found so far.
        if (std::optional<QString> reason = Json::stringMember(choice, "finish_reason"))
            m_answer.stopReason = std::move(reason);
        return piece;
    }

    // "content_filter" is the finish reason by which this API marks a filtered answer; it is
    // passed to StreamedReply::reply along with what was collected.
    AssistantReply reply() const { return m_answer.reply(QLatin1String("content_filter")); }

private:
    // One tool-call delta: the first names the call, the later ones add pieces of
    // its arguments. A delta without an index is a call of its own, after those so far.
    void applyToolCall(const json &element)
    {
        const json *given = ProviderJson::member(element, "index");
        // Example: with calls at 0 and 1 already collected, a delta without an index goes to 2.
        const qint32 index = given ? ProviderJson::int32(*given, "index") : qint32(m_answer.calls.size());
        // operator[] opens an empty call the first time an index appears. Deltas at index 0 giving
        // the id and name, then arguments "{\"a\"" and ":1}", build one call with arguments
        // {"a":1}.
        StreamedReply::Call &call = m_answer.calls[index];
        if (std::optional<QString> id = Json::stringMember(element, "id"))
            call.id = std::move(*id);
        if (const json *function = ProviderJson::member(element, "function")) {
            if (std::optional<QString> name = Json::stringMember(*function, "name"))
                call.name = std::move(*name);
            if (std::optional<QString> arguments = Json::stringMember(*function, "arguments"))
                call.arguments += *arguments;
        }
    }

    StreamedReply m_answer;
    QString m_key;
};

std::optional<QDateTime> createdAt(const json &element)
{
    const json *created = ProviderJson::member(element, "created");
    // A missing or non-numeric "created" gives no date rather than failing the list.
    if (!created || !created->is_number())
        return std::nullopt;
    const qint64 seconds = ProviderJson::int64(*created, "created");
    // A number no calendar date can hold is no date at all, not a failed list.
    if (seconds < earliestSeconds || seconds > latestSeconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

bool OpenAIProvider::isChatModel(const QString &id)
{
    const QString lower = id.toLower();
    // Lower case makes the prefix and excluded-word checks ignore case; "o" followed by a digit
    // admits an id like "o9-x", while "omni" fails.
    const bool candidate = lower.startsWith(QLatin1String("gpt-"))
                           || (lower.size() >= 2 && lower[0] == QLatin1Char('o') && lower[1] >= QLatin1Char('0')
                               && lower[1] <= QLatin1Char('9'));
    if (!candidate)
        return false;
    // A candidate whose lower-case id contains any excluded word anywhere is dropped.
    for (const QString &word : excludedWords) {
        if (lower.contains(word))
            return false;
    }
    return true;
}

QCoro::Task<AssistantReply> OpenAIProvider::askAsync(AssistantSettings settings, QString key, QString system,
                                                     QList<AssistantMessage> messages, QList<AssistantAction> actions,
                                                     TextCallback onText, std::stop_token cancel)
{
    HttpRequest request("POST", QUrl(settings.endpointOrDefault() + answerPath));
    request.headers.set("Authorization", "Bearer " + key.toUtf8());
    request.headers.set("accept", "text/event-stream");
    request.setJsonBody(answerBody(settings, system, messages, actions));

    HttpResponse response = co_await ProviderHttp::sendAsync(std::move(request), name, key, cancel);
    AnswerReader answer(settings.model, key);
    auto events = SseReader::readAsync(std::exchange(response.body, QByteArray()), cancel);
    QCORO_FOREACH(const SseEvent &event, events) {
        // The done marker is checked before apply, so it never reaches the JSON parse; events
        // after it are not read.
        if (event.data == doneMarker)
            break;
        const QString piece = answer.apply(event);
        if (onText && !piece.isEmpty())
            co_await onText(piece);
    }
    co_return answer.reply();
}

QCoro::Task<QList<AssistantModel>> OpenAIProvider::listModelsAsync(AssistantSettings settings, QString key,
                                                                   std::stop_token cancel)
{
    HttpRequest request("GET", QUrl(settings.endpointOrDefault() + modelsPath));
    request.headers.set("Authorization", "Bearer " + key.toUtf8());
    const HttpResponse response = co_await ProviderHttp::sendAsync(std::move(request), name, key, cancel);

    const json root = Json::parse(response.body);
    QList<AssistantModel> models;
    if (const json *data = ProviderJson::array(root, "data")) {
        for (const json &element : *data) {
            const std::optional<QString> id = Json::stringMember(element, "id");
            if (!id || id->isEmpty() || !isChatModel(*id))
                continue;
            // The id serves as the display name as well.
            models.append(AssistantModel{*id, *id, createdAt(element)});
        }
    }
    ProviderHttp::sortModels(models);
    co_return models;
}

} // namespace Corvane::Assistant::Providers
