#pragma once

#include <QString>

#include <optional>

namespace Corvane::Assistant {

// Where an assistant endpoint sends its requests, as far as a key is concerned:
// the scheme, the host in lower case without a trailing dot, and the port a
// connection really uses (443 for https and 80 for http when none is written).
// The path plays no part, so "/v1" after an address is the same server, and
// every name of this computer ("localhost", 127.0.0.1, [::1]) is one host: a
// gateway listening on it answers under each of them.
class EndpointOrigin
{
public:
    // The origin of an absolute http(s) address, or of any other scheme with a
    // host; none for text that names no host.
    static std::optional<EndpointOrigin> of(const QString &endpoint);
    // True when both name a host and their origins are the same.
    static bool isSame(const QString &a, const QString &b);

    const QString &scheme() const noexcept { return m_scheme; }
    const QString &host() const noexcept { return m_host; }
    int port() const noexcept { return m_port; }

    bool operator==(const EndpointOrigin &) const = default;

private:
    EndpointOrigin(QString scheme, QString host, int port);

    QString m_scheme;
    QString m_host;
    // -1 for a scheme without a known default that writes none.
    int m_port;
};

} // namespace Corvane::Assistant
