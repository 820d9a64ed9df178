#include "SecretMemory.h"

#include <string.h>

namespace Corvane::Core::Identity {

void SecretMemory::wipe(QByteArray &bytes)
{
    // A shared copy belongs to others as well: overwriting it would change their data.
    if (bytes.isDetached())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void SecretMemory::wipe(std::string &text)
{
    explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace Corvane::Core::Identity
