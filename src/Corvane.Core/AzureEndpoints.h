#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Corvane::Core {

// Where the system talks to Azure, and for which token scopes. Made once at
// start-up and handed to the services. The public cloud is the default; the one
// way to change it is the environment variable CORVANE_TEST_CLOUD, which points
// every endpoint at a loopback test cloud ("http://127.0.0.1:PORT").
struct AzureEndpoints
{
    static inline const char *const testCloudVariable = "CORVANE_TEST_CLOUD";

    QUrl resourceManager;
    QUrl logAnalytics;
    QUrl authority;
    QString resourceManagerScope;
    QString logAnalyticsScope;
    // Only against the test cloud: plain http to loopback vault and app hosts.
    bool allowsLoopbackHttp = false;

    // Azure's public cloud.
    static AzureEndpoints publicCloud();
    // Every endpoint on the given loopback origin. Throws Error for anything but
    // an "http://" origin on a loopback address (127.0.0.0/8, localhost, [::1]).
    static AzureEndpoints testCloud(const QString &origin);
    // The test cloud when CORVANE_TEST_CLOUD is set and not blank, else the public
    // cloud. Throws Error when the variable holds anything but a loopback origin.
    static AzureEndpoints fromEnvironment();

    // True for "http://" addresses on a loopback host, with no user information.
    static bool isLoopbackHttp(const QUrl &url);
    // True for "localhost" (any case) and the loopback addresses (127.0.0.0/8, ::1).
    static bool isLoopbackHost(const QString &host);
    // The scheme, host and port of the address, as in "https://management.azure.com";
    // a default port is left out whether the address writes it or not.
    static QString originOf(const QUrl &url);
    static bool isSameOrigin(const QUrl &a, const QUrl &b);
    // True when the address may carry a token or a key: an "https://" address, or
    // a loopback "http://" one while the test cloud allows it.
    bool isSafeForCredentials(const QUrl &url) const;

    bool operator==(const AzureEndpoints &) const = default;
};

} // namespace Corvane::Core
