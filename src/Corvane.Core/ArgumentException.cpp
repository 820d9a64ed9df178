/*
 * Stores the message through Error and keeps the parameter name for paramName().
 */
#include "ArgumentException.h"

namespace Corvane::Core {

ArgumentException::ArgumentException(QString message, QString paramName)
    : Error(std::move(message))
    , m_paramName(std::move(paramName))
{
}

} // namespace Corvane::Core
