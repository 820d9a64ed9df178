#pragma once

#include <Corvane.Vault/Rules/VaultRulesSection.h>

#include <optional>

namespace Corvane::Vault::Rules {

// The rules file as read: its one section, none when missing or null.
struct VaultRulesDocument
{
    std::optional<VaultRulesSection> vault;

    bool operator==(const VaultRulesDocument &) const = default;
};

} // namespace Corvane::Vault::Rules
