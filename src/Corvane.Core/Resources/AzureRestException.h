#pragma once

#include "../Error.h"

namespace Corvane::Core::Resources {

// A REST call that Azure answered with an error status.
class AzureRestException : public Error
{
public:
    AzureRestException(int statusCode, const QString &text);

    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

} // namespace Corvane::Core::Resources
