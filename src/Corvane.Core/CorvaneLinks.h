#pragma once

#include <QString>

namespace Corvane::Core {

// Links the windows open in the user's own programs.
class CorvaneLinks
{
public:
    CorvaneLinks() = delete;

    // "mailto:" + the support address, with "?subject=" + the trimmed, percent-encoded
    // subject unless the subject is blank. The address is a build setting
    // (CORVANE_SUPPORT_ADDRESS in the CMake cache).
    static QString supportMail(const QString &subject = {});

    // The support address itself, as the about window shows it.
    static QString supportAddress();
};

} // namespace Corvane::Core
