#pragma once

#include <Corvane.Vault/History/SecretChange.h>

#include <QList>
#include <QString>

#include <optional>

namespace Corvane::Vault::History {

// Who set a secret's value, and when, newest first; or why that is not known.
struct AuditLookup
{
    QList<SecretChange> changes;
    std::optional<QString> note; // why there are no changes

    bool operator==(const AuditLookup &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::History
