/*
 * Checks a tenant id as labels split on dots, each of at most 63 ASCII letters, digits or inner
 * hyphens, the whole text at most 253 characters.
 */
#include "TenantId.h"

#include <QList>

#include <algorithm>

namespace Corvane::Core::Identity {

bool TenantId::isValid(const QString &tenantId)
{
    if (tenantId.isEmpty() || tenantId.size() > 253)
        return false;
    // Empty parts are kept by the split, so a leading, trailing or doubled dot yields an empty
    // label, which is refused.
    for (const QStringView label : QStringView(tenantId).split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        const bool plain = std::all_of(label.cbegin(), label.cend(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
        });
        if (!plain)
            return false;
    }
    return true;
}

} // namespace Corvane::Core::Identity
