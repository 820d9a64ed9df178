#pragma once

#include <Corvane.Vault/History/SecretVersionEntry.h>
#include <Corvane.Vault/VaultReference.h>

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Vault::History {

// A secret's versions, newest first (those without a creation time last).
struct SecretHistory
{
    Q_GADGET
    Q_PROPERTY(Corvane::Vault::VaultReference vault MEMBER vault CONSTANT)
    Q_PROPERTY(QString secretName MEMBER secretName CONSTANT)
    Q_PROPERTY(QList<Corvane::Vault::History::SecretVersionEntry> versions MEMBER versions CONSTANT)
    Q_PROPERTY(QString auditNote READ auditNoteOrNull CONSTANT)

public:
    VaultReference vault; // as asked
    QString secretName;   // as asked
    QList<SecretVersionEntry> versions;
    // Why who changed each version is not known, when that was asked for.
    std::optional<QString> auditNote;

    QString auditNoteOrNull() const { return auditNote.value_or(QString()); }

    bool operator==(const SecretHistory &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::History
