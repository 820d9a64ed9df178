/*
 * Serves one Key Vault on an origin of its own in the test cloud. Every route goes through serve.
 * serve lets refuse answer first when the token is missing, the api-version is wrong or the
 * firewall is closed, and it adds the vault's latency to every answer. Secrets are kept under
 * their upper-cased name, with versions oldest first, so names match in any case. Deleting and
 * recovering move a secret through the phases Active, Deleting, Deleted and Recovering. Each step
 * completes only after a set number of polls.
 */
#include "FakeKeyVault.h"

namespace Corvane::Fakes {

namespace {

// Times are written as whole seconds since the epoch.
qint64 unix(const QDateTime &when)
{
    return when.toSecsSinceEpoch();
}

} // namespace

FakeKeyVault::FakeKeyVault(FakeCloud &cloud, const QString &name)
    : m_cloud(cloud)
    , m_name(name)
{
    // Throws when the cloud already has an origin of this name.
    m_cloud.addOrigin(m_name);

    // Lists only Active secrets, each with its latest version's attributes and an id without a
    // version.
    serve("GET", QStringLiteral("/secrets"), [this](const FakeRequest &request) {
        std::vector<nlohmann::ordered_json> items;
        for (const auto &[key, secret] : m_secrets) {
            if (secret.phase == Phase::Active)
                items.push_back(item(secret, secret.versions.back(), false));
        }
        return page(request, QStringLiteral("secrets"), std::move(items));
    });
    serve("GET", QStringLiteral("/secrets/{name}"), [this](const FakeRequest &request) {
        return readVersion(request, QString());
    });
    serve("GET", QStringLiteral("/secrets/{name}/{version}"), [this](const FakeRequest &request) {
        return readVersion(request, request.params.value(QStringLiteral("version")));
    });
    // Registered after "{name}/{version}", and newer routes are tried first. So
    // "/secrets/x/versions" lists the versions instead of reading a version named "versions".
    serve("GET", QStringLiteral("/secrets/{name}/versions"), [this](const FakeRequest &request) {
        const QString name = request.params.value(QStringLiteral("name"));
        const Secret *secret = find(name);
        if (!secret || secret->phase != Phase::Active)
            return notFound(name);
        std::vector<nlohmann::ordered_json> items;
        for (const auto &version : secret->versions)
            items.push_back(item(*secret, version, true));
        return page(request, QStringLiteral("secrets/") + secret->name + QStringLiteral("/versions"), std::move(items));
    });
    serve("PUT", QStringLiteral("/secrets/{name}"), [this](const FakeRequest &request) {
        nlohmann::ordered_json body;
        // A body that fails to parse leaves body null, which gets the 400 below.
        try {
            body = request.json();
        } catch (const std::exception &) {
        }
        if (!body.is_object() || !body.contains("value") || !body["value"].is_string())
            return error(400, QStringLiteral("BadParameter"), QStringLiteral("The request body is not valid."));
        const QString name = request.params.value(QStringLiteral("name"));
        // A secret that is deleting, deleted or still recovering takes no new version and answers
        // 409.
        if (const Secret *secret = find(name); secret && secret->phase != Phase::Active)
            return error(409, QStringLiteral("Conflict"),
                         QStringLiteral("Secret %1 is currently in a deleted but recoverable state.").arg(name));
        // Only contentType is taken from the body; the other attributes keep their defaults.
        Attributes attributes;
        attributes.contentType = Core::Json::stringMember(body, "contentType");
        setSecret(name, Core::Json::stringMember(body, "value"), attributes);
        const Secret *secret = find(name);
        return FakeResponse::json(200, bundle(*secret, secret->versions.back()));
    });
    serve("DELETE", QStringLiteral("/secrets/{name}"), [this](const FakeRequest &request) {
        const QString name = request.params.value(QStringLiteral("name"));
        Secret *secret = find(name);
        if (!secret || secret->phase != Phase::Active)
            return notFound(name);
        // Soft delete: the secret stays in m_secrets and only changes phase.
        secret->phase = Phase::Deleting;
        secret->pollsLeft = m_completionPolls;
        secret->deletedOn = QDateTime::currentDateTimeUtc();
        return FakeResponse::json(200, deletedBundle(*secret));
    });
    serve("GET", QStringLiteral("/deletedsecrets"), [this](const FakeRequest &request) {
        std::vector<nlohmann::ordered_json> items;
        for (const auto &[key, secret] : m_secrets) {
            // A Deleting secret is listed only once polls of its deleted entry have finished it.
            if (secret.phase == Phase::Deleted)
                items.push_back(deletedBundle(secret));
        }
        return page(request, QStringLiteral("deletedsecrets"), std::move(items));
    });
    serve("GET", QStringLiteral("/deletedsecrets/{name}"), [this](const FakeRequest &request) {
        const QString name = request.params.value(QStringLiteral("name"));
        Secret *secret = find(name);
        // Post-decrement: with m_completionPolls at 2, the first two polls answer 404, and the
        // third makes the secret Deleted and answers 200. At 0, the first poll does.
        if (secret && secret->phase == Phase::Deleting && secret->pollsLeft-- <= 0)
            secret->phase = Phase::Deleted;
        if (!secret || secret->phase != Phase::Deleted)
            return error(404, QStringLiteral("SecretNotFound"),
                         QStringLiteral("Deleted Secret not found: %1").arg(name));
        return FakeResponse::json(200, deletedBundle(*secret));
    });
    serve("POST", QStringLiteral("/deletedsecrets/{name}/recover"), [this](const FakeRequest &request) {
        const QString name = request.params.value(QStringLiteral("name"));
        Secret *secret = find(name);
        // A deletion still in progress answers 409, not 404.
        if (secret && secret->phase == Phase::Deleting)
            return error(409, QStringLiteral("Conflict"), QStringLiteral("Secret is currently being deleted."));
        if (!secret || secret->phase != Phase::Deleted)
            return error(404, QStringLiteral("SecretNotFound"),
                         QStringLiteral("Deleted Secret not found: %1").arg(name));
        // Recovery completes after m_completionPolls reads of the secret, counted in readVersion;
        // until then reads answer 404.
        secret->phase = Phase::Recovering;
        secret->pollsLeft = m_completionPolls;
        return FakeResponse::json(200, bundle(*secret, secret->versions.back()));
    });
}

QUrl FakeKeyVault::vaultUri() const
{
    return QUrl(base());
}

QString FakeKeyVault::base() const
{
    // Ends in "/" so that "secrets/..." can be appended directly.
    return m_cloud.url(m_name).toString() + QLatin1Char('/');
}

QString FakeKeyVault::setSecret(const QString &name, std::optional<QString> value, Attributes attributes)
{
    // Created on first use. The display name keeps the casing of the first set, and later sets in
    // any casing add versions to it.
    Secret &secret = m_secrets[name.toUpper()];
    if (secret.versions.empty())
        secret.name = name;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A version set without an update time gets now; created is always now.
    if (!attributes.updated)
        attributes.updated = now;
    // Ids come from a counter kept per vault, written as 32 zero-padded hex digits. The third
    // version set in a vault is 31 zeros followed by 3.
    const QString id = QStringLiteral("%1").arg(++m_nextVersion, 32, 16, QLatin1Char('0'));
    secret.versions.push_back(Version{id, std::move(value), std::move(attributes), now});
    return id;
}

std::optional<QString> FakeKeyVault::latestValue(const QString &name) const
{
    const Secret *secret = find(name);
    // Ignores the phase, so a deleted secret still reports its value. Answers none for an unknown
    // secret or a version without a value.
    return secret ? secret->versions.back().value : std::nullopt;
}

QStringList FakeKeyVault::versions(const QString &name) const
{
    QStringList ids;
    if (const Secret *secret = find(name))
        for (const auto &version : secret->versions)
            ids.append(version.id);
    return ids;
}

bool FakeKeyVault::isDeleted(const QString &name) const
{
    const Secret *secret = find(name);
    // A recovering secret counts as not deleted, though reads of it answer 404 until recovery
    // completes.
    return secret && (secret->phase == Phase::Deleted || secret->phase == Phase::Deleting);
}

FakeKeyVault::Secret *FakeKeyVault::find(const QString &name)
{
    const auto it = m_secrets.find(name.toUpper());
    return it == m_secrets.end() ? nullptr : &it->second;
}

const FakeKeyVault::Secret *FakeKeyVault::find(const QString &name) const
{
    const auto it = m_secrets.find(name.toUpper());
    return it == m_secrets.end() ? nullptr : &it->second;
}

void FakeKeyVault::serve(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_cloud.route(
        method, pattern,
        [this, handler = std::move(handler)](const FakeRequest &request) {
            // When refuse has nothing to say, it leaves a default answer, 200 with an empty body,
            // and only then does the handler run.
            FakeResponse response = refuse(request).value_or(FakeResponse());
            if (response.status == 200 && response.body.isEmpty())
                response = handler(request);
            // Latency applies to refusals as well as to answers.
            return response.withLatency(m_latency);
        },
        m_name);
}

std::optional<FakeResponse> FakeKeyVault::refuse(const FakeRequest &request)
{
    const auto token = request.bearerToken();
    if (!token) {
        // The challenge names the main cloud's URL with the tenant, plus the scope when one is
        // set, else the resource.
        QString challenge = QStringLiteral("Bearer authorization=\"%1/%2\", ")
                                .arg(m_cloud.url().toString(), tenantId);
        challenge += m_challengeScope ? QStringLiteral("scope=\"%1\"").arg(*m_challengeScope)
                                      : QStringLiteral("resource=\"%1\"").arg(m_challengeResource);
        return error(401, QStringLiteral("Unauthorized"),
                     QStringLiteral("AKV10000: Request is missing a Bearer or PoP token."))
            .withHeader("WWW-Authenticate", challenge.toUtf8());
    }
    // Recorded before the remaining checks, so requests that then get 400 or 403 still appear in
    // m_tokens.
    m_tokens.append(TokenUse{request.origin, *token});
    // Only "7.5" passes; a missing item compares unequal and also gets 400.
    if (request.queryItem(QStringLiteral("api-version")) != QStringLiteral("7.5"))
        return error(400, QStringLiteral("BadParameter"), QStringLiteral("The api-version is missing or not supported."));
    // With the firewall on, every request with a token and the right api-version is refused.
    if (m_firewall)
        return error(403, QStringLiteral("Forbidden"),
                     QStringLiteral("Client address is not authorized and caller is not a trusted service.\r\n"
                                    "Client address: 127.0.0.1\r\nCaller: appid=fake\r\nVault: %1;location=westeurope")
                         .arg(m_name),
                     QStringLiteral("ForbiddenByFirewall"));
    return std::nullopt;
}

FakeResponse FakeKeyVault::readVersion(const FakeRequest &request, const QString &versionId)
{
    const QString name = request.params.value(QStringLiteral("name"));
    Secret *secret = find(name);
    // Each read of a recovering secret uses up one poll, as for deletions; the read that completes
    // recovery answers normally.
    if (secret && secret->phase == Phase::Recovering && secret->pollsLeft-- <= 0)
        secret->phase = Phase::Active;
    if (!secret || secret->phase != Phase::Active)
        return notFound(name);
    // Checked after the phase, so a forbidden secret that is deleted answers 404, not 403.
    if (m_forbidden.contains(name.toUpper()))
        return error(403, QStringLiteral("Forbidden"),
                     QStringLiteral("The user, group or application 'appid=fake' does not have secrets get permission "
                                    "on key vault '%1'.\nFor help resolving this issue, please see "
                                    "https://go.microsoft.com/fwlink/?linkid=2125287")
                         .arg(m_name),
                     QStringLiteral("AccessDenied"));
    const Version *found = &secret->versions.back();
    // Version ids match ignoring case. An unknown id gets a 404 that names both the secret and the
    // version.
    if (!versionId.isEmpty()) {
        found = nullptr;
        for (const auto &version : secret->versions)
            if (version.id.compare(versionId, Qt::CaseInsensitive) == 0)
                found = &version;
        if (!found)
            return error(404, QStringLiteral("SecretNotFound"),
                         QStringLiteral("A secret with (name/id) %1/%2 was not found in this key vault.")
                             .arg(name, versionId));
    }
    // Enabling is per version: a disabled version answers 403 even when other versions are
    // enabled, and listings still show it.
    if (!found->attributes.enabled)
        return error(403, QStringLiteral("Forbidden"), QStringLiteral("Operation get is not allowed on a disabled secret."),
                     QStringLiteral("SecretDisabled"));
    return FakeResponse::json(200, bundle(*secret, *found));
}

nlohmann::ordered_json FakeKeyVault::item(const Secret &secret, const Version &version, bool withVersion) const
{
    nlohmann::ordered_json json;
    // Lists carry the id without a version; version listings and bundles add it.
    json["id"] = QString(base() + QStringLiteral("secrets/") + secret.name
                         + (withVersion ? QLatin1Char('/') + version.id : QString()));
    // setSecret always fills updated, so the dereference below finds a value.
    nlohmann::ordered_json attributes{{"enabled", version.attributes.enabled},
                                      {"created", unix(version.created)},
                                      {"updated", unix(*version.attributes.updated)}};
    if (version.attributes.expires)
        attributes["exp"] = unix(*version.attributes.expires);
    attributes["recoveryLevel"] = "Recoverable+Purgeable";
    json["attributes"] = attributes;
    if (version.attributes.contentType)
        json["contentType"] = *version.attributes.contentType;
    if (version.attributes.managed)
        json["managed"] = true;
    json["tags"] = nlohmann::ordered_json::object();
    return json;
}

nlohmann::ordered_json FakeKeyVault::bundle(const Secret &secret, const Version &version) const
{
    nlohmann::ordered_json json;
    // ordered_json keeps insertion order, so value leads the properties when present. A version
    // without a value has no value member.
    if (version.value)
        json["value"] = *version.value;
    const nlohmann::ordered_json properties = item(secret, version, true);
    for (const auto &[key, value] : properties.items())
        json[key] = value;
    return json;
}

nlohmann::ordered_json FakeKeyVault::deletedBundle(const Secret &secret) const
{
    nlohmann::ordered_json json;
    json["recoveryId"] = QString(base() + QStringLiteral("deletedsecrets/") + secret.name);
    json["deletedDate"] = unix(secret.deletedOn);
    json["scheduledPurgeDate"] = unix(secret.deletedOn.addDays(90));
    const nlohmann::ordered_json properties = item(secret, secret.versions.back(), false);
    for (const auto &[key, value] : properties.items())
        json[key] = value;
    return json;
}

FakeResponse FakeKeyVault::page(const FakeRequest &request, const QString &path,
                                std::vector<nlohmann::ordered_json> items) const
{
    // $skiptoken is the offset of the first item; a missing or non-numeric one means 0.
    const int offset = request.queryItem(QStringLiteral("$skiptoken")).value_or(QStringLiteral("0")).toInt();
    int size = m_pageSize;
    // maxresults can only shrink the page, down to 1 at the least.
    if (const auto wanted = request.queryItem(QStringLiteral("maxresults")))
        size = std::min(size, std::max(1, wanted->toInt()));
    nlohmann::ordered_json value = nlohmann::ordered_json::array();
    // With 25 items and a page of 10: items 0-9 with skiptoken 10, then 10-19 with 20, then 20-24
    // with a null nextLink.
    const int end = std::min<int>(int(items.size()), offset + size);
    for (int i = std::max(offset, 0); i < end; ++i)
        value.push_back(items[size_t(i)]);
    nlohmann::ordered_json answer{{"value", value}, {"nextLink", nullptr}};
    // The link keeps api-version but drops maxresults, so later pages use the vault's page size.
    if (end < int(items.size()))
        answer["nextLink"] = QString(base() + path + QStringLiteral("?api-version=7.5&$skiptoken=%1").arg(end));
    return FakeResponse::json(200, answer);
}

FakeResponse FakeKeyVault::notFound(const QString &name) const
{
    return error(404, QStringLiteral("SecretNotFound"),
                 QStringLiteral("A secret with (name/id) %1 was not found in this key vault. If you recently deleted "
                                "this secret you may be able to recover it using the correct recovery command.")
                     .arg(name));
}

FakeResponse FakeKeyVault::error(int status, const QString &code, const QString &message, const QString &innerCode)
{
    nlohmann::ordered_json error{{"code", code}, {"message", message}};
    // innererror appears only when an inner code is given, as in the firewall, disabled and
    // access-denied answers.
    if (!innerCode.isEmpty())
        error["innererror"] = {{"code", innerCode}};
    return FakeResponse::json(status, {{"error", error}});
}

// Retry-After carries the given text unchanged.
FakeResponse FakeKeyVault::tooManyRequests(QByteArray retryAfter)
{
    return error(429, QStringLiteral("Throttled"), QStringLiteral("Too many requests.")).withHeader("Retry-After", retryAfter);
}

FakeResponse FakeKeyVault::serviceUnavailable(QByteArray retryAfter)
{
    return error(503, QStringLiteral("ServiceUnavailable"), QStringLiteral("The service is unavailable."))
        .withHeader("Retry-After", retryAfter);
}

} // namespace Corvane::Fakes
