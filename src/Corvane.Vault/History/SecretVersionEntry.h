#pragma once

#include <Corvane.Vault/ValueCell.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault::History {

// One version of a secret in its history. The value itself is never held:
// only its cell, whose group tells which versions share a value.
struct SecretVersionEntry
{
    Q_GADGET
    Q_PROPERTY(QString version MEMBER version CONSTANT)
    Q_PROPERTY(QDateTime createdOn READ createdOnOrNull CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
    Q_PROPERTY(QString contentType READ contentTypeOrNull CONSTANT)
    Q_PROPERTY(bool isCurrent MEMBER isCurrent CONSTANT)
    Q_PROPERTY(bool hasValue READ hasValue CONSTANT)
    Q_PROPERTY(Corvane::Vault::ValueCell value READ valueOrMissing CONSTANT)
    Q_PROPERTY(QString changedBy READ changedByOrNull CONSTANT)

public:
    QString version;                    // the version's id
    std::optional<QDateTime> createdOn; // when the version was made
    bool enabled = true;                // false only when the service says the version is disabled
    std::optional<QString> contentType;
    bool isCurrent = false;             // the newest version: the first entry of a history
    std::optional<ValueCell> value;     // only when values were asked for
    std::optional<QString> changedBy;   // who set this version, when asked for and found in the audit logs

    QDateTime createdOnOrNull() const { return createdOn.value_or(QDateTime()); }
    QString contentTypeOrNull() const { return contentType.value_or(QString()); }
    bool hasValue() const { return value.has_value(); }
    ValueCell valueOrMissing() const { return value.value_or(ValueCell{}); }
    QString changedByOrNull() const { return changedBy.value_or(QString()); }

    bool operator==(const SecretVersionEntry &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::History
