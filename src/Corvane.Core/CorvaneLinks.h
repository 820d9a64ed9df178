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

    // The product's web site: its bare domain name (a build setting,
    // CORVANE_WEBSITE in the CMake cache) and the HTTPS address it opens.
    static QString websiteDomain();
    static QString website();
};

} // namespace Corvane::Core
