#pragma once

#include "AssistantEnums.h"

#include <QString>

#include <optional>

namespace Corvane::Core::Identity {
class ISecretStore;
}

namespace Corvane::Assistant {

// The user's API key per provider, in the secure store under
// "assistant-key:anthropic" and "assistant-key:openai". Nothing else of the
// assistant is kept there.
class AssistantSecrets
{
public:
    // The store outlives this object (the process has one).
    explicit AssistantSecrets(Core::Identity::ISecretStore &store);

    static QString key(AssistantProvider provider);
    // True when a non-empty key is saved; false also when the store cannot be read.
    bool has(AssistantProvider provider) const;
    // The saved key as stored; none when nothing is saved or the store cannot be read.
    std::optional<QString> get(AssistantProvider provider) const;
    // Saves the key trimmed. AssistantException for a blank key, or when the
    // secure store cannot be reached.
    void set(AssistantProvider provider, const std::optional<QString> &key);
    // Forgets the key; false when there was none or the store cannot be reached.
    bool remove(AssistantProvider provider);

private:
    Core::Identity::ISecretStore &m_store;
};

} // namespace Corvane::Assistant
