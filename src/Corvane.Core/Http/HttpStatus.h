#pragma once

#include <QString>

namespace Corvane::Core::Http {

// Standard HTTP status codes and their reason phrases. An answer may come
// without a phrase of its own (HTTP/2 never sends one, some servers leave it
// out), and error texts still want a few words for the status.
class HttpStatus
{
public:
    HttpStatus() = delete;

    // The registered reason phrase of the status ("Bad Gateway" for 502); empty
    // for a status without one.
    static QString reasonPhrase(int statusCode);

    static bool isSuccess(int statusCode) { return statusCode >= 200 && statusCode <= 299; }
};

} // namespace Corvane::Core::Http
