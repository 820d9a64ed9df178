#pragma once

#include <QString>

#include <array>
#include <optional>

namespace Corvane::Vault {

// The key of one fingerprinting operation (one value comparison, one
// secret-state read, one reading of a secret's version cells): 32 bytes from
// the system's secure random source, wiped when the operation's key goes out
// of scope, whether it succeeded or failed. Fingerprints are only comparable
// under the same key, so values are never compared or kept side by side.
class FingerprintKey
{
public:
    static constexpr int Size = 32;

    FingerprintKey();
    ~FingerprintKey();
    FingerprintKey(const FingerprintKey &) = delete;
    FingerprintKey &operator=(const FingerprintKey &) = delete;

    // HMAC-SHA256 of the value's UTF-8 bytes under this key, as 64 upper-case
    // hexadecimal characters. An absent value counts as "". The UTF-8 copy of
    // the value is wiped before this returns.
    QString createFingerprint(const std::optional<QString> &value) const;

private:
    std::array<unsigned char, Size> m_key;
};

} // namespace Corvane::Vault
