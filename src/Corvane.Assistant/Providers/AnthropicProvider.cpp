/*
 * Talks to the Anthropic Messages API. askAsync builds a JSON body through answerBody, which
 * groups the messages into turns with ProviderHttp::turns, shapes each turn with messageOf and the
 * actions with toolsOf. It then sends the request and feeds every server-sent event, in order, to
 * an AnswerReader. The reader collects text, tool calls by block index, the answering model, token
 * counts and the stop reason into a StreamedReply, and hands each text piece back so askAsync can
 * pass it to onText. Models of a current family get extra body fields and a beta header, both
 * decided by one isCurrent result.
 */
#include "AnthropicProvider.h"

#include "../AssistantException.h"
#include "ProviderHttp.h"
#include "ProviderJson.h"
#include "SseReader.h"
#include "StreamedReply.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>

namespace Corvane::Assistant::Providers {

using Core::Http::HttpRequest;
using Core::Http::HttpResponse;
using Core::Json::ordered_json;
using json = ProviderJson::json;
namespace Json = Core::Json;

namespace {

// Each action becomes a tool whose "input_schema" is its parameters parsed as JSON; answerBody
// adds the array only when there is at least one action.
ordered_json toolsOf(const QList<AssistantAction> &actions)
{
    ordered_json tools = ordered_json::array();
    for (const AssistantAction &action : actions) {
        ordered_json tool;
        tool["name"] = action.name;
        tool["description"] = action.description;
        tool["input_schema"] = ProviderHttp::parsedJson(action.parameters);
        tools.push_back(std::move(tool));
    }
    return tools;
}

// One turn as one message: a User or Assistant turn is its text; a run of
// Action messages is one assistant message of text and tool-use blocks; a run
// of Result messages one user message of tool results.
ordered_json messageOf(const QList<AssistantMessage> &turn)
{
    // The turn must hold at least one message; the role of its first message decides the shape of
    // the whole turn.
    const AssistantMessage &first = turn.first();
    ordered_json message;
    if (first.role == AssistantRole::Action) {
        message["role"] = "assistant";
        ordered_json content = ordered_json::array();
        for (const AssistantMessage &call : turn) {
            // A call's own text goes just before its tool-use block, so two calls where only the
            // first has text give text, tool_use, tool_use.
            if (!ProviderHttp::isBlank(call.text))
                content.push_back(ordered_json{{"type", "text"}, {"text", *call.text}});
            ordered_json use;
            use["type"] = "tool_use";
            // A missing id or action name is sent as an empty string rather than being left out of
            // the block.
            use["id"] = call.callId.value_or(QString());
            use["name"] = call.action.value_or(QString());
            use["input"] = ProviderHttp::parsedJson(call.arguments);
            content.push_back(std::move(use));
        }
        message["content"] = std::move(content);
    } else if (first.role == AssistantRole::Result) {
        message["role"] = "user";
        ordered_json content = ordered_json::array();
        for (const AssistantMessage &result : turn) {
            ordered_json block;
            block["type"] = "tool_result";
            block["tool_use_id"] = result.callId.value_or(QString());
            // A result without text still gets a block with empty content, so every Result message
            // keeps its tool_result block.
            block["content"] = result.text.value_or(QString());
            content.push_back(std::move(block));
        }
        message["content"] = std::move(content);
    } else {
        // Only the Assistant role maps to "assistant"; User and any other role are sent as "user".
        message["role"] = first.role == AssistantRole::Assistant ? "assistant" : "user";
        message["content"] = first.text.value_or(QString());
    }
    return message;
}

QByteArray answerBody(const AssistantSettings &settings, bool current, const QString &system,
                      const QList<AssistantMessage> &messages, const QList<AssistantAction> &actions)
{
    return ProviderHttp::json([&](ordered_json &body) {
        body["model"] = settings.model;
        body["max_tokens"] = AnthropicProvider::maxTokens;
        body["stream"] = true;
        body["system"] = system;
        // These two fields go only with current models, matching the beta header that askAsync
        // adds from the same flag.
        if (current) {
            body["fallbacks"] = "default";
            body["output_config"] = {{"effort", "medium"}};
        }
        if (!actions.isEmpty())
            body["tools"] = toolsOf(actions);
        ordered_json turns = ordered_json::array();
        for (const QList<AssistantMessage> &turn : ProviderHttp::turns(messages))
            turns.push_back(messageOf(turn));
        body["messages"] = std::move(turns);
    });
}

// The reply as the events build it up, one event after the other.
class AnswerReader
{
public:
    // The requested model stands in the reply until a message_start event names the model that
    // answered.
    AnswerReader(QString model, QString key)
        : m_answer(std::move(model)), m_key(std::move(key)) {}

    // Takes one event; answers the piece of answer text it carried, empty when none.
    QString apply(const SseEvent &event)
    {
        const json data = Json::parse(event.data.toUtf8());
        // The type is the data's "type" member when it has one, and otherwise the SSE event name;
        // an event with neither is skipped.
        const std::optional<QString> type =
            ProviderJson::member(data, "type") ? Json::stringMember(data, "type") : event.name;
        if (!type)
            return QString();

        if (*type == QLatin1String("content_block_start")) {
            const json *block = ProviderJson::member(data, "content_block");
            // Only tool_use blocks are opened here; text blocks need no entry because their text
            // comes in text_delta events.
            if (block && Json::stringMember(*block, "type") == QLatin1String("tool_use")) {
                const qint32 index = ProviderJson::int32(ProviderJson::required(data, "index"), "index");
                // The call starts with empty arguments, and input_json_delta events for the same
                // index then append to them.
                m_answer.calls[index] = StreamedReply::Call{ProviderJson::requiredText(*block, "id"),
                                                            ProviderJson::requiredText(*block, "name"), QString()};
            }
        } else if (*type == QLatin1String("content_block_delta")) {
            const json *delta = ProviderJson::member(data, "delta");
            const std::optional<QString> kind = delta ? Json::stringMember(*delta, "type") : std::nullopt;
            if (kind == QLatin1String("input_json_delta")) {
                const qint32 index = ProviderJson::int32(ProviderJson::required(data, "index"), "index");
                const auto block = m_answer.calls.find(index);
                // A JSON piece for an index that has no opened tool_use block is dropped.
                if (block != m_answer.calls.end()) {
                    if (const std::optional<QString> part = Json::stringMember(*delta, "partial_json"))
                        block->second.arguments += *part;
                }
            } else if (kind == QLatin1String("text_delta")) {
                // Text deltas are the only events that give onText a piece; the text is also added
                // to the full answer.
                const QString piece = ProviderJson::requiredText(*delta, "text");
                m_answer.text += piece;
                return piece;
            }
        } else if (*type == QLatin1String("message_start")) {
            if (const json *message = ProviderJson::member(data, "message")) {
                if (std::optional<QString> model = ProviderJson::optionalText(*message, "model"))
                    m_answer.model = std::move(*model);
                if (const json *usage = ProviderJson::object(*message, "usage")) {
                    if (const json *tokens = ProviderJson::member(*usage, "input_tokens"))
                        m_answer.inputTokens = ProviderJson::int32(*tokens, "input_tokens");
                }
            }
        } else if (*type == QLatin1String("message_delta")) {
            if (const json *delta = ProviderJson::member(data, "delta")) {
                // Each stop_reason given replaces the one before it.
                if (std::optional<QString> reason = Json::stringMember(*delta, "stop_reason"))
                    m_answer.stopReason = std::move(reason);
            }
            if (const json *usage = ProviderJson::object(data, "usage")) {
                if (const json *tokens = ProviderJson::member(*usage, "output_tokens"))
                    m_answer.outputTokens = ProviderJson::int32(*tokens, "output_tokens");
            }
        } else if (*type == QLatin1String("error")) {
            // An error event ends the answer as an AssistantException, with its message built by
            // errorMessage from the event data and the key.
            throw AssistantException(QStringLiteral("Anthropic stopped the answer: ")
                                     + ProviderHttp::errorMessage(event.data, m_key));
        }
        // Block ends, the message's end, keep-alives and other kinds of delta carry nothing kept.
        return QString();
    }

    // "refusal" is the stop reason by which this API marks a refused answer; it is passed to
    // StreamedReply::reply along with what was collected.
    AssistantReply reply() const { return m_answer.reply(QLatin1String("refusal")); }

private:
    StreamedReply m_answer;
    QString m_key;
};

std::optional<QDateTime> releasedAt(const std::optional<QString> &text)
{
    // Missing, blank or unparseable text gives no date, so one bad entry does not fail the whole
    // list.
    if (!text)
        return std::nullopt;
    QDateTime when = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    // A time written without an offset is UTC.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return when;
}

} // namespace

// Example: an id made of a family name in upper case plus a suffix, with spaces around it,
// matches; an id that holds a family name only further in does not.
bool AnthropicProvider::isCurrent(const QString &model)
{
    const QString id = model.trimmed();
    for (const QString &family : currentFamilies) {
        if (id.size() >= family.size() && Core::OrdinalIgnoreCase::equals(id.left(family.size()), family))
            return true;
    }
    return false;
}

QCoro::Task<AssistantReply> AnthropicProvider::askAsync(AssistantSettings settings, QString key, QString system,
                                                        QList<AssistantMessage> messages,
                                                        QList<AssistantAction> actions, TextCallback onText,
                                                        std::stop_token cancel)
{
    // Computed once, so the header and the body fields always agree.
    const bool current = isCurrent(settings.model);
    HttpRequest request("POST", QUrl(settings.endpointOrDefault() + answerPath));
    request.headers.set("x-api-key", key.toUtf8());
    request.headers.set("anthropic-version", version);
    request.headers.set("accept", "text/event-stream");
    if (current)
        request.headers.set("anthropic-beta", beta);
    request.setJsonBody(answerBody(settings, current, system, messages, actions));

    // The whole body arrives as one QByteArray; exchange moves it into the reader and leaves the
    // response's body empty.
    HttpResponse response = co_await ProviderHttp::sendAsync(std::move(request), name, key, cancel);
    AnswerReader answer(settings.model, key);
    auto events = SseReader::readAsync(std::exchange(response.body, QByteArray()), cancel);
    // Events are applied in order, and the next one is read only once onText's task has finished;
    // an empty piece or a missing callback skips the call.
    QCORO_FOREACH(const SseEvent &event, events) {
        const QString piece = answer.apply(event);
        if (onText && !piece.isEmpty())
            co_await onText(piece);
    }
    co_return answer.reply();
}

QCoro::Task<QList<AssistantModel>> AnthropicProvider::listModelsAsync(AssistantSettings settings, QString key,
                                                                      std::stop_token cancel)
{
    // modelsPath asks for up to 1,000 models; no further page is requested.
    HttpRequest request("GET", QUrl(settings.endpointOrDefault() + modelsPath));
    request.headers.set("x-api-key", key.toUtf8());
    request.headers.set("anthropic-version", version);
    const HttpResponse response = co_await ProviderHttp::sendAsync(std::move(request), name, key, cancel);

    const json root = Json::parse(response.body);
    QList<AssistantModel> models;
    if (const json *data = ProviderJson::array(root, "data")) {
        for (const json &element : *data) {
            const std::optional<QString> id = Json::stringMember(element, "id");
            // Entries without an id are skipped, and a missing display_name falls back to the id.
            if (!id || id->isEmpty())
                continue;
            models.append(AssistantModel{*id, Json::stringMember(element, "display_name").value_or(*id),
                                         releasedAt(Json::stringMember(element, "created_at"))});
        }
    }
    ProviderHttp::sortModels(models);
    co_return models;
}

} // namespace Corvane::Assistant::Providers
