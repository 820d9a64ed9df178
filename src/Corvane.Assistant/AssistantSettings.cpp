/*
 * Validates and normalises assistant settings. checked requires a model and an endpoint, when
 * given, that is an absolute address using https. Plain http is allowed only for loopback when the
 * Azure endpoint configuration from the environment permits it. It returns a copy with the model
 * trimmed and the endpoint free of trailing slashes. endpointOrDefault falls back to the
 * provider's public endpoint, and parse and nameOf map provider names both ways.
 */
#include "AssistantSettings.h"

#include "AssistantException.h"
#include "RecordText.h"

#include <Corvane.Core/AzureEndpoints.h>

namespace Corvane::Assistant {

namespace {

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// An absolute address: a scheme, and for web addresses a host as well.
bool isAbsoluteAddress(const QString &text)
{
    // StrictMode makes a malformed address invalid instead of having it repaired during parsing.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // Non-web schemes pass here. checked then still needs https or mayCarryKey, and mayCarryKey
    // wants a host.
    return true;
}

bool testCloudAllowsLoopbackHttp()
{
    try {
        return Core::AzureEndpoints::fromEnvironment().allowsLoopbackHttp;
    } catch (const Core::Error &) {
        // Start-up refuses such a value with its own message; here it only
        // means that no plain http is allowed.
        return false;
    }
}

} // namespace

QString AssistantSettings::endpointOrDefault() const
{
    if (isBlank(endpoint))
        return provider == AssistantProvider::OpenAI ? openAIEndpoint : anthropicEndpoint;
    return withoutTrailingSlashes(endpoint->trimmed());
}

QString AssistantSettings::nameOf(AssistantProvider provider)
{
    return provider == AssistantProvider::OpenAI ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

std::optional<AssistantProvider> AssistantSettings::parse(const std::optional<QString> &text)
{
    const QString name = text.value_or(QString()).trimmed().toLower();
    // Case and surrounding spaces are ignored, and "claude" is accepted as another name for
    // Anthropic.
    if (name == QLatin1String("anthropic") || name == QLatin1String("claude"))
        return AssistantProvider::Anthropic;
    if (name == QLatin1String("openai"))
        return AssistantProvider::OpenAI;
    return std::nullopt;
}

AssistantSettings AssistantSettings::checked() const
{
    if (model.trimmed().isEmpty()) {
        // Only Anthropic gets a suggested model in the message. For OpenAI the sentence ends after
        // "to use".
        const QString example =
            provider == AssistantProvider::OpenAI ? QString() : QStringLiteral(", such as ") + defaultAnthropicModel;
        throw AssistantException(QStringLiteral("Give the ") + providerName() + QStringLiteral(" model to use")
                                 + example + QLatin1Char('.'));
    }
    if (!isBlank(endpoint)) {
        const QString trimmed = endpoint->trimmed();
        if (!isAbsoluteAddress(trimmed))
            throw AssistantException(QStringLiteral("The endpoint is not an address: ") + trimmed);
        const QString address = endpointOrDefault();
        const bool https = address.size() >= 8 && address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        // An http address passes only through mayCarryKey, for example a loopback address while
        // the test cloud allows loopback http.
        if (!https && !mayCarryKey(QUrl(address)))
            throw AssistantException(QStringLiteral("The endpoint must start with https://, so the key and your "
                                                    "schema never travel in the clear."));
    }
    AssistantSettings result;
    result.provider = provider;
    if (!isBlank(endpoint))
        result.endpoint = withoutTrailingSlashes(endpoint->trimmed());
    result.model = model.trimmed();
    return result;
}

bool AssistantSettings::mayCarryKey(const QUrl &url)
{
    // Without a host nothing may carry a key, whatever the scheme.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    return Core::AzureEndpoints::isLoopbackHttp(url) && testCloudAllowsLoopbackHttp();
}

QString AssistantSettings::toString() const
{
    return RecordText("AssistantSettings")
        .field("Provider", provider)
        .field("Endpoint", endpoint)
        .field("Model", model)
        .field("EndpointOrDefault", endpointOrDefault())
        .field("ProviderName", providerName())
        .toString();
}

} // namespace Corvane::Assistant
