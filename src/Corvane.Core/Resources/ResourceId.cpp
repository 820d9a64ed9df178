/*
 * Rejects ids that could leave the resource path: "/subscriptions/s/../x" fails. The prefix check
 * ignores case, so "/SUBSCRIPTIONS/s" passes.
 */
#include "ResourceId.h"

namespace Corvane::Core::Resources {

bool ResourceId::isValid(const QString &id)
{
    return id.startsWith(QLatin1String("/subscriptions/"), Qt::CaseInsensitive) && !id.contains(QLatin1Char('?'))
           && !id.contains(QLatin1Char('#')) && !id.contains(QLatin1String(".."));
}

} // namespace Corvane::Core::Resources
