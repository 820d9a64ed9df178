/*
 * Talks to one vault's secrets REST API over HTTP. Each public method checks its name and version
 * segments, builds an address carrying the api-version, and sends through Call. sendAsync retries
 * transient failures. authorizedAsync learns the vault's Bearer challenge with a token-less probe
 * and attaches a token. tokenAsync fetches tokens one at a time through the gate. pipelineAsync
 * runs the configured per-retry policies before the transport. The challenge, token and gate live
 * in a shared State, so in-flight requests keep it alive. Listings follow nextLink only to the
 * vault's own origin, and the wait methods poll until an item reads back.
 */
#include "SecretClient.h"

#include "BearerChallenge.h"
#include "KeyVaultRequestException.h"

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/Async/AsyncLimiter.h>
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpRequestException.h>

#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace Corvane::Vault::KeyVault {

using Corvane::Core::AzureEndpoints;
using Corvane::Core::Error;
using Corvane::Core::Http::HttpClient;
using Corvane::Core::Http::HttpRequest;
using Corvane::Core::Http::HttpResponse;
using Corvane::Core::Identity::AccessToken;
using Corvane::Core::Identity::TokenCredential;
using Corvane::Core::Identity::TokenRequestContext;
using std::chrono::milliseconds;

namespace {

// A token this close to its end is not sent any more: it could expire on the way.
constexpr auto tokenRefreshMargin = std::chrono::minutes(5);

// Timeouts, throttling and server errors that may pass on their own; any other error status fails
// without another attempt.
bool isRetriableStatus(int status)
{
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// "Retry-After" in seconds or as an HTTP date; none when absent or unreadable.
std::optional<milliseconds> retryAfterOf(const HttpResponse &answer)
{
    const auto header = answer.headers.value("Retry-After");
    if (!header)
        return std::nullopt;
    // Seconds may carry a fraction: "1.5" waits 1500 ms, rounded up. A negative number counts as
    // unreadable.
    const QString text = QString::fromLatin1(*header).trimmed();
    bool isNumber = false;
    const double seconds = text.toDouble(&isNumber);
    if (isNumber)
        return seconds >= 0 ? std::optional(milliseconds(qint64(std::ceil(seconds * 1000)))) : std::nullopt;
    // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT", always in English and GMT.
    QString stamp = text;
    if (stamp.endsWith(QLatin1String(" GMT")))
        stamp.chop(4);
    // QLocale::c() reads the English day and month names whatever the user's locale is.
    QDateTime when = QLocale::c().toDateTime(stamp, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    when.setTimeZone(QTimeZone::utc());
    if (!when.isValid())
        return std::nullopt;
    // A date already past gives zero, so the next attempt follows at once.
    return milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when)));
}

// Vault times are seconds since the Unix epoch. A non-object, a missing field or a non-numeric
// field gives none.
std::optional<QDateTime> unixTime(const nlohmann::json &object, const char *name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_float()) {
        // Converting a double outside the integer range is undefined behaviour.
        const double seconds = it->get<double>();
        // The negated test also rejects NaN, for which every comparison is false. Fractions of a
        // second are cut off.
        if (!(std::abs(seconds) < 1e15))
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
    }
    return QDateTime::fromSecsSinceEpoch(it->get<qint64>(), Qt::UTC);
}

void checkSegment(const QString &text, const char *what)
{
    // Names and versions become path segments, where "." and ".." would be read as dot segments of
    // the path. These values, and empty ones, throw ArgumentException before any request is made.
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        throw Corvane::Core::ArgumentException(QStringLiteral("A secret %1 must not be empty, \".\" or \"..\".")
                                                   .arg(QLatin1String(what)),
                                               QLatin1String(what));
}

} // namespace

// Shared by the client and every request started from it. The challenge and token fields are
// learnt and replaced while requests run.
struct SecretClient::State
{
    QUrl vaultUri;
    std::shared_ptr<TokenCredential> credential;
    HttpClient transport;
    SecretClientOptions options;
    // Only a loopback test vault may ask for a token outside its own domain.
    bool domainCheckRelaxed = false;

    // challenge is the vault's latest Bearer challenge; tokenFor is the challenge the cached token
    // was issued for. A token is reused only while the two are equal.
    std::optional<BearerChallenge> challenge;
    std::optional<AccessToken> token;
    std::optional<BearerChallenge> tokenFor;
    // One token request (or one first, token-less probe of the vault) at a time.
    Corvane::Core::Async::AsyncLimiter gate{1};

    State(HttpClient http) : transport(std::move(http)) {}
};

// The steps of one request, static so that a request may outlive the client
// object it was started on: each holds the shared state.
struct SecretClient::Call
{
    using StatePtr = std::shared_ptr<State>;

    static QCoro::Task<HttpResponse> sendAsync(StatePtr state, HttpRequest request, bool mayRepeatUnanswered,
                                               std::stop_token cancel);
    static QCoro::Task<nlohmann::json> sendForJsonAsync(StatePtr state, HttpRequest request, bool mayRepeatUnanswered,
                                                        std::stop_token cancel);
    static QCoro::Task<HttpResponse> authorizedAsync(StatePtr state, HttpRequest request, std::stop_token cancel);
    static QCoro::Task<QString> tokenAsync(StatePtr state, std::stop_token cancel);
    static QCoro::Task<HttpResponse> pipelineAsync(StatePtr state, std::size_t index, HttpRequest request,
                                                   std::stop_token cancel);
    static BearerChallenge readChallenge(const State &state, const HttpResponse &answer);
    static milliseconds backOff(const SecretClientOptions &options, int attempt);
    static QCoro::Task<void> delayAsync(StatePtr state, milliseconds wait, std::stop_token cancel);
};

SecretClient::SecretClient(QUrl vaultUri, std::shared_ptr<TokenCredential> credential, HttpClient transport,
                           const AzureEndpoints &endpoints, SecretClientOptions options)
    : m_state(std::make_shared<State>(std::move(transport)))
{
    // Rejects invalid or relative addresses and any the endpoints deem unfit for credentials. The
    // message strips user info, so no user name or password is echoed.
    if (!vaultUri.isValid() || vaultUri.isRelative() || !endpoints.isSafeForCredentials(vaultUri))
        throw Error(QStringLiteral("\"%1\" is not a vault address Corvane may sign in to: it must start with https://.")
                        .arg(vaultUri.toString(QUrl::RemoveUserInfo)));
    m_state->vaultUri = vaultUri.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    m_state->credential = std::move(credential);
    m_state->options = std::move(options);
    // Relaxed only when the endpoints allow loopback HTTP and this address is such a loopback
    // address.
    m_state->domainCheckRelaxed = endpoints.allowsLoopbackHttp && AzureEndpoints::isLoopbackHttp(vaultUri);
}

const QUrl &SecretClient::vaultUri() const
{
    return m_state->vaultUri;
}

// Each segment is percent-encoded on its own, so a '/' or '?' in a name stays inside its segment.
// For example, ["secrets", "a/b"] gives the path "/secrets/a%2Fb", and the api-version query
// replaces any other.
QUrl SecretClient::address(const QStringList &segments) const
{
    QString path;
    for (const QString &segment : segments)
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    QUrl url = m_state->vaultUri;
    url.setPath(path, QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api-version"), m_state->options.serviceVersion);
    url.setQuery(query);
    return url;
}

QCoro::Task<KeyVaultSecret> SecretClient::getSecretAsync(QString name, QString version, std::stop_token cancel) const
{
    checkSegment(name, "name");
    QStringList segments{QStringLiteral("secrets"), name};
    // An empty version asks for the latest one.
    if (!version.isEmpty()) {
        checkSegment(version, "version");
        segments.append(version);
    }
    // The copied pointer keeps the state alive across the co_awaits even if this client object is
    // destroyed first.
    auto state = m_state;
    HttpRequest request("GET", address(segments));
    // Repeated when unanswered: a read changes nothing in the vault.
    const nlohmann::json bundle = co_await Call::sendForJsonAsync(state, std::move(request), true, cancel);
    co_return readSecret(bundle);
}

QCoro::Task<std::vector<SecretProperties>> SecretClient::getPropertiesOfSecretsAsync(std::stop_token cancel) const
{
    QUrl first = address(QStringList{QStringLiteral("secrets")});
    // A 404 on any page fails the listing.
    co_return co_await listAsync(std::move(first), false, &readProperties, cancel);
}

QCoro::Task<std::vector<SecretProperties>> SecretClient::getPropertiesOfSecretVersionsAsync(QString name,
                                                                                            std::stop_token cancel) const
{
    checkSegment(name, "name");
    QUrl first = address(QStringList{QStringLiteral("secrets"), name, QStringLiteral("versions")});
    co_return co_await listAsync(std::move(first), false, &readProperties, cancel);
}

QCoro::Task<std::vector<SecretProperties>> SecretClient::getPropertiesOfSecretVersionsUntilGoneAsync(
    QString name, std::stop_token cancel) const
{
    checkSegment(name, "name");
    QUrl first = address(QStringList{QStringLiteral("secrets"), name, QStringLiteral("versions")});
    // Unlike the method above, a 404 on any page ends the listing with the versions read so far,
    // which is empty when the first page is a 404.
    co_return co_await listAsync(std::move(first), true, &readProperties, cancel);
}

QCoro::Task<std::vector<DeletedSecret>> SecretClient::getDeletedSecretsAsync(std::stop_token cancel) const
{
    QUrl first = address(QStringList{QStringLiteral("deletedsecrets")});
    co_return co_await listAsync(std::move(first), false, &readDeletedSecret, cancel);
}

QCoro::Task<KeyVaultSecret> SecretClient::setSecretAsync(QString name, QString value,
                                                         std::optional<QString> contentType,
                                                         std::stop_token cancel) const
{
    checkSegment(name, "name");
    nlohmann::ordered_json body;
    body["value"] = value;
    // Without a content type the field is left out of the body, not sent empty.
    if (contentType)
        body["contentType"] = *contentType;
    HttpRequest request("PUT", address(QStringList{QStringLiteral("secrets"), name}));
    request.setJsonBody(Corvane::Core::Json::dump(body));
    auto state = m_state;
    // An unanswered PUT may be repeated; at most it writes the same value and content type once
    // more.
    const nlohmann::json bundle = co_await Call::sendForJsonAsync(state, std::move(request), true, cancel);
    co_return readSecret(bundle);
}

QCoro::Task<DeletedSecret> SecretClient::startDeleteSecretAsync(QString name, std::stop_token cancel) const
{
    checkSegment(name, "name");
    auto state = m_state;
    HttpRequest request("DELETE", address(QStringList{QStringLiteral("secrets"), name}));
    // Not repeated when unanswered, since the vault may already have acted on the DELETE.
    const nlohmann::json bundle = co_await Call::sendForJsonAsync(state, std::move(request), false, cancel);
    co_return readDeletedSecret(bundle);
}

QCoro::Task<void> SecretClient::waitForDeleteAsync(QString name, std::stop_token cancel) const
{
    checkSegment(name, "name");
    QStringList segments{QStringLiteral("deletedsecrets"), name};
    // The deletion counts as finished once the name reads back among the deleted secrets.
    co_await waitUntilReadableAsync(std::move(segments), cancel);
}

QCoro::Task<SecretProperties> SecretClient::startRecoverDeletedSecretAsync(QString name, std::stop_token cancel) const
{
    checkSegment(name, "name");
    auto state = m_state;
    HttpRequest request("POST", address(QStringList{QStringLiteral("deletedsecrets"), name, QStringLiteral("recover")}));
    const nlohmann::json bundle = co_await Call::sendForJsonAsync(state, std::move(request), false, cancel);
    co_return readProperties(bundle);
}

QCoro::Task<void> SecretClient::waitForRecoverAsync(QString name, std::stop_token cancel) const
{
    checkSegment(name, "name");
    QStringList segments{QStringLiteral("secrets"), name};
    // The recovery counts as finished once the secret reads back under its own name.
    co_await waitUntilReadableAsync(std::move(segments), cancel);
}

// Polls with GET until the address answers or refuses with 403. A 404 waits pollInterval and tries
// again; any other error propagates. TimeoutException follows once the clock deadline or the
// summed pauses reach waitLimit. For example, with waitLimit 30 s and pollInterval 2 s, the summed
// pauses reach 30 s after 15 waits, so the 16th failed poll throws.
QCoro::Task<void> SecretClient::waitUntilReadableAsync(QStringList segments, std::stop_token cancel) const
{
    auto state = m_state;
    const QUrl url = address(segments);
    const auto deadline = std::chrono::steady_clock::now() + state->options.waitLimit;
    // The pauses between polls count against the limit too, so that a wait on a
    // delay handed in by the options ends after as many polls as a real one.
    milliseconds paused{0};
    while (true) {
        bool done = false;
        try {
            HttpRequest request("GET", url);
            co_await Call::sendAsync(state, std::move(request), true, cancel);
            done = true;
        } catch (const KeyVaultRequestException &error) {
            // A refused read still proves the item is there: the operation is over.
            if (error.status() == 403)
                done = true;
            else if (error.status() != 404)
                throw;
        }
        if (done)
            co_return;
        if (std::chrono::steady_clock::now() >= deadline || paused >= state->options.waitLimit)
            throw Corvane::Core::TimeoutException(
                QStringLiteral("The vault at %1 did not finish the change of \"%2\" within %3 seconds.")
                    .arg(state->vaultUri.host(), segments.value(1))
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(state->options.waitLimit).count()));
        co_await Call::delayAsync(state, state->options.pollInterval, cancel);
        paused += state->options.pollInterval;
    }
}

// Follows nextLink pages, calling read on each item of each page's "value" array. A page without
// that array adds nothing, but its link is still followed.
template<typename Item>
QCoro::Task<std::vector<Item>> SecretClient::listAsync(QUrl first, bool notFoundEnds,
                                                       Item (*read)(const nlohmann::json &),
                                                       std::stop_token cancel) const
{
    auto state = m_state;
    std::vector<Item> items;
    // Links already followed; a vault that sends the same link again cannot keep the loop running
    // forever.
    QSet<QString> seen;
    QUrl next = std::move(first);
    while (true) {
        HttpRequest request("GET", next);
        nlohmann::json page;
        try {
            page = co_await Call::sendForJsonAsync(state, std::move(request), true, cancel);
        } catch (const KeyVaultRequestException &error) {
            if (!notFoundEnds || error.status() != 404)
                throw;
            break;
        }
        // Each page is read as it comes, between the network's waits, rather
        // than every page at the end in one stretch of the event loop.
        if (const auto value = page.find("value"); value != page.end() && value->is_array()) {
            for (const auto &item : *value)
                items.push_back(read(item));
        }
        const QString link = Corvane::Core::Json::stringMember(page, "nextLink").value_or(QString());
        if (link.isEmpty())
            break;
        // Strict parsing turns a malformed link into an invalid URL, which the check below
        // rejects.
        next = QUrl(link, QUrl::StrictMode);
        // The token goes along with the next request: only to the vault itself.
        if (!next.isValid() || next.isRelative() || !AzureEndpoints::isSameOrigin(next, state->vaultUri))
            throw Error(QStringLiteral("The vault at %1 sent a next-page link to another address; the listing was "
                                       "stopped and no token was sent there.")
                            .arg(state->vaultUri.host()));
        if (seen.contains(link))
            throw Error(QStringLiteral("The vault at %1 sent the same next-page link twice; the listing was stopped.")
                            .arg(state->vaultUri.host()));
        seen.insert(link);
        // A link without an api-version gets the client's; a link that carries its own keeps it.
        if (!QUrlQuery(next).hasQueryItem(QStringLiteral("api-version"))) {
            QUrlQuery query(next);
            query.addQueryItem(QStringLiteral("api-version"), state->options.serviceVersion);
            next.setQuery(query);
        }
    }
    co_return items;
}

// Name and version come from the id's path. "/secrets/db/abc" gives name "db" and version "abc",
// while "/deletedsecrets/db" gives the name and no version. Fields missing or of another JSON type
// stay unset.
SecretProperties SecretClient::readProperties(const nlohmann::json &item)
{
    using Corvane::Core::Json::stringMember;
    SecretProperties properties;
    properties.id = QUrl(stringMember(item, "id").value_or(QString()));
    const QStringList segments = properties.id.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    properties.name = segments.value(1);
    properties.version = segments.value(0) == QLatin1String("secrets") ? segments.value(2) : QString();
    properties.contentType = stringMember(item, "contentType");
    if (item.is_object()) {
        if (const auto managed = item.find("managed"); managed != item.end() && managed->is_boolean())
            properties.managed = managed->get<bool>();
        if (const auto attributes = item.find("attributes"); attributes != item.end() && attributes->is_object()) {
            if (const auto enabled = attributes->find("enabled"); enabled != attributes->end() && enabled->is_boolean())
                properties.enabled = enabled->get<bool>();
            properties.createdOn = unixTime(*attributes, "created");
            properties.updatedOn = unixTime(*attributes, "updated");
            properties.expiresOn = unixTime(*attributes, "exp");
        }
    }
    return properties;
}

KeyVaultSecret SecretClient::readSecret(const nlohmann::json &bundle)
{
    // The value is none when the bundle has no "value" string.
    return KeyVaultSecret{readProperties(bundle), Corvane::Core::Json::stringMember(bundle, "value")};
}

DeletedSecret SecretClient::readDeletedSecret(const nlohmann::json &bundle)
{
    DeletedSecret deleted;
    deleted.properties = readProperties(bundle);
    // A deleted item may lack an id. Its name then comes from the recovery id:
    // "/deletedsecrets/db" splits at '/' into an empty first part, so index 2 is "db".
    if (const auto recoveryId = Corvane::Core::Json::stringMember(bundle, "recoveryId")) {
        deleted.recoveryId = QUrl(*recoveryId);
        // The identifier of a deleted secret is its recovery id; its name is there.
        if (deleted.properties.name.isEmpty())
            deleted.properties.name = deleted.recoveryId->path(QUrl::FullyDecoded).section(QLatin1Char('/'), 2, 2);
    }
    deleted.deletedOn = unixTime(bundle, "deletedDate");
    deleted.scheduledPurgeDate = unixTime(bundle, "scheduledPurgeDate");
    return deleted;
}

QCoro::Task<nlohmann::json> SecretClient::Call::sendForJsonAsync(StatePtr state, HttpRequest request,
                                                                 bool mayRepeatUnanswered, std::stop_token cancel)
{
    const HttpResponse answer = co_await sendAsync(state, std::move(request), mayRepeatUnanswered, cancel);
    // Any success whose body is not a JSON object, an empty body included, is an error, so callers
    // can read the document's members directly.
    nlohmann::json document = nlohmann::json::parse(answer.body.cbegin(), answer.body.cend(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        throw Error(QStringLiteral("The vault at %1 sent an answer that is not the expected JSON.")
                        .arg(state->vaultUri.host()));
    co_return document;
}

// Makes at most maxRetries + 1 attempts: with maxRetries 3, attempts 0 to 3. A success is
// returned. A non-retriable status, or any error on the last attempt, throws. A transport error or
// timeout is retried only when mayRepeatUnanswered is set.
QCoro::Task<HttpResponse> SecretClient::Call::sendAsync(StatePtr state, HttpRequest request, bool mayRepeatUnanswered,
                                                        std::stop_token cancel)
{
    const SecretClientOptions &options = state->options;
    for (int attempt = 0;; ++attempt) {
        const bool lastAttempt = attempt >= options.maxRetries;
        std::optional<HttpResponse> answer;
        try {
            answer = co_await authorizedAsync(state, request, cancel);
        } catch (const Corvane::Core::Http::HttpRequestException &) {
            // No answer: the vault may or may not have acted on it.
            if (lastAttempt || !mayRepeatUnanswered)
                throw;
        } catch (const Corvane::Core::TimeoutException &) {
            if (lastAttempt || !mayRepeatUnanswered)
                throw;
        }
        std::optional<milliseconds> retryAfter;
        if (answer) {
            if (answer->isSuccess())
                co_return std::move(*answer);
            if (lastAttempt || !isRetriableStatus(answer->statusCode))
                throw KeyVaultRequestException::fromAnswer(answer->statusCode, answer->body,
                                                           answer->reasonOrStandardPhrase());
            retryAfter = retryAfterOf(*answer);
        }
        // The answer's Retry-After wins. After a transport error there is no answer, so the
        // exponential backOff is used.
        co_await delayAsync(state, retryAfter.value_or(backOff(options, attempt)), cancel);
    }
}

QCoro::Task<HttpResponse> SecretClient::Call::authorizedAsync(StatePtr state, HttpRequest request,
                                                              std::stop_token cancel)
{
    // The probe runs only until a challenge is known; every later request goes straight to the
    // token rounds.
    if (!state->challenge) {
        // The vault names its tenant and token scope only in its answer to a
        // request without a token. One such probe at a time: the others wait
        // and then use what it learnt.
        auto permit = co_await state->gate.acquireAsync(cancel);
        // Checked again after the wait, because another request may have probed while this one
        // queued.
        if (!state->challenge) {
            // The probe carries neither body nor credentials, so a vault that does not ask for
            // sign-in gets neither the payload nor a stale token.
            HttpRequest probe = request;
            probe.body.reset();
            probe.headers.remove("Content-Type");
            probe.headers.remove("Authorization");
            HttpResponse answer = co_await pipelineAsync(state, 0, std::move(probe), cancel);
            // A non-401 answer stands as the request's own. For a request with a body, a success
            // means the probe, sent without that body, was accepted, so the real request was never
            // made and it throws.
            if (answer.statusCode != 401) {
                if (request.body && answer.isSuccess())
                    throw Error(QStringLiteral("The vault at %1 did not ask for sign-in; the request was not completed.")
                                    .arg(state->vaultUri.host()));
                co_return answer;
            }
            state->challenge = readChallenge(*state, answer);
        }
    }
    // The probe's permit ends with its block above, before tokenAsync waits on the same one-slot
    // gate. At most two rounds: a 401 with a challenge re-reads the challenge, drops that token
    // and tries once more; a second 401 is returned as it is.
    for (int round = 0;; ++round) {
        const QString token = co_await tokenAsync(state, cancel);
        HttpRequest authorized = request;
        authorized.setBearerToken(token);
        HttpResponse answer = co_await pipelineAsync(state, 0, std::move(authorized), cancel);
        if (answer.statusCode != 401 || round > 0 || !answer.headers.contains("WWW-Authenticate"))
            co_return answer;
        // The vault no longer takes this token (revoked, or the vault now asks
        // for another tenant): learn its challenge anew, once.
        state->challenge = readChallenge(*state, answer);
        // Cleared only if no other request has already replaced the cached token.
        if (state->token && state->token->token == token)
            state->token.reset();
    }
}

// A token is usable when it exists, was issued for the current challenge and lasts beyond the
// refresh margin. Otherwise one request at a time asks the credential, and the others reuse what
// it got.
QCoro::Task<QString> SecretClient::Call::tokenAsync(StatePtr state, std::stop_token cancel)
{
    const auto usable = [](const State &current) {
        const QDateTime goodUntil = QDateTime::currentDateTimeUtc().addSecs(
            std::chrono::duration_cast<std::chrono::seconds>(tokenRefreshMargin).count());
        return current.token && current.tokenFor == current.challenge && current.token->expiresOn > goodUntil;
    };
    // The usual case needs no turn at the gate.
    if (usable(*state))
        co_return QString(state->token->token);
    auto permit = co_await state->gate.acquireAsync(cancel);
    // Rechecked under the gate: the holder before this one may just have fetched a fresh token.
    if (usable(*state))
        co_return QString(state->token->token);
    // authorizedAsync calls this only after a challenge is known, so dereferencing it here is
    // valid.
    const BearerChallenge challenge = *state->challenge;
    TokenRequestContext context;
    context.scopes = QStringList{challenge.scope};
    context.tenantId = challenge.tenantId;
    AccessToken token = co_await state->credential->getTokenAsync(std::move(context), cancel);
    // Token and tokenFor are written together, so usable compares the token with the challenge it
    // was made for.
    state->token = token;
    state->tokenFor = challenge;
    co_return QString(token.token);
}

// Runs perRetryPolicies[index] and hands it a next that runs the following policy; past the last
// policy, the transport sends. With two policies: policy 0, then policy 1, then the transport,
// once for each attempt of sendAsync.
QCoro::Task<HttpResponse> SecretClient::Call::pipelineAsync(StatePtr state, std::size_t index, HttpRequest request,
                                                            std::stop_token cancel)
{
    const auto &policies = state->options.perRetryPolicies;
    if (index >= policies.size()) {
        const HttpClient transport = state->transport;
        co_return co_await transport.sendAsync(std::move(request), cancel);
    }
    const SecretClientOptions::Policy policy = policies[index];
    // A named variable: GCC 12 destroys a lambda converted inside a co_await twice.
    SecretClientOptions::Next next = [state, index](HttpRequest inner, std::stop_token innerCancel) {
        return pipelineAsync(state, index + 1, std::move(inner), innerCancel);
    };
    co_return co_await policy(std::move(request), std::move(next), cancel);
}

// A 401 without a readable Bearer challenge becomes a 401 KeyVaultRequestException. A challenge
// whose resource domain does not cover the vault's host is refused before any token is requested,
// unless the loopback relaxation applies.
BearerChallenge SecretClient::Call::readChallenge(const State &state, const HttpResponse &answer)
{
    const QString host = state.vaultUri.host();
    const auto challenge = BearerChallenge::parse(answer.headers.value("WWW-Authenticate").value_or(QByteArray()));
    if (!challenge)
        throw KeyVaultRequestException(
            401, QStringLiteral("Unauthorized"),
            QStringLiteral("The vault at %1 refused the request without saying how to sign in.").arg(host), QString());
    if (!state.domainCheckRelaxed && !challenge->coversHost(host))
        throw Error(QStringLiteral("The vault at %1 asked for a token for %2, which is not its own domain; no token "
                                   "was sent.")
                        .arg(host, challenge->resource.host()));
    return *challenge;
}

// retryDelay doubles with each attempt, capped at maxRetryDelay. With retryDelay 800 ms and a 5 s
// cap, attempts 0 to 3 wait 800, 1600, 3200 and 5000 ms. The exponent is held at 30.
milliseconds SecretClient::Call::backOff(const SecretClientOptions &options, int attempt)
{
    const double factor = std::pow(2.0, std::min(attempt, 30));
    const double wait = std::min<double>(double(options.retryDelay.count()) * factor, double(options.maxRetryDelay.count()));
    return milliseconds(qint64(wait));
}

QCoro::Task<void> SecretClient::Call::delayAsync(StatePtr state, milliseconds wait, std::stop_token cancel)
{
    // A delay handed in by the options replaces the real timer, and waitUntilReadableAsync counts
    // its pauses for that reason.
    if (state->options.delay)
        co_await state->options.delay(wait, cancel);
    else
        co_await Corvane::Core::Async::delayAsync(wait, cancel);
}

} // namespace Corvane::Vault::KeyVault
