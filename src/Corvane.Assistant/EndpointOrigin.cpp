/*
 * Reduces an endpoint address to its scheme, host and effective port, so that two addresses can be
 * compared by the server they reach.
 */
#include "EndpointOrigin.h"

#include <Corvane.Core/AzureEndpoints.h>

#include <QUrl>

namespace Corvane::Assistant {

namespace {

// The one name the loopback host goes by here.
const QString Loopback = QStringLiteral("localhost");

} // namespace

EndpointOrigin::EndpointOrigin(QString scheme, QString host, int port)
    : m_scheme(std::move(scheme))
    , m_host(std::move(host))
    , m_port(port)
{
}

std::optional<EndpointOrigin> EndpointOrigin::of(const QString &endpoint)
{
    const QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A fully qualified name ("api.openai.com.") resolves to the same server.
    QString host = url.host().toLower();
    // Trailing dots are removed one at a time, so a name ending in one or more dots gives the same
    // host as the name without them.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return std::nullopt;
    if (Core::AzureEndpoints::isLoopbackHost(host))
        host = Loopback;
    // Other schemes keep -1, which url.port then returns when the address writes no port.
    int defaultPort = -1;
    if (scheme == QLatin1String("https"))
        defaultPort = 443;
    else if (scheme == QLatin1String("http"))
        defaultPort = 80;
    return EndpointOrigin(scheme, host, url.port(defaultPort));
}

bool EndpointOrigin::isSame(const QString &a, const QString &b)
{
    const std::optional<EndpointOrigin> first = of(a);
    // The first check matters: two texts that name no host both give none, and none equals none.
    return first && first == of(b);
}

} // namespace Corvane::Assistant
