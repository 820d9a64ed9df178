#pragma once

#include <Corvane.Vault/SecretMatch.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane::Vault {

// The name search's result.
struct SecretSearchResult
{
    // Ordered by secret name, then vault name, both ordinal ignoring case.
    QList<SecretMatch> matches;
    // One line per vault that could not be listed: its name + ": " + the first
    // line of the service's message.
    QStringList problems;

    bool operator==(const SecretSearchResult &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
