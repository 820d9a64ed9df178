/*
 * Builds the set of Azure addresses and token scopes the services use. It is either the fixed
 * public-cloud set or, when the test-cloud variable holds a non-blank value, one loopback http
 * origin used for every endpoint. fromEnvironment picks between the two, and testCloud rejects any
 * origin that fails isLoopbackHttp by throwing Error. originOf and isSameOrigin compare addresses
 * by scheme, host and port only. isSafeForCredentials decides whether a token may be sent to an
 * address, and it lets plain http through only for loopback hosts when allowsLoopbackHttp is set.
 */
#include "AzureEndpoints.h"

#include "Error.h"

#include <QHostAddress>

namespace Corvane::Core {

namespace {

// Both clouds ask for tokens with these same scope strings, including the test cloud.
const QString armScope = QStringLiteral("https://management.azure.com/.default");
const QString logsScope = QStringLiteral("https://api.loganalytics.io/.default");

} // namespace

AzureEndpoints AzureEndpoints::publicCloud()
{
    return AzureEndpoints{
        QUrl(QStringLiteral("https://management.azure.com")),
        QUrl(QStringLiteral("https://api.loganalytics.io")),
        QUrl(QStringLiteral("https://login.microsoftonline.com")),
        armScope,
        logsScope,
        false,
    };
}

AzureEndpoints AzureEndpoints::testCloud(const QString &origin)
{
    const QString text = origin.trimmed();
    QUrl url(text, QUrl::StrictMode);
    const bool bareOrigin = url.isValid() && url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/"))
                            && !url.hasQuery() && !url.hasFragment();
    if (!bareOrigin || !isLoopbackHttp(url))
        throw Error(QStringLiteral("%1 must be an http:// origin on this computer, such as http://127.0.0.1:8080; "
                                   "\"%2\" is not one.")
                        .arg(QLatin1String(testCloudVariable), text));
    // Clearing the "/" makes every endpoint the bare origin. This is the only place
    // allowsLoopbackHttp is set to true.
    url.setPath(QString());
    return AzureEndpoints{url, url, url, armScope, logsScope, true};
}

AzureEndpoints AzureEndpoints::fromEnvironment()
{
    const QString origin = qEnvironmentVariable(testCloudVariable);
    if (origin.trimmed().isEmpty())
        return publicCloud();
    return testCloud(origin);
}

bool AzureEndpoints::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // setAddress accepts only a literal address, so no host name other than "localhost" counts as
    // loopback.
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool AzureEndpoints::isLoopbackHttp(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && url.userInfo().isEmpty()
           && isLoopbackHost(url.host());
}

QString AzureEndpoints::originOf(const QUrl &url)
{
    QUrl origin = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // A default port written out or left off names the same origin: Azure's
    // next-page links say ":443" where the addresses we start from do not.
    if ((origin.scheme() == QLatin1String("https") && origin.port() == 443)
        || (origin.scheme() == QLatin1String("http") && origin.port() == 80))
        origin.setPort(-1);
    return origin.toString(QUrl::FullyEncoded);
}

bool AzureEndpoints::isSameOrigin(const QUrl &a, const QUrl &b)
{
    return originOf(a) == originOf(b);
}

bool AzureEndpoints::isSafeForCredentials(const QUrl &url) const
{
    // Any scheme other than https is refused unless the test cloud allows loopback http.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return allowsLoopbackHttp && isLoopbackHttp(url);
}

} // namespace Corvane::Core
