#pragma once

#include "Error.h"

namespace Corvane::Core {

// A file or folder could not be read, written, created or replaced. The message
// names the file and gives the system's reason ("Permission denied").
class IOException : public Error
{
public:
    explicit IOException(QString message, std::exception_ptr inner = {})
        : Error(std::move(message), std::move(inner)) {}
};

} // namespace Corvane::Core
