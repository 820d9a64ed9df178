/*
 * Adds nothing of its own: it passes the message and parameter name on, so handlers can catch this
 * narrower type.
 */
#include "ArgumentOutOfRangeException.h"

namespace Corvane::Core {

ArgumentOutOfRangeException::ArgumentOutOfRangeException(QString message, QString paramName)
    : ArgumentException(std::move(message), std::move(paramName))
{
}

} // namespace Corvane::Core
