#pragma once

#include <QString>
#include <QStringList>

namespace Corvane::Vault::Rules {

// A secret name in which each "*" stands for any run of characters, the empty
// run included; the rest must match the whole name exactly, ignoring case as
// secret names are compared everywhere (ordinal ignoring case). Matching is
// linear in the name's length and cannot run away, whatever the pattern.
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString &pattern);

    const QString &pattern() const noexcept { return m_pattern; }
    // How many characters are not "*": the more, the more specific the pattern.
    qsizetype literalCount() const noexcept { return m_literalCount; }

    bool matches(const QString &name) const;

private:
    QString m_pattern;
    QStringList m_parts; // upper-cased runs between the stars
    qsizetype m_literalCount = 0;
};

} // namespace Corvane::Vault::Rules
