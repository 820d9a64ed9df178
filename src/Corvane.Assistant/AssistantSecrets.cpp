/*
 * Keeps each provider's API key in the injected secret store, under a name built from the
 * provider's lower-cased name. The store is held by reference and not owned. set trims the key and
 * refuses a blank one. It turns an unreachable secure store into an AssistantException that
 * carries the caught exception.
 */
#include "AssistantSecrets.h"

#include "AssistantException.h"
#include "AssistantSettings.h"

#include <Corvane.Core/Identity/ISecretStore.h>
#include <Corvane.Core/Identity/SecureStoreUnavailableException.h>

namespace Corvane::Assistant {

AssistantSecrets::AssistantSecrets(Core::Identity::ISecretStore &store)
    : m_store(store)
{
}

QString AssistantSecrets::key(AssistantProvider provider)
{
    // OpenAI gives "assistant-key:openai". Every value other than OpenAI maps to the Anthropic
    // name through nameOf.
    return QStringLiteral("assistant-key:") + AssistantSettings::nameOf(provider).toLower();
}

bool AssistantSecrets::has(AssistantProvider provider) const
{
    const std::optional<QString> saved = m_store.get(key(provider));
    // A saved empty value counts as no key here, while get returns it as stored.
    return saved && !saved->isEmpty();
}

std::optional<QString> AssistantSecrets::get(AssistantProvider provider) const
{
    return m_store.get(key(provider));
}

void AssistantSecrets::set(AssistantProvider provider, const std::optional<QString> &value)
{
    // Absent and whitespace-only keys both end up empty and throw before the store is touched.
    const QString trimmed = value.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        throw AssistantException(QStringLiteral("The key is empty."));
    try {
        m_store.set(key(provider), trimmed);
    } catch (const Core::Identity::SecureStoreUnavailableException &) {
        throw AssistantException(QStringLiteral("The key could not be kept: the system's secure store cannot be "
                                                "reached. On Linux, install and unlock a keyring such as "
                                                "gnome-keyring."),
                                 std::current_exception());
    }
}

bool AssistantSecrets::remove(AssistantProvider provider)
{
    return m_store.remove(key(provider));
}

} // namespace Corvane::Assistant
