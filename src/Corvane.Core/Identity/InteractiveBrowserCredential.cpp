/*
 * Implements the browser sign-in with the OAuth 2.0 authorization-code flow and PKCE against the
 * configured authority. signInAsync opens the authorize endpoint in the browser and waits on a
 * loopback listener for the redirect. completeSignInAsync redeems the code, works out the home
 * account, and stores the refresh token in the PersistentTokenCache before it changes the
 * remembered record. getTokenAsync goes through an AccessTokenCache keyed by scopes and tenant;
 * its fetch, refreshAsync, redeems the kept refresh token and falls back to a full sign-in only
 * when automatic authentication is allowed. redeemAsync alone posts to the token endpoint and maps
 * its errors.
 */
#include "InteractiveBrowserCredential.h"
#include "TenantId.h"

#include "AuthenticationFailedException.h"
#include "AuthenticationRequiredException.h"
#include "LoopbackRedirectListener.h"
#include "SecretMemory.h"
#include "TokenCachePersistenceException.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Json.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>


namespace Corvane::Core::Identity {

using Diagnostics::SecretScrubber;

namespace {

using Form = QList<std::pair<QString, QString>>;

// The answers of the token endpoint that only the user can put right.
const QStringList NeedsUser{QStringLiteral("invalid_grant"), QStringLiteral("interaction_required"),
                            QStringLiteral("login_required"), QStringLiteral("consent_required")};

// Added to every browser sign-in's scopes: offline_access asks the token endpoint for a refresh
// token, and openid and profile ask for an id token carrying the account's claims.
const QStringList SignInScopes{QStringLiteral("offline_access"), QStringLiteral("openid"), QStringLiteral("profile")};

QByteArray base64Url(const QByteArray &bytes)
{
    // URL-safe alphabet without padding, as PKCE wants for the verifier and the challenge; for
    // example, 32 bytes give 43 characters.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Unguessable text from the system's random source: `bytes` random bytes, Base64url.
QString randomText(int bytes)
{
    // Left uninitialized because every byte is overwritten below; bounded(256) gives a value from
    // 0 to 255 for each byte.
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator *source = QRandomGenerator::system();
    for (char &byte : random)
        byte = char(source->bounded(256));
    return QString::fromLatin1(base64Url(random));
}

QByteArray formEncode(const Form &form)
{
    QByteArray out;
    // Names and values are percent-encoded separately, with '&' only between pairs; for example,
    // {("a","x y"),("b","1")} gives "a=x%20y&b=1".
    for (const auto &[name, value] : form) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QString firstLine(const QString &text)
{
    // Keeps the trimmed text before the first CR or LF, so a multi-line description shows one
    // line; for example, " bad scope\r\nTrace: x" gives "bad scope".
    const auto end = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return text.left(end - text.cbegin()).trimmed();
}

// Turns a stored exception back into display text; anything not derived from std::exception gets a
// fixed sentence.
QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return Core::messageOf(failure);
    } catch (...) {
        return QStringLiteral("An unknown error happened.");
    }
}

// The page the browser shows at the end: plain words, and any text that came from
// elsewhere escaped.
QByteArray pageFor(const std::exception_ptr &failure)
{
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Corvane sign-in</title>"
        "<style>body{font-family:sans-serif;margin:3em;max-width:40em;line-height:1.4}</style></head><body>");
    // The failure text is HTML-escaped because it may carry words from the sign-in service; the
    // page goes out with the status the caller chooses.
    if (failure)
        page += QStringLiteral("<h1>Sign-in to Corvane failed</h1><p>") + messageOf(failure).toHtmlEscaped()
                + QStringLiteral("</p><p>You can close this tab, go back to Corvane and try again.</p>");
    else
        page += QStringLiteral("<h1>Signed in to Corvane</h1><p>Sign-in finished. You can close this tab and go "
                               "back to Corvane.</p>");
    page += QStringLiteral("</body></html>\n");
    return page.toUtf8();
}

// A JSON object in Base64url text, as in the parts of a web token and in
// "client_info"; none for anything else.
std::optional<Json::json> decodeObject(const QByteArray &base64Url)
{
    try {
        // The Base64 is decoded without aborting on bad characters; anything that is then not a
        // JSON object, a parse error included, gives none.
        Json::json object = Json::parse(QByteArray::fromBase64(base64Url, QByteArray::Base64UrlEncoding));
        if (object.is_object())
            return object;
    } catch (const Json::json::exception &) {
    }
    return std::nullopt;
}

// The claims of the id token. It comes straight from the token endpoint over the
// connection this code opened, so its signature is not checked again: it only
// tells which account signed in.
std::optional<Json::json> claimsOf(const QByteArray &idToken)
{
    const QList<QByteArray> parts = idToken.split('.');
    // The payload is the second dot-separated part, so "h.p.s" decodes "p"; fewer than two parts
    // give none.
    return parts.size() >= 2 ? decodeObject(parts[1]) : std::nullopt;
}

// The user's account across tenants: object id and tenant id at home.
struct HomeAccount
{
    QString id; // object id + "." + tenant id
    QString tenantId;
};

// The home account that "client_info" names ("uid" and "utid"); none when the
// platform sent none, or nothing usable.
std::optional<HomeAccount> homeAccountOf(const QString &clientInfo)
{
    if (clientInfo.isEmpty())
        return std::nullopt;
    const std::optional<Json::json> info = decodeObject(clientInfo.toLatin1());
    if (!info)
        return std::nullopt;
    const std::optional<QString> uid = Json::stringMember(*info, "uid");
    const std::optional<QString> utid = Json::stringMember(*info, "utid");
    // uid must be non-empty and utid must pass TenantId::isValid; otherwise the caller falls back
    // to the id token's ids.
    if (!uid || uid->isEmpty() || !utid || !TenantId::isValid(*utid))
        return std::nullopt;
    // For example, uid "u1" and utid "t1" give id "u1.t1", the form AuthenticationRecord keeps.
    return HomeAccount{*uid + u'.' + *utid, *utid};
}

std::optional<qint64> secondsOf(const Json::json &answer, const char *name)
{
    const auto it = answer.find(name);
    if (it == answer.end())
        return std::nullopt;
    // expires_in may come as a JSON integer or as a digit string; both give seconds, and anything
    // else gives none.
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        bool ok = false;
        const qint64 seconds = Json::toQString(it->get<std::string>()).toLongLong(&ok);
        if (ok)
            return seconds;
    }
    return std::nullopt;
}

} // namespace

// What redeemAsync takes from a successful token answer; refreshToken, idToken and clientInfo stay
// empty when the service sent none.
struct InteractiveBrowserCredential::TokenAnswer
{
    QString accessToken;
    QDateTime expiresOn;
    QString refreshToken;
    QByteArray idToken;
    QString clientInfo;
};

// What a browser sign-in gives: the account, and the access token the code was
// redeemed for.
struct InteractiveBrowserCredential::SignIn
{
    AuthenticationRecord record;
    AccessToken token;
};

InteractiveBrowserCredential::InteractiveBrowserCredential(Http::HttpClient http, AzureEndpoints endpoints,
                                                           Options options)
    : m_http(std::move(http))
    , m_authorityHost(endpoints.authority)
    , m_options(std::move(options))
{
    // Refused at construction, so no credential ever exists that would send codes or refresh
    // tokens to this authority.
    if (!endpoints.isSafeForCredentials(m_authorityHost))
        throw Error(QStringLiteral("The sign-in address %1 is not a secure (https) address.")
                        .arg(AzureEndpoints::originOf(m_authorityHost)));
    // A missing cache is replaced by a default-named PersistentTokenCache, so the code below uses
    // tokenCache without a null check.
    if (!m_options.tokenCache)
        m_options.tokenCache = std::make_shared<PersistentTokenCache>();
}

InteractiveBrowserCredential::~InteractiveBrowserCredential() = default;

QString InteractiveBrowserCredential::tenantOf(const TokenRequestContext &request) const
{
    // Order of choice: the request's tenant, then the remembered account's home tenant, then
    // organizations; no tenant and no record gives organizations.
    QString tenant = request.tenantId.trimmed();
    if (tenant.isEmpty() && m_options.record)
        tenant = m_options.record->tenantId.trimmed();
    if (tenant.isEmpty())
        return organizations;
    // Only a non-blank tenant is checked; the organizations fallback is returned without the
    // check.
    if (!TenantId::isValid(tenant))
        throw AuthenticationFailedException(
            QStringLiteral("The tenant id \"%1\" is not valid: use the tenant's id or domain name.").arg(tenant));
    return tenant;
}

QUrl InteractiveBrowserCredential::endpoint(const QString &tenant, const QString &operation) const
{
    QUrl url = m_authorityHost;
    // For example, tenant "t" and operation "token" give the path "/t/oauth2/v2.0/token" on the
    // authority's host.
    url.setPath(u'/' + tenant + QStringLiteral("/oauth2/v2.0/") + operation);
    return url;
}

std::optional<QString> InteractiveBrowserCredential::refreshToken()
{
    // The store is read once per credential: after a successful load, or after keepRefreshToken,
    // the member is answered. A failed read leaves m_cacheRead false, so the next call tries the
    // store again.
    if (!m_cacheRead) {
        std::optional<PersistentTokenCache::Entry> entry;
        try {
            entry = m_options.tokenCache->load();
        } catch (const TokenCachePersistenceException &) {
            throw AuthenticationFailedException(
                QStringLiteral("Your sign-in could not be read from the system's secure store."),
                std::current_exception());
        }
        m_cacheRead = true;
        // Only the remembered account's own token is taken.
        if (entry && (!m_options.record || entry->homeAccountId == m_options.record->homeAccountId)) {
            // With no remembered record, any kept entry is taken together with its account id.
            m_refreshToken = entry->refreshToken;
            m_homeAccountId = entry->homeAccountId;
        }
    }
    return m_refreshToken;
}

void InteractiveBrowserCredential::keepRefreshToken(const QString &homeAccountId, const QString &refreshToken,
                                                    bool required)
{
    // required is true only at sign-in, where a failed save aborts before the record changes;
    // after a refresh, a failed save is swallowed.
    try {
        m_options.tokenCache->save(PersistentTokenCache::Entry{homeAccountId, refreshToken});
    } catch (const TokenCachePersistenceException &) {
        if (required)
            throw AuthenticationFailedException(
                QStringLiteral("Your sign-in could not be kept in the system's secure store."),
                std::current_exception());
        // A renewed token that could not be kept is no loss: the kept one still works.
    }
    // The in-memory token is updated even when the save failed, so this run goes on using the
    // newest token.
    m_refreshToken = refreshToken;
    m_homeAccountId = homeAccountId;
    m_cacheRead = true;
}

QCoro::Task<AccessToken> InteractiveBrowserCredential::getTokenAsync(TokenRequestContext request,
                                                                     std::stop_token cancel)
{
    Async::throwIfCanceled(cancel);
    // A scope with a space would split into several in the joined "scope" parameter and in the
    // cache key, so it is refused; {"a b"} fails here.
    const QStringList scopes = request.scopes;
    if (scopes.isEmpty() || std::any_of(scopes.cbegin(), scopes.cend(), [](const QString &scope) {
            return scope.isEmpty() || scope.contains(u' ');
        }))
        throw AuthenticationFailedException(QStringLiteral("A token was asked for without a valid scope."));
    const QString tenant = tenantOf(request);
    AccessTokenCache::Fetch refresh = [this, scopes, tenant](std::stop_token stop) {
        return refreshAsync(scopes, tenant, stop);
    };
    // The key joins the scopes in the order given, so the same scopes in another order are fetched
    // and kept separately.
    co_return co_await m_tokens.getAsync(scopes.join(u' ') + u'\n' + tenant, std::move(refresh), cancel);
}

QCoro::Task<AccessToken> InteractiveBrowserCredential::refreshAsync(QStringList scopes, QString tenant,
                                                                    std::stop_token cancel)
{
    std::optional<TokenAnswer> answer;
    // Captures by reference because it is used only inside this coroutine, whose frame holds
    // scopes, tenant and cancel while the redeem runs; offline_access is appended so that the
    // answer may carry a renewed refresh token.
    const auto redeem = [this, &scopes, &tenant, &cancel](const QString &refreshToken) {
        return redeemAsync(tenant,
                           Form{{QStringLiteral("client_id"), m_options.clientId},
                                {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                {QStringLiteral("refresh_token"), refreshToken},
                                {QStringLiteral("scope"), (scopes + QStringList{QStringLiteral("offline_access")}).join(u' ')}},
                           cancel);
    };

    // The kept token is tried first. AuthenticationRequiredException means the service refused it:
    // when the browser is allowed, answer stays empty and a full sign-in follows. Other failures
    // propagate.
    if (const std::optional<QString> kept = refreshToken()) {
        try {
            answer = co_await redeem(*kept);
        } catch (const AuthenticationRequiredException &) {
            if (m_options.disableAutomaticAuthentication)
                throw;
        }
    } else if (m_options.disableAutomaticAuthentication) {
        // With no kept token and no browser allowed, the request fails at once instead of opening
        // the browser unasked.
        throw AuthenticationRequiredException(
            QStringLiteral("Sign in to Corvane again: no sign-in is kept to get a token from."));
    }
    if (!answer) {
        // The code was redeemed for this very scope and tenant: its token is the one asked for.
        TokenRequestContext request{scopes, tenant == organizations ? QString() : tenant};
        // signInAsync turns a blank tenant back into organizations, so the sign-in goes to the
        // same tenant this fetch was for.
        SignIn done = co_await signInAsync(std::move(request), cancel);
        co_return done.token;
    }

    // Only a new, non-empty refresh token is saved, under the account the kept one belonged to,
    // and a failed save is tolerated.
    if (!answer->refreshToken.isEmpty() && answer->refreshToken != m_refreshToken)
        keepRefreshToken(m_homeAccountId, answer->refreshToken, false);
    co_return AccessToken{answer->accessToken, answer->expiresOn};
}

QCoro::Task<AuthenticationRecord> InteractiveBrowserCredential::authenticateAsync(TokenRequestContext request,
                                                                                  std::stop_token cancel)
{
    // Only the record is answered; the access token from the same redemption is dropped here.
    SignIn done = co_await signInAsync(std::move(request), cancel);
    co_return done.record;
}

QCoro::Task<InteractiveBrowserCredential::SignIn> InteractiveBrowserCredential::signInAsync(
    TokenRequestContext request, std::stop_token cancel)
{
    Async::throwIfCanceled(cancel);
    // Without an opener no sign-in can happen, for authenticateAsync as for a token fetch.
    if (!m_options.openBrowser)
        throw AuthenticationFailedException(QStringLiteral("This Corvane has no way to open the browser to sign in."));
    // A blank request tenant means organizations even when a record names a home tenant, so the
    // user may pick any account; a non-blank one is checked by tenantOf.
    const QString tenant = request.tenantId.trimmed().isEmpty() ? organizations : tenantOf(request);
    QStringList scopes = request.scopes;
    // Missing sign-in scopes are appended in order; for example, {"x", "openid"} becomes {"x",
    // "openid", "offline_access", "profile"}.
    for (const QString &scope : SignInScopes)
        if (!scopes.contains(scope))
            scopes.append(scope);

    // PKCE: the verifier stays here and only its SHA-256 challenge goes through the browser; the
    // token endpoint later checks the verifier against the challenge.
    const QString verifier = randomText(32);
    const QString challenge = QString::fromLatin1(
        base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
    // state ties the redirect to this sign-in; the listener is built with it, so it takes only an
    // answer that carries it.
    const QString state = randomText(16);
    LoopbackRedirectListener listener(state);
    // redirectUri is read after listen(), and the same text is sent again with the code, where it
    // has to match.
    listener.listen();
    const QUrl redirectUri = listener.redirectUri();

    QUrl authorize = endpoint(tenant, QStringLiteral("authorize"));
    // The query is encoded by formEncode and set in StrictMode; prompt=select_account lets the
    // user choose the account each time.
    authorize.setQuery(QString::fromLatin1(formEncode({
                           {QStringLiteral("client_id"), m_options.clientId},
                           {QStringLiteral("response_type"), QStringLiteral("code")},
                           {QStringLiteral("redirect_uri"), redirectUri.toString()},
                           {QStringLiteral("response_mode"), QStringLiteral("query")},
                           {QStringLiteral("scope"), scopes.join(u' ')},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("code_challenge"), challenge},
                           {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                           {QStringLiteral("prompt"), QStringLiteral("select_account")},
                           // The platform names the home account only when asked.
                           {QStringLiteral("client_info"), QStringLiteral("1")},
                       })),
                       QUrl::StrictMode);
    // Opened only after listen(), so the redirect finds the listener running.
    m_options.openBrowser(authorize);

    // Bounded by signInTimeout and by the caller's cancel.
    const QUrlQuery answer = co_await listener.waitAsync(m_options.signInTimeout, cancel);
    std::optional<SignIn> done;
    std::exception_ptr failure;
    // Every failure of the completion is caught so that the browser tab still gets a page, 400
    // with the message or 200, before the failure is rethrown.
    try {
        done = co_await completeSignInAsync(answer, verifier, redirectUri, scopes, tenant, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    listener.respond(failure ? 400 : 200, pageFor(failure));
    if (failure)
        std::rethrow_exception(failure);
    SignIn result = *done;
    co_return result;
}

QCoro::Task<InteractiveBrowserCredential::SignIn> InteractiveBrowserCredential::completeSignInAsync(
    QUrlQuery answer, QString verifier, QUrl redirectUri, QStringList scopes, QString tenant, std::stop_token cancel)
{
    // The listener took only the answer carrying this sign-in's state.
    if (answer.hasQueryItem(QStringLiteral("error"))) {
        // error_description is preferred, a blank one falls back to the error code, and only the
        // scrubbed first line is shown.
        QString said = answer.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        if (said.trimmed().isEmpty())
            said = answer.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        throw AuthenticationFailedException(QStringLiteral("The sign-in did not finish: ")
                                            + SecretScrubber::scrub(firstLine(said)));
    }
    const QString code = answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A redirect with neither an error nor a code is still a failure.
    if (code.isEmpty())
        throw AuthenticationFailedException(QStringLiteral("The browser came back without a sign-in code."));

    // redirect_uri must be the exact text sent to authorize, and code_verifier the one whose
    // challenge went out, or the token endpoint refuses the code.
    Form form;
    form.append({QStringLiteral("client_id"), m_options.clientId});
    form.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
    form.append({QStringLiteral("code"), code});
    form.append({QStringLiteral("redirect_uri"), redirectUri.toString()});
    form.append({QStringLiteral("code_verifier"), verifier});
    form.append({QStringLiteral("scope"), scopes.join(u' ')});
    form.append({QStringLiteral("client_info"), QStringLiteral("1")});
    const TokenAnswer tokens = co_await redeemAsync(tenant, std::move(form), cancel);

    // recordOf runs before the refresh-token check, so an answer naming no account, or the wrong
    // one, fails first.
    const AuthenticationRecord record = recordOf(tokens);
    if (tokens.refreshToken.isEmpty())
        throw AuthenticationFailedException(
            QStringLiteral("The sign-in service gave no refresh token, so Corvane could not keep your sign-in."));

    // The refresh token is kept before the account is remembered: a record without
    // a kept token would be a sign-in that cannot give tokens.
    keepRefreshToken(record.homeAccountId, tokens.refreshToken, true);
    // The new record takes part in later tenantOf and recordOf calls, and kept access tokens are
    // dropped, so none from before this sign-in is answered from memory.
    m_options.record = record;
    m_tokens.clear();
    co_return SignIn{record, AccessToken{tokens.accessToken, tokens.expiresOn}};
}

// The account that signed in, by its home account wherever it signed in: the id
// token's object and tenant ids are those of the tenant of the sign-in, which for a
// guest are not the home ones.
AuthenticationRecord InteractiveBrowserCredential::recordOf(const TokenAnswer &tokens) const
{
    const std::optional<Json::json> claims = claimsOf(tokens.idToken);
    // Missing claims, or a tid or oid that is not a string, give empty texts, which the check
    // below rejects.
    const QString tenantId = claims ? Json::stringMember(*claims, "tid").value_or(QString()) : QString();
    const QString objectId = claims ? Json::stringMember(*claims, "oid").value_or(QString()) : QString();
    if (!TenantId::isValid(tenantId) || objectId.isEmpty())
        throw AuthenticationFailedException(
            QStringLiteral("The sign-in service's answer did not say which account signed in."));
    // claims holds a value here, since an absent one gave an empty tenant and threw above; the
    // name is preferred_username, then upn, else empty.
    const std::optional<QString> preferredName = Json::stringMember(*claims, "preferred_username");
    const QString userName = preferredName ? *preferredName : Json::stringMember(*claims, "upn").value_or(QString());

    const std::optional<AuthenticationRecord> &remembered = m_options.record;
    std::optional<HomeAccount> home = homeAccountOf(tokens.clientInfo);
    if (!home) {
        // A platform that names no home account: at the home tenant the id token's
        // ids are the home ones; at another, the remembered user coming back under
        // the same name is the remembered account, there as a guest.
        home = HomeAccount{objectId + u'.' + tenantId, tenantId};
        // For example, a guest sign-in elsewhere gives that tenant's oid.tid. If the user name
        // matches the remembered one, ignoring case, the remembered home account replaces it.
        if (remembered && home->id != remembered->homeAccountId && !userName.isEmpty()
            && OrdinalIgnoreCase::equals(userName, remembered->username))
            home = HomeAccount{remembered->homeAccountId, remembered->tenantId};
    }
    // Kept under another account, the token would be lost to the remembered one,
    // and the next run would find no sign-in.
    if (remembered && !remembered->homeAccountId.isEmpty() && home->id != remembered->homeAccountId)
        throw AuthenticationFailedException(
            QStringLiteral("You signed in as %1, but Corvane is signed in as %2. Sign in as %2, or sign out of Corvane "
                           "and sign in again to change accounts.")
                .arg(userName.isEmpty() ? QStringLiteral("another account") : userName, remembered->username));
    // The authority is kept as its host alone, and the client id is the one this credential signed
    // in with.
    return AuthenticationRecord{userName, m_authorityHost.host(), home->id, home->tenantId, m_options.clientId};
}

QCoro::Task<InteractiveBrowserCredential::TokenAnswer> InteractiveBrowserCredential::redeemAsync(
    QString tenant, QList<std::pair<QString, QString>> form, std::stop_token cancel)
{
    // Every call to the token endpoint, for a code or for a refresh, goes through here.
    Http::HttpRequest request("POST", endpoint(tenant, QStringLiteral("token")));
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.headers.set("Accept", "application/json");
    request.body = formEncode(form);
    Http::HttpResponse response = co_await m_http.sendAsync(std::move(request), cancel);

    Json::json answer;
    // A body that is not JSON leaves answer as null JSON, so the member reads below find nothing;
    // the raw body is wiped either way.
    try {
        answer = Json::parse(response.body);
    } catch (const Json::json::exception &) {
    }
    SecretMemory::wipe(response.body);

    // Any 2xx status counts. The lifetime becomes an absolute expiry from the local clock:
    // expires_in 3599 gives now plus 3599 seconds.
    if (response.isSuccess()) {
        TokenAnswer tokens;
        tokens.accessToken = Json::stringMember(answer, "access_token").value_or(QString());
        const std::optional<qint64> lifetime = secondsOf(answer, "expires_in");
        if (tokens.accessToken.isEmpty() || !lifetime)
            throw AuthenticationFailedException(
                QStringLiteral("The sign-in service answered with something that is not a token."));
        tokens.expiresOn = QDateTime::currentDateTimeUtc().addSecs(*lifetime);
        tokens.refreshToken = Json::stringMember(answer, "refresh_token").value_or(QString());
        tokens.idToken = Json::stringMember(answer, "id_token").value_or(QString()).toLatin1();
        tokens.clientInfo = Json::stringMember(answer, "client_info").value_or(QString());
        // Once copied into QStrings, the secret members are overwritten inside the parsed tree.
        for (const char *secret : {"access_token", "refresh_token", "id_token"})
            if (auto it = answer.find(secret); it != answer.end() && it->is_string())
                SecretMemory::wipe(it->get_ref<std::string &>());
        co_return tokens;
    }

    const std::optional<QString> error = Json::stringMember(answer, "error");
    // A failure without an OAuth "error" member reports the HTTP status instead, for example
    // "answered 502 Bad Gateway.".
    if (!error)
        throw AuthenticationFailedException(QStringLiteral("The sign-in service answered %1 %2.")
                                                .arg(response.statusCode)
                                                .arg(response.reasonOrStandardPhrase())
                                                .trimmed());
    const QString said =
        SecretScrubber::scrub(firstLine(Json::stringMember(answer, "error_description").value_or(*error)));
    // invalid_grant and the interaction errors become AuthenticationRequiredException, which
    // refreshAsync answers with a browser sign-in when that is allowed; every other error code is
    // a plain failure.
    if (NeedsUser.contains(*error))
        throw AuthenticationRequiredException(
            QStringLiteral("Sign in to Corvane again: the kept sign-in was not accepted. The sign-in service said: ")
            + said);
    throw AuthenticationFailedException(QStringLiteral("The sign-in service refused the request (%1): %2").arg(*error, said));
}

} // namespace Corvane::Core::Identity
