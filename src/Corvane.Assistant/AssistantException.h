#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Assistant {

// The one failure of the assistant meant for the user: its message is a whole
// sentence that every view shows unchanged, and it never holds an API key.
class AssistantException : public Core::Error
{
public:
    explicit AssistantException(QString message, std::exception_ptr inner = {})
        : Error(std::move(message), std::move(inner)) {}
};

} // namespace Corvane::Assistant
