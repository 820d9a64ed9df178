#pragma once

#include "HttpHeaders.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace Corvane::Core::Http {

// One request to send: method, absolute address, header fields and an optional body.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    // None: the request has no content at all (not even an empty one).
    std::optional<QByteArray> body;

    HttpRequest() = default;
    HttpRequest(QByteArray method, QUrl url)
        : method(std::move(method)), url(std::move(url)) {}

    // Sets "Authorization: Bearer <token>".
    void setBearerToken(const QString &token);
    // Attaches UTF-8 JSON text as the content, typed "application/json; charset=utf-8".
    void setJsonBody(QByteArray utf8);

    bool operator==(const HttpRequest &) const = default;
};

} // namespace Corvane::Core::Http
