#pragma once

#include "FakeCloud.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <vector>

namespace Corvane::Fakes {

// How a version of a secret in the fake vault looks, beyond its value.
struct FakeSecretAttributes
{
    std::optional<QString> contentType;
    bool enabled = true;
    bool managed = false;
    std::optional<QDateTime> created; // now when not given
    bool createdUnknown = false;      // the service gives no creation time
    std::optional<QDateTime> updated;
    std::optional<QDateTime> expires;
};

// One Key Vault's data plane on the test cloud, on an origin of its own (the
// vault's name), speaking the REST API's secrets calls:
//   GET secrets, GET secrets/{name}[/{version}], GET secrets/{name}/versions,
//   PUT secrets/{name}, DELETE secrets/{name}, GET deletedsecrets[/{name}],
//   POST deletedsecrets/{name}/recover.
// A request without a bearer token gets the service's 401 challenge naming the
// tenant and the resource (or scope). Listings come a page at a time with a
// "nextLink". A delete or a recovery completes only after a number of polls of
// the deleted (or recovered) secret. Errors have the service's shape:
// {"error": {"code", "message", "innererror": {"code"}}}.
class FakeKeyVault
{
public:
    static inline const QString tenantId = QStringLiteral("00000000-0000-0000-0000-0000000000aa");
    static inline const QString resource = QStringLiteral("https://vault.azure.net");

    using Attributes = FakeSecretAttributes;
    struct TokenUse
    {
        QString origin;
        QString token;
    };

    FakeKeyVault(FakeCloud &cloud, const QString &name);

    const QString &name() const { return m_name; }
    // "http://127.0.0.1:PORT/"
    QUrl vaultUri() const;

    // Adds a version (the new latest) and answers its id. No value: the
    // service answers the version without a "value" member.
    QString setSecret(const QString &name, std::optional<QString> value, Attributes attributes = {});
    // Every read of the secret is refused for lack of permission (403).
    void forbid(const QString &name) { m_forbidden.append(name.toUpper()); }
    // Every request is refused by the vault's firewall (403, a message of several lines).
    void setFirewall(bool on) { m_firewall = on; }
    void setPageSize(int items) { m_pageSize = items; }
    // Every answer waits this long.
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    // Polls of the deleted or recovered secret answered 404 before the change completes.
    void setCompletionPolls(int polls) { m_completionPolls = polls; }
    // The challenge names a "scope" instead of a "resource"; the value goes as given.
    void setChallengeScope(std::optional<QString> scope) { m_challengeScope = std::move(scope); }
    // The challenge names this resource instead of the vault's own.
    void setChallengeResource(QString value) { m_challengeResource = std::move(value); }

    std::optional<QString> latestValue(const QString &name) const;
    QStringList versions(const QString &name) const;
    bool isDeleted(const QString &name) const;
    // Every bearer token that reached the vault, in order.
    const QList<TokenUse> &tokensSeen() const { return m_tokens; }

    // The service's error body.
    static FakeResponse error(int status, const QString &code, const QString &message, const QString &innerCode = {});
    static FakeResponse tooManyRequests(QByteArray retryAfter);
    static FakeResponse serviceUnavailable(QByteArray retryAfter);

private:
    struct Version
    {
        QString id;
        std::optional<QString> value;
        Attributes attributes;
        QDateTime created;
    };
    enum class Phase { Active, Deleting, Deleted, Recovering };
    struct Secret
    {
        QString name;
        std::vector<Version> versions;
        Phase phase = Phase::Active;
        int pollsLeft = 0;
        QDateTime deletedOn;
    };

    using Handler = std::function<FakeResponse(const FakeRequest &)>;
    void serve(const QByteArray &method, const QString &pattern, Handler handler);
    std::optional<FakeResponse> refuse(const FakeRequest &request);
    Secret *find(const QString &name);
    const Secret *find(const QString &name) const;
    QString base() const;
    nlohmann::ordered_json item(const Secret &secret, const Version &version, bool withVersion) const;
    nlohmann::ordered_json bundle(const Secret &secret, const Version &version) const;
    nlohmann::ordered_json deletedBundle(const Secret &secret) const;
    FakeResponse page(const FakeRequest &request, const QString &path, std::vector<nlohmann::ordered_json> items) const;
    FakeResponse notFound(const QString &name) const;
    FakeResponse readVersion(const FakeRequest &request, const QString &version);

    FakeCloud &m_cloud;
    QString m_name;
    std::map<QString, Secret> m_secrets; // by upper-case name: names ignore case
    QStringList m_forbidden;
    bool m_firewall = false;
    int m_pageSize = 25;
    std::chrono::milliseconds m_latency{0};
    int m_completionPolls = 2;
    std::optional<QString> m_challengeScope;
    QString m_challengeResource = resource;
    QList<TokenUse> m_tokens;
    quint64 m_nextVersion = 0;
};

} // namespace Corvane::Fakes
