#include "WildcardPattern.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>

namespace Corvane::Vault::Rules {

using Core::OrdinalIgnoreCase;

WildcardPattern::WildcardPattern(const QString &pattern)
    : m_pattern(pattern)
    , m_parts(OrdinalIgnoreCase::upper(pattern).split(u'*'))
    , m_literalCount(pattern.size() - pattern.count(u'*'))
{
}

bool WildcardPattern::matches(const QString &name) const
{
    const QString subject = OrdinalIgnoreCase::upper(name);
    if (m_parts.size() == 1)
        return subject == m_parts.first();

    // The first run must start the name and the last must end it; the runs in
    // between are taken at their leftmost place, which is enough when the only
    // wildcard is "*".
    const QString &head = m_parts.first();
    const QString &tail = m_parts.last();
    if (subject.size() < head.size() + tail.size() || !subject.startsWith(head) || !subject.endsWith(tail))
        return false;
    qsizetype from = head.size();
    const qsizetype until = subject.size() - tail.size();
    for (qsizetype i = 1; i + 1 < m_parts.size(); ++i) {
        const QString &part = m_parts.at(i);
        const qsizetype at = QStringView(subject).left(until).indexOf(part, from);
        if (at < 0)
            return false;
        from = at + part.size();
    }
    return true;
}

} // namespace Corvane::Vault::Rules
