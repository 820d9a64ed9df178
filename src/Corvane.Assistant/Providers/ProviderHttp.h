#pragma once

#include "../AssistantMessage.h"
#include "../AssistantModel.h"

#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Core/Json.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace Corvane::Assistant::Providers {

// What the two model providers share: the one HTTP client of every provider
// call, failure statuses turned into sentences for the user (with the key masked
// out of them), JSON request bodies, and the grouping of messages into turns.
// Knows neither vendor's wire format.
class ProviderHttp
{
public:
    ProviderHttp() = delete;

    // A whole answer, streamed ones included, must arrive within this time.
    static constexpr std::chrono::milliseconds timeout = std::chrono::minutes(10);
    // Redirects to the same origin followed per request, at most.
    static constexpr int maxRedirects = 10;
    // The longest error detail shown, in characters, before "..." is added.
    static constexpr qsizetype maxDetail = 400;

    // The client of every provider call. Start-up hands in one over the
    // process's network manager; until then a client of its own is made on
    // first use, with the time-out above.
    static Core::Http::HttpClient client();
    static void setClient(std::optional<Core::Http::HttpClient> client);

    // Sends the request through DiagnosticHttp (logged under "Azure") and answers
    // a success status. Before sending, a request that could leak the key is
    // refused with AssistantException: an address that is neither https nor (with
    // the test cloud) loopback http, and a header holding a line break or NUL.
    // Redirects are followed only within the same origin; one to another origin
    // fails with AssistantException. A failure status fails with AssistantException
    // whose sentence names the provider (name) and never holds the key. Network
    // failures, the time-out (TimeoutException) and the caller's stop
    // (OperationCanceledException) propagate unchanged.
    static QCoro::Task<Core::Http::HttpResponse> sendAsync(Core::Http::HttpRequest request, QString name,
                                                           std::optional<QString> key, std::stop_token cancel = {});

    // The error detail of an answer body: its "error"."message" when it has one,
    // else the whole body; the key replaced by "***", scrubbed, trimmed and cut to
    // 400 characters plus "...".
    static QString errorMessage(const QString &body, const std::optional<QString> &key);

    // A compact UTF-8 JSON body: the callback fills in the one request value.
    static QByteArray json(const std::function<void(Core::Json::ordered_json &)> &write);
    // The JSON value given as text; an empty object when it is blank or not JSON.
    static Core::Json::ordered_json parsedJson(const std::optional<QString> &json);

    // No text, or only white space: a message part both wire formats leave out.
    static bool isBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

    // The conversation grouped as both wire formats send it: every User and every
    // Assistant message on its own, and each run of Action or of Result messages together.
    static QList<QList<AssistantMessage>> turns(const QList<AssistantMessage> &messages);

    // A model list in the order the settings show it: newest first, undated
    // models last, ties by id (ordinal).
    static void sortModels(QList<AssistantModel> &models);
};

} // namespace Corvane::Assistant::Providers
