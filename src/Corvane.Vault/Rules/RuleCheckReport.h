#pragma once

#include <Corvane.Vault/Rules/RuleProblem.h>
#include <Corvane.Vault/VaultReference.h>

#include <QList>

namespace Corvane::Vault::Rules {

// The result of checking vaults against the rules.
struct RuleCheckReport
{
    QList<VaultReference> vaults; // the vaults checked, as given to the check
    QList<RuleProblem> problems;  // the broken rules
    QList<RuleProblem> notChecked; // values that could not be checked, with the reason
    int valuesChecked = 0;         // values checked against a value rule

    // No problem and no value left unchecked.
    bool passed() const { return problems.isEmpty() && notChecked.isEmpty(); }

    bool operator==(const RuleCheckReport &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::Rules
