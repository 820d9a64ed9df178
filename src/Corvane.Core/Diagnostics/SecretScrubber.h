#pragma once

#include <QString>

namespace Corvane::Core::Diagnostics {

// Removes secrets from any text before it leaves memory: authorization headers
// whatever their scheme or quoting, bearer and web tokens, passwords in URLs,
// secret-named JSON members (in double or single quotes), key=value and
// key: value pairs (API key headers and connection-string keys among them), and
// row values quoted by database error messages. A quoted value ends at its
// quote, a line break or the text's end, closed or not.
// Pure and thread-safe; the patterns are compiled once per process.
class SecretScrubber
{
public:
    SecretScrubber() = delete;

    // Never fails: a text the engine cannot get through comes back as
    // unscrubbableText(), never as it was.
    static QString scrub(const QString &text);
    // What scrub() gives, found the slow way: the engine tries every position
    // of the text instead of only those where a literal its patterns need
    // stands. The tests hold scrub() to it.
    static QString scrubTryingEveryPosition(const QString &text);
    // The last stage of scrub(): row values quoted by database error messages.
    static QString withoutSqlValues(const QString &text);

    // What stands in for a text that could not be scrubbed.
    static QString unscrubbableText();
};

} // namespace Corvane::Core::Diagnostics
