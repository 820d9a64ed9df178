#pragma once

#include "FakeCloud.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

namespace Corvane::Fakes {

// The Microsoft identity platform's sign-in on the test cloud, for a public client:
// - GET /{tenant}/oauth2/v2.0/authorize: checks the request (client id, code
//   response, a loopback redirect address, an S256 code challenge, a state) and
//   sends the browser back to the redirect address with a code and the state (or
//   with error=access_denied when the user is set to refuse);
// - POST /{tenant}/oauth2/v2.0/token: redeems a code once, for the redirect address
//   it was issued to and the verifier of its challenge; redeems refresh tokens
//   until they are revoked; anything else is invalid_grant. Tokens come with an
//   unsigned id token (alg "none") of the user's claims in the tenant they were
//   asked at, and, as on the real platform, a "client_info" naming the user's home
//   account only when asked for ("client_info=1" on the token request, and for a
//   code on its authorize request too).
//
// browser() is the test's stand-in for the system browser: it opens the sign-in
// address, asks for a favicon the way browsers do, follows the redirect to the
// application's listener and keeps the page it was shown. A real browser works too
// (corvane-fake-cloud), since the sign-in page is only a redirect.
class FakeSignIn
{
public:
    struct User
    {
        QString userName = QStringLiteral("alice@contoso.com");
        QString tenantId = QStringLiteral("11111111-2222-3333-4444-555555555555");
        QString objectId = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
        // The tenants where the user is a guest, each with the object id the user
        // has there: signed in at one of them, the id token names that tenant and
        // that object, and only "client_info" tells the home account.
        std::map<QString, QString> guestObjectIds;
    };

    // What the user does in the browser.
    enum class Behaviour
    {
        SignIn,      // signs in
        Refuse,      // declines: the sign-in answers error=access_denied
        ChangeState, // comes back with a state of another sign-in
        DropState,   // comes back without a state
        StayAway,    // never comes back
    };

    struct Page
    {
        int status = 0;
        QString html;
    };

    // clientId: the only client the sign-in knows; empty accepts any.
    explicit FakeSignIn(FakeCloud &cloud, QString clientId = {}, const QString &origin = FakeCloud::mainOrigin);

    void setUser(User user) { m_user = std::move(user); }
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // A description the refusal carries (the sign-in echoes it back to the application).
    void setRefusal(QString description) { m_refusal = std::move(description); }
    // A platform that never sends "client_info", even when asked.
    void setSendsClientInfo(bool sends) { m_sendsClientInfo = sends; }

    // The test browser, to hand to the application as its way of opening one.
    std::function<void(QUrl)> browser();
    int browserOpenings() const { return m_openings; }
    const QUrl &lastOpened() const { return m_lastOpened; }
    // What the browser showed at the end of the last sign-in; none until then.
    const std::optional<Page> &page() const { return m_page; }
    std::optional<int> faviconStatus() const { return m_faviconStatus; }

    // Every refresh token handed out so far stops working (invalid_grant).
    void revokeRefreshTokens() { m_refreshTokens.clear(); }
    // The tenants of the refresh-token redemptions so far, in order.
    const QStringList &refreshes() const { return m_refreshTenants; }
    int codeRedemptions() const { return m_codeRedemptions; }

    FakeResponse authorize(const FakeRequest &request);
    FakeResponse token(const FakeRequest &request);

private:
    struct Code
    {
        QString clientId;
        QString redirectUri;
        QString challenge;
        bool clientInfo = false; // the authorize request asked for it
        bool used = false;
    };

    void open(const QUrl &address);
    void visit(const QUrl &location, int opening);
    FakeResponse issue(const QString &tenant, const QString &scope, bool clientInfo);
    QString idToken(const QString &tenant) const;

    QString m_origin;
    QString m_issuer;
    QString m_clientId;
    User m_user;
    Behaviour m_behaviour = Behaviour::SignIn;
    bool m_sendsClientInfo = true;
    QString m_refusal = QStringLiteral("AADSTS65004: User declined to consent to access the app.");
    std::map<QString, Code> m_codes;
    QSet<QString> m_refreshTokens;
    QStringList m_refreshTenants;
    int m_codeRedemptions = 0;
    int m_issued = 0;

    QNetworkAccessManager m_network;
    int m_openings = 0;
    QUrl m_lastOpened;
    std::optional<Page> m_page;
    std::optional<int> m_faviconStatus;
};

} // namespace Corvane::Fakes
