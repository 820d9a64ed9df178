#pragma once

#include <Corvane.Core/Error.h>

#include <optional>

namespace Corvane::Vault::Rules {

// A JSON text that could not be read: bad syntax, or a value of the wrong type
// for where it stands. Carries where the reader was, so that the user can find it.
class JsonReadException : public Core::Error
{
public:
    JsonReadException(QString message, std::optional<int> line, std::optional<QString> path);

    // Zero-based line of the failure, when known.
    std::optional<int> line() const noexcept { return m_line; }
    // The failing value's path from the root ("$", "$.vault.secrets.db"), when known.
    const std::optional<QString> &path() const noexcept { return m_path; }

private:
    std::optional<int> m_line;
    std::optional<QString> m_path;
};

} // namespace Corvane::Vault::Rules
