#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault {

// One soft-deleted secret of a vault.
struct DeletedSecretInfo
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QDateTime deletedOn READ deletedOnOrNull CONSTANT)
    Q_PROPERTY(QDateTime scheduledPurgeDate READ scheduledPurgeDateOrNull CONSTANT)

public:
    QString name;
    std::optional<QDateTime> deletedOn;
    std::optional<QDateTime> scheduledPurgeDate; // when the service will purge it for good

    QDateTime deletedOnOrNull() const { return deletedOn.value_or(QDateTime()); }
    QDateTime scheduledPurgeDateOrNull() const { return scheduledPurgeDate.value_or(QDateTime()); }
    bool operator==(const DeletedSecretInfo &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
