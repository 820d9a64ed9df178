#pragma once

#include <Corvane.Vault/SecretMatch.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane::Vault {

// The name search's result.
struct SecretSearchResult
{
    QList<SecretMatch> matches; // by secret name, then vault name, both ordinal ignoring case
    QStringList problems; // one line per vault that could not be listed: its name + ": " + the first line of the service's message

    bool operator==(const SecretSearchResult &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
