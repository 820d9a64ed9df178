/*
 * Upper-cases text one code point at a time by its simple mapping and writes the result back as
 * UTF-16, so comparing and hashing see the same units. compare upper-cases each side only as far
 * as it must to find a difference, while hash upper-cases the whole text first, so texts that
 * compare equal hash alike.
 */
#include "OrdinalIgnoreCase.h"

#include <QHashFunctions>

namespace Corvane::Core {

namespace {

// Upper-cases the code point that starts at `i` and advances `i` past it.
inline char32_t nextUpper(const QString &text, qsizetype &i)
{
    const QChar c = text.at(i++);
    // ASCII, nearly every name's every character, without the Unicode tables:
    // only a to z have an upper case there.
    if (c.unicode() < 0x80)
        return c.unicode() >= u'a' && c.unicode() <= u'z' ? char32_t(c.unicode() - 0x20) : char32_t(c.unicode());
    // A lone surrogate, or a high one at the very end, is upper-cased as a single unit and so
    // comes out unchanged.
    if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::toUpper(QChar::surrogateToUcs4(c, text.at(i++)));
    return QChar::toUpper(char32_t(c.unicode()));
}

inline void appendUtf16(char32_t codePoint, char16_t units[2], int &count)
{
    if (QChar::requiresSurrogates(codePoint)) {
        units[0] = QChar::highSurrogate(codePoint);
        units[1] = QChar::lowSurrogate(codePoint);
        count = 2;
    } else {
        units[0] = char16_t(codePoint);
        count = 1;
    }
}

} // namespace

QString OrdinalIgnoreCase::upper(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char16_t units[2];
        int count = 0;
        appendUtf16(nextUpper(text, i), units, count);
        result.append(QStringView(units, count));
    }
    return result;
}

int OrdinalIgnoreCase::compare(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    char16_t ua[2], ub[2];
    int na = 0, nb = 0, pa = 0, pb = 0;
    for (;;) {
        // pa == na means the current code point's units are used up; a mapping may need two units,
        // so each side keeps its own position in its own buffer.
        if (pa == na) {
            if (i == a.size())
                break;
            appendUtf16(nextUpper(a, i), ua, na);
            pa = 0;
        }
        if (pb == nb) {
            if (j == b.size())
                break;
            appendUtf16(nextUpper(b, j), ub, nb);
            pb = 0;
        }
        if (ua[pa] != ub[pb])
            return ua[pa] < ub[pb] ? -1 : 1;
        ++pa;
        ++pb;
    }
    // Equal as far as the shorter text reaches: the side with nothing left sorts first, so "ab"
    // comes before "ABC" and an empty text before any other.
    const bool aDone = pa == na && i == a.size();
    const bool bDone = pb == nb && j == b.size();
    if (aDone && bDone)
        return 0;
    return aDone ? -1 : 1;
}

size_t OrdinalIgnoreCase::hash(const QString &text, size_t seed)
{
    return qHash(upper(text), seed);
}

} // namespace Corvane::Core
