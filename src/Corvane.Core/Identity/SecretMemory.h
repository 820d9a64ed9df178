#pragma once

#include <QByteArray>

#include <string>

namespace Corvane::Core::Identity {

// Leaves no copy of a secret (a token, the saved secrets) behind in freed memory.
class SecretMemory
{
public:
    SecretMemory() = delete;

    // Overwrites the bytes, when this object alone holds them, then empties it.
    static void wipe(QByteArray &bytes);
    // Overwrites the text, then empties it.
    static void wipe(std::string &text);
};

} // namespace Corvane::Core::Identity
