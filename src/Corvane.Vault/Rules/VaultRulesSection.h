#pragma once

#include <Corvane.Vault/Rules/SecretRule.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace Corvane::Vault::Rules {

// The one rules section of the file ("vault").
struct VaultRulesSection
{
    // Secret names or wildcard patterns with their rules, keys exactly as
    // written and in file order; a rule written as null is none. A key written
    // twice (exactly) keeps its first place and its last rule.
    QList<std::pair<QString, std::optional<SecretRule>>> secrets;
    // Names or wildcard patterns to leave out, as written (null entries are null texts).
    QStringList ignore;

    bool operator==(const VaultRulesSection &) const = default;
};

} // namespace Corvane::Vault::Rules
