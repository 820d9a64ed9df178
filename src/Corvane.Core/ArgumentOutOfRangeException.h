#pragma once

#include "ArgumentException.h"

namespace Corvane::Core {

// An argument lies outside the values the operation accepts (for example a
// number of days beyond the longest period that can be asked for).
class ArgumentOutOfRangeException : public ArgumentException
{
public:
    ArgumentOutOfRangeException(QString message, QString paramName);
};

} // namespace Corvane::Core
