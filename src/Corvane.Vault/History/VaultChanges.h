#pragma once

#include <Corvane.Vault/History/VaultChange.h>
#include <Corvane.Vault/VaultReference.h>

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault::History {

// The changes made to a vault's secrets over its last days, newest first.
struct VaultChanges
{
    Q_GADGET
    Q_PROPERTY(Corvane::Vault::VaultReference vault MEMBER vault CONSTANT)
    Q_PROPERTY(int days MEMBER days CONSTANT)
    Q_PROPERTY(QList<Corvane::Vault::History::VaultChange> changes MEMBER changes CONSTANT)
    Q_PROPERTY(QString note READ noteOrNull CONSTANT)

public:
    VaultReference vault; // as asked
    int days = 0;         // as asked
    QList<VaultChange> changes;
    std::optional<QString> note; // why there are no changes

    QString noteOrNull() const { return note.value_or(QString()); }

    bool operator==(const VaultChanges &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::History
