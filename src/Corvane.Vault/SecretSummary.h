#pragma once

#include <Corvane.Vault/VaultEnums.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault {

// One secret of a vault's listing.
struct SecretSummary
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QDateTime updatedOn READ updatedOnOrNull CONSTANT)
    Q_PROPERTY(QString contentType READ contentTypeOrNull CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
    Q_PROPERTY(QDateTime expiresOn READ expiresOnOrNull CONSTANT)
    Q_PROPERTY(SecretAttention attention MEMBER attention CONSTANT)

public:
    QString name; // as the service gives it
    std::optional<QDateTime> updatedOn; // when the current version was last updated
    std::optional<QString> contentType; // the content type of the current version
    bool enabled = true; // false only when the service says the secret is disabled
    std::optional<QDateTime> expiresOn; // the expiry of the current version
    SecretAttention attention = SecretAttention::None; // SecretAge::classify at listing time

    QDateTime updatedOnOrNull() const { return updatedOn.value_or(QDateTime()); }
    QString contentTypeOrNull() const { return contentType.value_or(QString()); }
    QDateTime expiresOnOrNull() const { return expiresOn.value_or(QDateTime()); }
    bool operator==(const SecretSummary &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
