#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Corvane::Vault::Rules {

// One rule of the rules file, as written.
struct SecretRule
{
    // The only values the secret may hold (an empty list allows none); none when
    // the file gives no list. A JSON null entry is a null text and allows no value.
    std::optional<QStringList> allowed;
    // A regular expression the value must match somewhere; none or "" for none.
    std::optional<QString> pattern;
    // The secret must exist in every vault checked (exact names only).
    bool required = false;
    // The secret's values are expected to differ between vaults.
    bool differs = false;

    bool operator==(const SecretRule &) const = default;
};

} // namespace Corvane::Vault::Rules
