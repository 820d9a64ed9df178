/*
 * Judges success and picks a reason phrase for a response, relying on HttpStatus for what a code
 * means by standard.
 */
#include "HttpResponse.h"

#include "HttpStatus.h"

namespace Corvane::Core::Http {

bool HttpResponse::isSuccess() const
{
    return HttpStatus::isSuccess(statusCode);
}

QString HttpResponse::reasonOrStandardPhrase() const
{
    if (!reasonPhrase.isEmpty())
        return reasonPhrase;
    return HttpStatus::reasonPhrase(statusCode);
}

} // namespace Corvane::Core::Http
