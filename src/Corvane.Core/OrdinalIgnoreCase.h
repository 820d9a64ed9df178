#pragma once

#include <QString>

#include <cstddef>

namespace Corvane::Core {

// Secret names are compared "ordinal ignoring case": each character is upper-cased
// by its simple (one-to-one) mapping, then the UTF-16 code units are compared.
// Qt::CaseInsensitive folds case instead (and QString::toUpper maps "ß" to "SS"),
// which orders and groups some names differently, so it is not used for names.
class OrdinalIgnoreCase
{
public:
    OrdinalIgnoreCase() = delete;

    // The text with every code point replaced by its simple upper-case mapping.
    static QString upper(const QString &text);

    static int compare(const QString &a, const QString &b);
    static bool equals(const QString &a, const QString &b) { return compare(a, b) == 0; }
    static size_t hash(const QString &text, size_t seed = 0);

    struct Less
    {
        bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }
    };
    struct Equal
    {
        bool operator()(const QString &a, const QString &b) const { return equals(a, b); }
    };
    struct Hash
    {
        size_t operator()(const QString &text) const { return hash(text); }
    };
};

} // namespace Corvane::Core
