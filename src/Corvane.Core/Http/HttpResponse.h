#pragma once

#include "HttpHeaders.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Corvane::Core::Http {

// A whole answer: status line, header fields and the complete body. Any status
// is an answer; what a status means is the caller's decision.
struct HttpResponse
{
    int statusCode = 0;
    // The server's own phrase, as sent; empty when it sent none (HTTP/2 never does).
    QString reasonPhrase;
    HttpHeaders headers;
    QByteArray body;

    bool isSuccess() const;
    // The server's phrase, else the standard one of the status; empty when neither exists.
    QString reasonOrStandardPhrase() const;
    QString text() const { return QString::fromUtf8(body); }

    bool operator==(const HttpResponse &) const = default;
};

} // namespace Corvane::Core::Http
