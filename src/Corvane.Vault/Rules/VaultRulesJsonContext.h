#pragma once

#include <Corvane.Vault/Rules/VaultRulesDocument.h>

#include <QStringView>

namespace Corvane::Vault::Rules {

// Reads the rules file's JSON into its document. Forgiving where a person edits
// the file (comments, trailing commas, keys in any case, unknown keys skipped)
// and strict about types: a boolean must be true or false, a text a string.
// Keys inside "secrets" are secret names and are kept exactly as written.
class VaultRulesJsonContext
{
public:
    VaultRulesJsonContext() = delete;

    // Throws JsonReadException with the line and path of the failing value.
    static VaultRulesDocument read(QStringView text);
};

} // namespace Corvane::Vault::Rules
