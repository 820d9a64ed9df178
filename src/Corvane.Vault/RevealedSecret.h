#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Corvane::Vault {

// One value read for copying or revealing one secret. The text form never
// shows the value.
struct RevealedSecret
{
    QString name; // as the service gives it
    QString value; // "" when the service gives none
    QString version; // the version read (the latest)
    std::optional<QDateTime> updatedOn; // when that version was updated

    bool operator==(const RevealedSecret &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
