/*
 * Plays the identity platform's authorization-code sign-in with PKCE on the fake cloud, and drives
 * a scripted browser through it. The constructor routes the authorize and token paths to
 * authorize() and token(). authorize() checks the query, stores a one-time Code under a random key
 * and answers a 302 to the loopback redirect. token() redeems that code, checking its client,
 * redirect address and the SHA-256 of the verifier, or redeems a refresh token, and issue() mints
 * the tokens. open() and visit() act as the browser and record results only for the latest
 * opening.
 */
#include "FakeSignIn.h"

#include <Corvane.Core/AzureEndpoints.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace Corvane::Fakes {

namespace {

// URL-safe base64 without '=' padding, as PKCE challenges and JWT parts use. For example, a
// 32-byte SHA-256 digest becomes 43 characters, which is why authorize() asks for a challenge of
// at least 43.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Form-encoded text (a query or a form body), "+" standing for a blank.
QUrlQuery formOf(QString text)
{
    // QUrlQuery does not read '+' as a blank, so it is turned into %20 before parsing and
    // FullyDecoded reads then give a space. A literal plus arrives as %2B and is left alone.
    return QUrlQuery(text.replace(u'+', QStringLiteral("%20")));
}

QString item(const QUrlQuery &form, const QString &name)
{
    // FullyDecoded turns escapes into their characters, so the comparisons below are on plain
    // text. A missing item reads as an empty string.
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

FakeResponse oauthError(const QString &error, const QString &description)
{
    // Shapes a 400 like the platform's JSON error body, with a trace line appended to the
    // description.
    return FakeResponse::json(400, {{"error", error},
                                    {"error_description", QString(description + QStringLiteral("\r\nTrace ID: 0000\r\n"))},
                                    {"error_codes", nlohmann::ordered_json::array({70000})}});
}

QString random(int size)
{
    // Uninitialized skips zero-filling, since every byte is overwritten. Size random bytes give
    // ceil(size*4/3) characters; for example, 24 bytes give 32.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(base64Url(bytes));
}

} // namespace

FakeSignIn::FakeSignIn(FakeCloud &cloud, QString clientId, const QString &origin)
    : m_origin(cloud.url(origin).toString())
    , m_clientId(std::move(clientId))
{
    // No proxy, so the loopback requests go straight to the cloud. Manual redirects stop the 302
    // from authorize at open(), which inspects and edits its Location before following it.
    m_network.setProxy(QNetworkProxy::NoProxy);
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The {tenant} segment arrives in request.params, which token() reads to choose the claims.
    // The lambdas capture this, so this object has to outlive the cloud's use of these routes.
    cloud.route("GET", QStringLiteral("/{tenant}/oauth2/v2.0/authorize"),
                [this](const FakeRequest &request) { return authorize(request); }, origin);
    cloud.route("POST", QStringLiteral("/{tenant}/oauth2/v2.0/token"),
                [this](const FakeRequest &request) { return token(request); }, origin);
}

FakeResponse FakeSignIn::authorize(const FakeRequest &request)
{
    const QUrlQuery query = formOf(request.query);
    const QUrl redirect(item(query, QStringLiteral("redirect_uri")), QUrl::StrictMode);
    // The identity platform never sends a browser to an address the application did
    // not register: here, loopback "http://localhost" with any port.
    if (!redirect.isValid() || redirect.scheme() != QLatin1String("http") || redirect.host() != QLatin1String("localhost")
        || !redirect.path().isEmpty() || redirect.hasQuery())
        return FakeResponse::text(400, "AADSTS50011: The redirect URI does not match the application's.");
    if (!m_clientId.isEmpty() && item(query, QStringLiteral("client_id")) != m_clientId)
        return FakeResponse::text(400, "AADSTS700016: The application was not found in the directory.");

    QUrlQuery back;
    // Errors go back through the redirect address rather than as a 400, so the application's
    // listener sees them. Both values are percent-encoded first, so blanks and delimiters in a
    // description survive the trip into the Location header.
    const auto refuse = [&](const QString &error, const QString &description) {
        back.addQueryItem(QStringLiteral("error"), QString::fromLatin1(QUrl::toPercentEncoding(error)));
        back.addQueryItem(QStringLiteral("error_description"), QString::fromLatin1(QUrl::toPercentEncoding(description)));
    };
    const QString challenge = item(query, QStringLiteral("code_challenge"));
    const QStringList scopes = item(query, QStringLiteral("scope")).split(u' ', Qt::SkipEmptyParts);
    // The checks run in order and only the first failure is reported. ChangeState and DropState
    // still get a code here; open() alters the state afterwards.
    if (item(query, QStringLiteral("response_type")) != QLatin1String("code"))
        refuse(QStringLiteral("unsupported_response_type"), QStringLiteral("AADSTS70005: response_type must be code."));
    else if (item(query, QStringLiteral("code_challenge_method")) != QLatin1String("S256") || challenge.size() < 43)
        refuse(QStringLiteral("invalid_request"), QStringLiteral("AADSTS501491: A code challenge (S256) is required."));
    else if (!scopes.contains(QStringLiteral("offline_access")) || !scopes.contains(QStringLiteral("openid")))
        refuse(QStringLiteral("invalid_request"), QStringLiteral("AADSTS90014: The scope must ask for a refresh token."));
    else if (m_behaviour == Behaviour::Refuse)
        refuse(QStringLiteral("access_denied"), m_refusal);
    else {
        // Twenty-four random bytes make a 32-character suffix. Codes are never erased, only marked
        // used, so a second redemption fails.
        const QString code = QStringLiteral("code-") + random(24);
        // The redirect is stored in its toString() form, and token() compares the form's
        // redirect_uri with it as text.
        m_codes[code] = Code{item(query, QStringLiteral("client_id")), redirect.toString(), challenge,
                             item(query, QStringLiteral("client_info")) == QLatin1String("1")};
        back.addQueryItem(QStringLiteral("code"), code);
    }
    // The state is echoed whatever the outcome, refusals included. A request without a state gets
    // none back.
    if (query.hasQueryItem(QStringLiteral("state")))
        back.addQueryItem(QStringLiteral("state"),
                          QString::fromLatin1(QUrl::toPercentEncoding(item(query, QStringLiteral("state")))));

    QUrl location = redirect;
    location.setQuery(back.query(QUrl::FullyEncoded), QUrl::StrictMode);
    FakeResponse answer = FakeResponse::empty(302);
    answer.headers.set("Location", location.toEncoded());
    return answer;
}

FakeResponse FakeSignIn::token(const FakeRequest &request)
{
    // The body is form-encoded and parsed with the same '+' handling as the authorize query.
    const QUrlQuery form = formOf(QString::fromUtf8(request.body));
    const QString tenant = request.params.value(QStringLiteral("tenant"));
    const QString clientId = item(form, QStringLiteral("client_id"));
    if (!m_clientId.isEmpty() && clientId != m_clientId)
        return oauthError(QStringLiteral("unauthorized_client"),
                          QStringLiteral("AADSTS700016: The application was not found in the directory."));
    const QString scope = item(form, QStringLiteral("scope"));
    const QString grant = item(form, QStringLiteral("grant_type"));
    const bool clientInfo = item(form, QStringLiteral("client_info")) == QLatin1String("1");

    if (grant == QLatin1String("authorization_code")) {
        // Counted before any check, so failed redemptions count too.
        ++m_codeRedemptions;
        const auto found = m_codes.find(item(form, QStringLiteral("code")));
        const QByteArray verifier = item(form, QStringLiteral("code_verifier")).toLatin1();
        // PKCE S256: the base64url of the SHA-256 of the verifier's Latin-1 bytes must equal the
        // challenge stored with the code.
        const QString proof = QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)));
        // Every mismatch, and a reused code, gives the same invalid_grant. An empty verifier is
        // refused outright.
        if (found == m_codes.end() || found->second.used || found->second.clientId != clientId
            || found->second.redirectUri != item(form, QStringLiteral("redirect_uri")) || verifier.isEmpty()
            || proof != found->second.challenge)
            return oauthError(QStringLiteral("invalid_grant"),
                              QStringLiteral("AADSTS70008: The provided authorization code or code verifier is not valid."));
        // Marked used only after every check passes, so a failed attempt leaves the code
        // redeemable.
        found->second.used = true;
        // client_info comes back only when both this token request and the code's authorize
        // request asked for it.
        return issue(tenant, scope, clientInfo && found->second.clientInfo);
    }
    if (grant == QLatin1String("refresh_token")) {
        // The tenant is recorded before the token is checked, so refused attempts show in
        // refreshes() too.
        m_refreshTenants.append(tenant);
        // A refresh token stays valid after use; only revokeRefreshTokens() empties the set.
        if (!m_refreshTokens.contains(item(form, QStringLiteral("refresh_token"))))
            return oauthError(QStringLiteral("invalid_grant"),
                              QStringLiteral("AADSTS70000: The provided value for the 'refresh_token' is not valid."));
        return issue(tenant, scope, clientInfo);
    }
    return oauthError(QStringLiteral("unsupported_grant_type"),
                      QStringLiteral("AADSTS70003: The app requested an unsupported grant type."));
}

FakeResponse FakeSignIn::issue(const QString &tenant, const QString &scope, bool clientInfo)
{
    // m_issued numbers every issue across both grants. For example, the third issue at
    // "organizations" gives access-organizations-3 and a refresh token starting refresh-3-.
    ++m_issued;
    const QString refreshToken = QStringLiteral("refresh-%1-").arg(m_issued) + random(12);
    m_refreshTokens.insert(refreshToken);
    nlohmann::ordered_json answer{{"token_type", "Bearer"},
                                  {"scope", scope},
                                  {"expires_in", 3599},
                                  {"ext_expires_in", 3599},
                                  {"access_token", QStringLiteral("access-%1-%2").arg(tenant).arg(m_issued)},
                                  {"refresh_token", refreshToken},
                                  {"id_token", idToken(tenant)}};
    // Needs both the request's wish and setSendsClientInfo. The value is base64url JSON of the
    // home uid and utid, even when the id token names a guest tenant.
    if (clientInfo && m_sendsClientInfo)
        answer["client_info"] = QString::fromLatin1(base64Url(Corvane::Core::Json::dump(
            nlohmann::ordered_json{{"uid", m_user.objectId}, {"utid", m_user.tenantId}})));
    return FakeResponse::json(200, answer);
}

QString FakeSignIn::idToken(const QString &tenant) const
{
    // At a tenant where the user is a guest the claims are that tenant's; anywhere
    // else ("organizations", the home tenant, any other name) they are the home ones.
    QString tenantId = m_user.tenantId;
    QString objectId = m_user.objectId;
    // Matched by the exact tenant text from the path, so a guest tenant counts only when asked for
    // by its key.
    if (const auto guest = m_user.guestObjectIds.find(tenant); guest != m_user.guestObjectIds.end()) {
        tenantId = guest->first;
        objectId = guest->second;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const nlohmann::ordered_json header{{"alg", "none"}, {"typ", "JWT"}};
    const nlohmann::ordered_json claims{{"aud", m_clientId},
                                        {"iss", QString(m_origin + u'/' + tenantId + QStringLiteral("/v2.0"))},
                                        {"iat", now},
                                        {"nbf", now},
                                        {"exp", now + 3600},
                                        {"name", m_user.userName.section(u'@', 0, 0)},
                                        {"oid", objectId},
                                        {"preferred_username", m_user.userName},
                                        {"tid", tenantId},
                                        {"ver", "2.0"}};
    // Header and claims followed by an empty signature part, as alg "none" has. The trailing dot
    // keeps the three-part form.
    return QString::fromLatin1(base64Url(Corvane::Core::Json::dump(header)) + '.'
                               + base64Url(Corvane::Core::Json::dump(claims)) + '.');
}

std::function<void(QUrl)> FakeSignIn::browser()
{
    // The callback captures this, so it must not be called once this object is destroyed.
    return [this](QUrl address) { open(address); };
}

void FakeSignIn::open(const QUrl &address)
{
    ++m_openings;
    m_lastOpened = address;
    // The previous opening's results are cleared first, so page() stays empty until this opening
    // finishes.
    m_page.reset();
    m_faviconStatus.reset();
    // StayAway counts the opening and records the address but sends nothing, so the application's
    // listener is left waiting.
    if (m_behaviour == Behaviour::StayAway)
        return;
    QNetworkReply *reply = m_network.get(QNetworkRequest(address));
    // Snapshot of the counter; each callback compares it with m_openings to ignore replies from an
    // opening that a later one has superseded.
    const int opening = m_openings;
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, opening] {
        // deleteLater rather than delete, because the reply is still emitting finished.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Anything but a redirect, such as a 400 for an unregistered redirect or an unknown
        // client, is kept as the page itself.
        if (status != 302) {
            // A page of an earlier opening that comes late is not this opening's page.
            if (opening == m_openings)
                m_page = Page{status, QString::fromUtf8(reply->readAll())};
            return;
        }
        QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
        // Read from the fully encoded query, so the other items keep their escapes when the query
        // is set back.
        QUrlQuery query(location.query(QUrl::FullyEncoded));
        // ChangeState puts in a state the application never issued and DropState leaves it out.
        // Other behaviours follow the Location unchanged, refusals included.
        if (m_behaviour == Behaviour::ChangeState || m_behaviour == Behaviour::DropState) {
            query.removeAllQueryItems(QStringLiteral("state"));
            if (m_behaviour == Behaviour::ChangeState)
                query.addQueryItem(QStringLiteral("state"), QStringLiteral("state-of-another-sign-in"));
            location.setQuery(query);
        }
        visit(location, opening);
    });
}

// Browsers ask the page's host for its icon too; the application must turn that
// away without taking it for the sign-in's answer.
void FakeSignIn::visit(const QUrl &location, int opening)
{
    // The icon is asked for at the listener's own host and port: the redirect with its query
    // removed and its path set to /favicon.ico.
    QUrl favicon = location.adjusted(QUrl::RemoveQuery);
    favicon.setPath(QStringLiteral("/favicon.ico"));
    QNetworkReply *icon = m_network.get(QNetworkRequest(favicon));
    QObject::connect(icon, &QNetworkReply::finished, icon, [this, icon, location, opening] {
        icon->deleteLater();
        // The icon's status is kept whatever it is. The page is requested only after the icon
        // reply has finished, so the listener sees the favicon request first.
        if (opening == m_openings)
            m_faviconStatus = icon->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QNetworkReply *page = m_network.get(QNetworkRequest(location));
        QObject::connect(page, &QNetworkReply::finished, page, [this, page, opening] {
            page->deleteLater();
            if (opening == m_openings)
                m_page = Page{page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                              QString::fromUtf8(page->readAll())};
        });
    });
}

} // namespace Corvane::Fakes
