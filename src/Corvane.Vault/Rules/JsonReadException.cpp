/*
 * Stores the optional line and path beside the message handed to the base error.
 */
#include "JsonReadException.h"

namespace Corvane::Vault::Rules {

JsonReadException::JsonReadException(QString message, std::optional<int> line, std::optional<QString> path)
    : Error(std::move(message))
    , m_line(line)
    , m_path(std::move(path))
{
}

} // namespace Corvane::Vault::Rules
