#pragma once

#include "Error.h"

namespace Corvane::Core {

// A caller broke an operation's contract: the arguments do not fit together.
// This is a programming fault, never a user's mistake; the parameter name says
// which argument to look at.
class ArgumentException : public Error
{
public:
    ArgumentException(QString message, QString paramName);

    const QString &paramName() const noexcept { return m_paramName; }

private:
    QString m_paramName;
};

} // namespace Corvane::Core
