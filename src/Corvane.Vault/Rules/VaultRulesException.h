#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Vault::Rules {

// A rules file that cannot be used. The message names the file and says what
// to change; the inner error, where there is one, is the reader's or the
// regular-expression engine's own.
class VaultRulesException : public Core::Error
{
public:
    using Error::Error;
};

} // namespace Corvane::Vault::Rules
