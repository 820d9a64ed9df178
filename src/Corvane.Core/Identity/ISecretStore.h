#pragma once

#include <QString>

#include <optional>

namespace Corvane::Core::Identity {

// A small set of named secrets kept outside plain files. Synchronous: an operation
// may block on the platform's store. Names are compared case-sensitively.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;

    // The value saved under the name; none when absent or when the store cannot be read.
    virtual std::optional<QString> get(const QString &name) = 0;
    // Saves the value, replacing an earlier one; SecureStoreUnavailableException on failure.
    virtual void set(const QString &name, const QString &value) = 0;
    // True when the name was present and is now gone; false when absent or on failure.
    virtual bool remove(const QString &name) = 0;
};

} // namespace Corvane::Core::Identity
