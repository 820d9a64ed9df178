/*
 * Sends every provider request through one shared client and turns failures into sentences for the
 * user. Before each hop goes out, sendAsync checks it with refuseUnsafeRequest. It follows
 * same-origin redirects by rewriting the request with redirected(), and sends any other failure
 * status to failureText, which takes its detail from errorMessage. The client sits in a
 * function-local optional: setClient may replace it at any time, and client() fills it on first
 * use. The other helpers build and read JSON bodies, group messages into turns and order model
 * lists.
 */
#include "ProviderHttp.h"

#include "../AssistantException.h"
#include "../AssistantSettings.h"

#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Diagnostics/DiagnosticHttp.h>
#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <Corvane.Core/Http/HttpStatus.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include <algorithm>

namespace Corvane::Assistant::Providers {

using Core::Http::HttpClient;
using Core::Http::HttpRequest;
using Core::Http::HttpResponse;
namespace Json = Core::Json;

namespace {

// The one slot that client() and setClient() share; as a function-local static it is built on
// first call, whatever the order of static start-up.
std::optional<HttpClient> &installedClient()
{
    static std::optional<HttpClient> client;
    return client;
}

bool holdsLineBreakOrNul(QByteArrayView text)
{
    // Any of the three bytes anywhere counts; an empty text holds none.
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

// A header that breaks its line would let text of ours, the key included,
// become headers or requests of its own: nothing such is sent.
void refuseUnsafeRequest(const HttpRequest &request, const QString &name, const std::optional<QString> &key)
{
    // The address is checked first, so an insecure endpoint fails before the key or the headers
    // are looked at.
    if (!AssistantSettings::mayCarryKey(request.url))
        throw AssistantException(QStringLiteral("The endpoint must start with https://, so the key and your "
                                                "schema never travel in the clear."));
    // The key is checked apart from the headers, so this failure can tell the user to paste it
    // again; a request without a key skips it.
    if (key && holdsLineBreakOrNul(key->toUtf8()))
        throw AssistantException(QStringLiteral("The ") + name
                                 + QStringLiteral(" key holds a line break or a NUL character, so it was not "
                                                  "sent. Paste the key again, and save it."));
    for (const auto &[header, value] : request.headers.fields()) {
        if (holdsLineBreakOrNul(header) || holdsLineBreakOrNul(value))
            throw AssistantException(name
                                     + QStringLiteral(" was not asked: a header of the request holds a line break "
                                                      "or a NUL character."));
    }
}

bool isRedirect(int status)
{
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect leads, the way browsers and HTTP clients follow one: a POST
// turns into a GET without content after 301 and 302, anything but HEAD after
// 303; 307 and 308 repeat the request as it was.
HttpRequest redirected(HttpRequest request, int status, const QUrl &target)
{
    // Example: a POST answered with 302 becomes a GET with no body, while a POST answered with
    // 307, or a GET answered with 301, keeps its method and body.
    const bool toGet = ((status == 300 || status == 301 || status == 302) && request.method == "POST")
                       || (status == 303 && request.method != "HEAD");
    if (toGet) {
        request.method = "GET";
        request.body.reset();
        // With the body gone, its Content-Type would describe nothing; the other headers stay as
        // they were.
        request.headers.remove("Content-Type");
    }
    // The target comes in already resolved against the old URL and checked for origin by
    // sendAsync.
    request.url = target;
    return request;
}

QString failureText(int status, const QString &name, const QString &body, const std::optional<QString> &key)
{
    // 401 and 403 add what to do with the key; 429 leaves out the body's detail; any other status
    // quotes its number, so 500 gives "<name> said 500: <detail>".
    switch (status) {
    case 401:
        return name + QStringLiteral(" refused the key: ") + ProviderHttp::errorMessage(body, key)
               + QStringLiteral(" Check it, and save it again.");
    case 403:
        return name + QStringLiteral(" would not allow this with the key: ") + ProviderHttp::errorMessage(body, key)
               + QStringLiteral(" Check the key's permissions, and save it again if you change them.");
    case 429:
        return name + QStringLiteral(" is rate limiting this key. Wait a moment and ask again.");
    default:
        return name + QStringLiteral(" said ") + QString::number(status) + QStringLiteral(": ")
               + ProviderHttp::errorMessage(body, key);
    }
}

} // namespace

HttpClient ProviderHttp::client()
{
    std::optional<HttpClient> &client = installedClient();
    if (!client) {
        // Lives as long as the application, like the client it serves.
        auto *network = new QNetworkAccessManager(QCoreApplication::instance());
        HttpClient::configure(*network);
        // A client built here carries the ten-minute timeout; one handed in through setClient
        // keeps whatever it was built with.
        client.emplace(network, timeout);
    }
    return *client;
}

void ProviderHttp::setClient(std::optional<HttpClient> client)
{
    // Passing nullopt empties the slot, so the next client() call builds a fresh default one.
    installedClient() = std::move(client);
}

QCoro::Task<HttpResponse> ProviderHttp::sendAsync(HttpRequest request, QString name, std::optional<QString> key,
                                                  std::stop_token cancel)
{
    // redirects counts the hops already followed, and the request is rewritten in place on each
    // one; with maxRedirects at 10, the eleventh redirect in a row is not followed and fails
    // through failureText with its 3xx status.
    for (int redirects = 0;; ++redirects) {
        // Run on every hop, so a redirected URL must also pass mayCarryKey before anything is
        // sent.
        refuseUnsafeRequest(request, name, key);
        HttpResponse response = co_await Core::Diagnostics::DiagnosticHttp::sendAsync(client(), request, cancel);
        if (Core::Http::HttpStatus::isSuccess(response.statusCode))
            co_return response;

        // A redirect without a Location header is not followed and fails like any other status.
        const std::optional<QByteArray> location = response.headers.value("Location");
        if (isRedirect(response.statusCode) && location && redirects < maxRedirects) {
            // resolved() lets a relative Location such as "/v1/x" keep the current scheme, host
            // and port.
            const QUrl target = request.url.resolved(QUrl(QString::fromUtf8(*location)));
            // The origin is compared with the current request's URL, not the first one; a target
            // that is not valid is refused before anything is sent there.
            if (!target.isValid() || !Core::AzureEndpoints::isSameOrigin(target, request.url))
                throw AssistantException(
                    name + QStringLiteral(" redirected the request to another address (")
                    + (target.isValid() ? Core::AzureEndpoints::originOf(target) : QStringLiteral("not valid"))
                    + QStringLiteral("). It was not followed, so the key was not sent there; check the endpoint "
                                     "in the assistant settings."));
            request = redirected(std::move(request), response.statusCode, target);
            continue;
        }
        throw AssistantException(failureText(response.statusCode, name, response.text(), key));
    }
}

QString ProviderHttp::errorMessage(const QString &body, const std::optional<QString> &key)
{
    // Starts as the whole body, so any path that finds no message keeps it.
    QString detail = body;
    try {
        const Json::json document = Json::parse(body.toUtf8());
        if (document.is_object()) {
            const auto error = document.find("error");
            if (error != document.end() && error->is_object()) {
                // Only an "error" object with a "message" replaces the body; any other shape of
                // answer leaves the whole body as the detail.
                if (std::optional<QString> message = Json::stringMember(*error, "message"))
                    detail = *message;
            }
        }
    } catch (const Json::json::exception &) {
        // Not JSON: the whole body is the detail.
    }
    // The key is masked before scrubbing, so it is gone whatever shape it has; an empty key is
    // left alone.
    if (key && !key->isEmpty())
        detail.replace(*key, QStringLiteral("***"), Qt::CaseSensitive);
    // Trimmed after scrubbing, so the length check below counts only what is shown.
    detail = Core::Diagnostics::SecretScrubber::scrub(detail).trimmed();
    if (detail.size() <= maxDetail)
        return detail;
    // Half of a character pair is no character: the cut keeps whole ones.
    qsizetype cut = maxDetail;
    // Example: with maxDetail at 400, when character 400 is the high half of a pair, 399
    // characters are kept and "..." follows.
    if (detail[cut - 1].isHighSurrogate())
        --cut;
    return detail.left(cut) + QStringLiteral("...");
}

QByteArray ProviderHttp::json(const std::function<void(Json::ordered_json &)> &write)
{
    // ordered_json keeps members in the order the callback writes them.
    Json::ordered_json value;
    write(value);
    return Json::dump(value);
}

Json::ordered_json ProviderHttp::parsedJson(const std::optional<QString> &json)
{
    // Blank, missing or unparsable text all read as an empty object; text that parses to another
    // kind of value comes back as it is.
    if (!json || json->trimmed().isEmpty())
        return Json::ordered_json::object();
    try {
        return Json::parse<Json::ordered_json>(json->toUtf8());
    } catch (const Json::json::exception &) {
        return Json::ordered_json::object();
    }
}

QList<QList<AssistantMessage>> ProviderHttp::turns(const QList<AssistantMessage> &messages)
{
    QList<QList<AssistantMessage>> turns;
    QList<AssistantMessage> current;
    // Example: User, Action, Action, Result, Assistant, User gives [User], [Action, Action],
    // [Result], [Assistant], [User]; two User messages in a row still make two turns.
    for (const AssistantMessage &message : messages) {
        const bool standsAlone = message.role == AssistantRole::User || message.role == AssistantRole::Assistant;
        if (!current.isEmpty() && (standsAlone || message.role != current.first().role))
            turns.append(std::exchange(current, {}));
        current.append(message);
    }
    // An empty message list gives no turns at all.
    if (!current.isEmpty())
        turns.append(current);
    return turns;
}

void ProviderHttp::sortModels(QList<AssistantModel> &models)
{
    // stable_sort keeps equal models in their input order; the id tie-break is a plain QString
    // comparison.
    std::stable_sort(models.begin(), models.end(), [](const AssistantModel &a, const AssistantModel &b) {
        // Example: a dated model comes before an undated one; two dated ones compare newest first;
        // an undated pair, or two with equal dates, falls to the id, so "a" comes before "b".
        if (a.released.has_value() != b.released.has_value())
            return a.released.has_value();
        if (a.released && *a.released != *b.released)
            return *a.released > *b.released;
        return a.id < b.id;
    });
}

} // namespace Corvane::Assistant::Providers
