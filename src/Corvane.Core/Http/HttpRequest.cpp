/*
 * Fills request headers through set, so each helper replaces any earlier Authorization or
 * Content-Type field instead of adding a second one.
 */
#include "HttpRequest.h"

#include <QString>

namespace Corvane::Core::Http {

void HttpRequest::setBearerToken(const QString &token)
{
    headers.set("Authorization", "Bearer " + token.toUtf8());
}

void HttpRequest::setJsonBody(QByteArray utf8)
{
    headers.set("Content-Type", "application/json; charset=utf-8");
    body = std::move(utf8);
}

} // namespace Corvane::Core::Http
