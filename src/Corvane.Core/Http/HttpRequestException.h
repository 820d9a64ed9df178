#pragma once

#include "../Error.h"

#include <optional>

namespace Corvane::Core::Http {

// A request that got no usable answer: connection, name resolution, TLS or
// protocol failure, or a body cut off half-way. Also raised by callers for an
// answer they cannot use, then with the answer's status.
class HttpRequestException : public Error
{
public:
    explicit HttpRequestException(QString message, std::optional<int> statusCode = std::nullopt,
                                  std::exception_ptr inner = {})
        : Error(std::move(message), std::move(inner)), m_statusCode(statusCode) {}

    std::optional<int> statusCode() const noexcept { return m_statusCode; }

private:
    std::optional<int> m_statusCode;
};

} // namespace Corvane::Core::Http
