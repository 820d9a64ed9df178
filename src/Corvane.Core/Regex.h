#pragma once

#include "Error.h"

#include <QFlags>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Corvane::Core {

// A match ran into the engine's limits (the stand-in for a match time-out).
class RegexLimitException : public Error
{
public:
    explicit RegexLimitException(QString message = QStringLiteral("The pattern took too long to match."))
        : Error(std::move(message)) {}
};

// The engine failed on a text for another reason (for example invalid UTF-16).
class RegexMatchException : public Error
{
public:
    using Error::Error;
};

// Engine limits; 0 keeps PCRE2's default. A match that reaches one throws
// RegexLimitException.
struct RegexLimits
{
    std::uint32_t match = 0;
    std::uint32_t depth = 0;
    std::uint32_t heapKibibytes = 0;
};

// One compiled PCRE2 pattern over UTF-16 text (QString's own units, no copies).
// Compiled once, then usable from any thread: every match gets its own match data.
// Patterns are Unicode-aware (UTF + UCP); subjects may hold lone surrogates.
class Regex
{
public:
    enum Option : unsigned {
        NoOptions = 0x0,
        IgnoreCase = 0x1,
        DotAll = 0x2,    // "." also matches line breaks
        Multiline = 0x4, // "^" and "$" at every line
        // Every UTF-16 code unit is one character, as in engines that match
        // QString-like text unit by unit: a lone surrogate is an ordinary
        // character that ".", classes and negated classes take like any other
        // (in the default mode no pattern item ever matches it). Unicode
        // properties and case folding still apply to each unit.
        CodeUnits = 0x8,
    };
    Q_DECLARE_FLAGS(Options, Option)

    using Limits = RegexLimits;

    struct Match
    {
        qsizetype start = 0;
        qsizetype end = 0;
        // Group spans by number (0 is the whole match); -1 start for a group that did not take part.
        std::vector<std::pair<qsizetype, qsizetype>> groups;
    };

    explicit Regex(const QString &pattern, Options options = NoOptions, Limits limits = {});
    ~Regex();
    Regex(Regex &&) noexcept;
    Regex &operator=(Regex &&) noexcept;

    bool isValid() const noexcept;
    // The compiler's message and the offset in the pattern where it stopped.
    QString errorMessage() const;
    qsizetype errorOffset() const noexcept;
    const QString &pattern() const noexcept;

    // The first match at or after `offset`, or none.
    std::optional<Match> match(const QString &subject, qsizetype offset = 0) const;
    bool isMatch(const QString &subject) const { return match(subject).has_value(); }

    // The number of the named group, or -1.
    int groupNumber(const QString &name) const;
    static QString captured(const QString &subject, const Match &match, int group);

    // Replaces every match, left to right without overlap. In the replacement,
    // ${name} (or ${number}) inserts that group's text; every other character
    // is copied as it stands.
    QString replace(const QString &subject, const QString &replacement) const;
    // The same, written into `result`, trying only the given start positions
    // (ascending): a caller that knows where every match must begin (at a
    // literal word the pattern needs, say) skips the engine's walk over the
    // rest of the text. The text equals replace()'s as long as every position
    // where a match could begin is among them; extra positions cost time,
    // never correctness. `result` keeps its memory when that is large enough,
    // so a caller replacing in long texts over and over can lend it the same
    // buffers again. False, and `result` untouched, when nothing matched.
    bool replaceInto(QString &result, const QString &subject, const QString &replacement,
                     std::span<const qsizetype> possibleStarts) const;

private:
    struct Scan;
    struct Private;
    std::unique_ptr<Private> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Regex::Options)

} // namespace Corvane::Core
