#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>

#include <type_traits>

// The small enumerations of the vault domain. They share one header because Qt
// gives a namespace only one meta-object, and views read them by member name.
namespace Corvane::Vault {
Q_NAMESPACE

// What one read found for a secret (or one of its versions).
enum class ValueState : qint32 {
    Missing = 0,    // no such secret or version
    Disabled = 1,   // the secret is disabled, so its value cannot be read
    Unreadable = 2, // the service refused the read
    Present = 3,    // the value was read
};
Q_ENUM_NS(ValueState)

// Why a listed secret deserves a look.
enum class SecretAttention : qint32 {
    None = 0,
    Stale = 1,       // not updated for a year
    ExpiresSoon = 2, // expires within 30 days
    Expired = 3,
};
Q_ENUM_NS(SecretAttention)

enum class SecretWriteOutcome : qint32 {
    Written = 0,
    AlreadySame = 1, // the vault already held that value, nothing written
    Failed = 2,
};
Q_ENUM_NS(SecretWriteOutcome)

enum class SecretDeleteOutcome : qint32 {
    Deleted = 0,
    NotFound = 1, // the vault has no such secret
    Failed = 2,
};
Q_ENUM_NS(SecretDeleteOutcome)

enum class SecretRecoverOutcome : qint32 {
    Recovered = 0,
    NotDeleted = 1, // no deleted secret of that name
    Failed = 2,
};
Q_ENUM_NS(SecretRecoverOutcome)

// The member's name ("Present"), or its number when the value has no member.
template<typename E>
    requires std::is_enum_v<E>
QString enumName(E value)
{
    const char *key = QMetaEnum::fromType<E>().valueToKey(int(value));
    return key ? QString::fromLatin1(key) : QString::number(int(value));
}

} // namespace Corvane::Vault
