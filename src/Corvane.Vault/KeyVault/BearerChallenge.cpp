/*
 * Turns the WWW-Authenticate header of a vault's 401 answer into a BearerChallenge. The tenant is
 * taken from the authority's first path segment. The token scope is taken as given, or built from
 * the resource when no scope is sent. parse returns none for anything without the Bearer scheme, a
 * valid tenant, or a resource with a host. coversHost lets the caller check that a vault's host
 * lies under the resource's domain before a token is requested for it.
 */
#include "BearerChallenge.h"

#include <Corvane.Core/Identity/TenantId.h>

#include <QMap>
#include <QRegularExpression>

namespace Corvane::Vault::KeyVault {

namespace {

// key="value" or key=value pairs after the scheme, separated by commas or blanks.
QMap<QString, QString> parametersOf(const QString &text)
{
    // Group 1 is the key. Group 2 is a quoted value, which may be empty or hold commas. Group 3 is
    // an unquoted value that ends at a blank or comma.
    static const QRegularExpression pair(QStringLiteral(R"re(([A-Za-z_]+)\s*=\s*(?:"([^"]*)"|([^\s,]+)))re"));
    QMap<QString, QString> parameters;
    for (const auto &found : pair.globalMatch(text)) {
        // Keys match ignoring case, and when a key repeats, its first value wins.
        const QString key = found.captured(1).toLower();
        if (!parameters.contains(key))
            parameters.insert(key, found.hasCaptured(2) ? found.captured(2) : found.captured(3));
    }
    return parameters;
}

} // namespace

std::optional<BearerChallenge> BearerChallenge::parse(const QByteArray &header)
{
    const QString text = QString::fromUtf8(header).trimmed();
    if (!text.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return std::nullopt;
    // Seven is the length of "Bearer "; the parameters follow it.
    const auto parameters = parametersOf(text.mid(7));

    // "authorization" is preferred; "authorization_uri" is read only when it is absent.
    const QUrl authority(parameters.value(QStringLiteral("authorization"),
                                          parameters.value(QStringLiteral("authorization_uri"))));
    // The tenant is the first non-empty path segment, so a trailing slash on the authority does no
    // harm.
    const QString tenantId = authority.path().section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    if (!authority.isValid() || authority.host().isEmpty() || !Corvane::Core::Identity::TenantId::isValid(tenantId))
        return std::nullopt;

    QString scope = parameters.value(QStringLiteral("scope"));
    if (scope.isEmpty()) {
        const QString resource = parameters.value(QStringLiteral("resource"));
        if (resource.isEmpty())
            return std::nullopt;
        scope = (resource.endsWith(QLatin1Char('/')) ? resource.chopped(1) : resource) + QStringLiteral("/.default");
    }
    // Only the first of several blank-separated scopes gives the resource, and its nine-character
    // "/.default" suffix is cut.
    QString resourceText = scope.section(QLatin1Char(' '), 0, 0);
    if (resourceText.endsWith(QLatin1String("/.default")))
        resourceText.chop(9);
    const QUrl resource(resourceText);
    if (!resource.isValid() || resource.host().isEmpty())
        return std::nullopt;
    return BearerChallenge{tenantId, scope, resource};
}

bool BearerChallenge::coversHost(const QString &host) const
{
    const QString domain = resource.host().toLower();
    const QString vaultHost = host.toLower();
    // The leading dot means a host that merely ends in the same letters, such as
    // "xvault.azure.net" for "vault.azure.net", does not match. Neither does the bare domain
    // itself.
    return !domain.isEmpty() && vaultHost.endsWith(QLatin1Char('.') + domain);
}

} // namespace Corvane::Vault::KeyVault
