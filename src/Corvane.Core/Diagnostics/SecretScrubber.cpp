#include "SecretScrubber.h"

#include <Corvane.Core/Regex.h>

namespace Corvane::Core::Diagnostics {

namespace {

using namespace Qt::StringLiterals;

// The patterns keep fixed meanings for \s, \w and \b that PCRE2 does not give
// on its own (its \s also takes U+180E, its \w takes every number and no mark or
// connector), so they are spelled out as classes:
//
// white space: the C0 spaces, NEL and every separator (Zs, Zl, Zp);
constexpr QStringView spaceUnits = uR"(\f\n\r\t\x0B\x85\p{Z})";
constexpr QStringView space = uR"([\f\n\r\t\x0B\x85\p{Z}])";
// a word character: a letter, a non-spacing mark, a decimal digit or a connector;
constexpr QStringView word = uR"([\p{L}\p{Mn}\p{Nd}\p{Pc}])";
// a word start. For a boundary the joiners count as word characters too. Every
// boundary in these patterns stands right before a letter, so there it means
// exactly: no word character (nor joiner) just before.
constexpr QStringView wordStart = uR"((?<![\p{L}\p{Mn}\p{Nd}\p{Pc}\x{200C}\x{200D}]))";

QString join(std::initializer_list<QStringView> pieces)
{
    QString result;
    for (const QStringView piece : pieces)
        result.append(piece);
    return result;
}

// Text is matched unit by unit so that a lone surrogate (a cut-off emoji, say)
// is a character like any other and cannot end a token or a quoted value early.
constexpr Regex::Options matching = Regex::CodeUnits;
constexpr Regex::Options ignoreCase = Regex::CodeUnits | Regex::IgnoreCase;
constexpr Regex::Options singleLine = Regex::CodeUnits | Regex::DotAll;

struct Rule
{
    Regex pattern;
    QString replacement;

    QString applyTo(const QString &text) const { return pattern.replace(text, replacement); }
};

// Each rule is compiled on its first use, once per process (thread-safe statics).

const Rule &authorizationHeader()
{
    static const Rule rule{Regex(join({u"(?<name>", wordStart, u"Authorization", space, u"*[:=]", space,
                                       u"*)(?:Bearer", space, u"+|Basic", space, u"+)?[^", spaceUnits, u",;]+"}),
                                 ignoreCase),
                           u"${name}***"_s};
    return rule;
}

const Rule &bearerToken()
{
    // A token's "=" is only padding at its end. A run that goes on into more word
    // characters after its "=" ("Bearer password=hunter2"), or that is followed by
    // white space and "=" ("Bearer pwd = x"), is a key and a value,
    // not a token: taking the key as the token would hide the key from the
    // key-and-value rule and let the value through, so such a run is left whole
    // (the token is taken possessively, never shortened to make room).
    static const Rule rule{Regex(join({wordStart, u"Bearer", space, uR"(+[A-Za-z0-9\-._~+/]++(?!=+)", word, u"|",
                                       space, u"+=)=*"}),
                                 ignoreCase),
                           u"Bearer ***"_s};
    return rule;
}

const Rule &webToken()
{
    static const Rule rule{
        Regex(join({wordStart, uR"(eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)"}), matching),
        u"***"_s};
    return rule;
}

const Rule &urlPassword()
{
    static const Rule rule{
        Regex(join({u"(?<start>://[^/", spaceUnits, u":@]+:)[^@", spaceUnits, u"/]+@"}), matching),
        u"${start}***@"_s};
    return rule;
}

const Rule &jsonSecret()
{
    // The string's body is written possessively: an unescaped quote ends it in
    // exactly one place, so no backtracking into it could ever succeed, and
    // skipping that keeps long values from piling up backtracking state.
    // "." inside an escape is anything but a line feed.
    static const Rule rule{
        Regex(join({uR"("(?<key>password|pwd|secret|clientSecret|client_secret|token|accessToken|access_token|)"
                    uR"x(refreshToken|refresh_token|id_token|apiKey|api_key|value)")x",
                    space, u"*:", space, uR"(*"(?:[^"\\]++|\\[^\n])*+")"}),
              ignoreCase),
        uR"("${key}":"***")"_s};
    return rule;
}

const Rule &keyValueSecret()
{
    // One optional white-space character between the words of a name.
    static const QString gap = join({space, u"?"});
    static const Rule rule{
        Regex(join({u"(?<key>", wordStart, u"(?:password|pwd|account", gap, u"key|shared", gap, u"access", gap,
                    u"key|shared", gap, u"access", gap, u"signature|client", gap, u"secret|client_secret|access", gap,
                    u"token|access_token|refresh", gap, u"token|refresh_token|id_token|api", gap,
                    u"key|api_key|token|secret|sig|code)", space, u"*=", space, uR"(*)(?:"[^"]*"|'[^']*'|[^;)",
                    spaceUnits, uR"(&"',]+))"}),
              ignoreCase),
        u"${key}***"_s};
    return rule;
}

const Rule &duplicateKey()
{
    static const Rule rule{Regex(uR"(The duplicate key value is \(.*\)\.)"_s, singleLine),
                           u"The duplicate key value is (...)."_s};
    return rule;
}

const Rule &truncatedValue()
{
    static const Rule rule{Regex(uR"(Truncated value: '.*'\.)"_s, singleLine), u"Truncated value: '...'."_s};
    return rule;
}

const Rule &convertedValue()
{
    static const Rule rule{Regex(join({u"converting the (?<type>", word, u"+) value '.*' to"}), singleLine),
                           u"converting the ${type} value '...' to"_s};
    return rule;
}

QString sqlValuesRemoved(const QString &text)
{
    return convertedValue().applyTo(truncatedValue().applyTo(duplicateKey().applyTo(text)));
}

// Whatever goes wrong inside the engine (a limit, memory), the text is hidden
// whole rather than let through unscrubbed.
template<typename Stage>
QString hiddenOnFailure(const QString &text, Stage stage) noexcept
{
    if (text.isEmpty())
        return {};
    try {
        return stage(text);
    } catch (...) {
        try {
            return SecretScrubber::unscrubbableText();
        } catch (...) {
            return {};
        }
    }
}

} // namespace

QString SecretScrubber::scrub(const QString &text)
{
    return hiddenOnFailure(text, [](const QString &input) {
        QString result = input;
        for (const Rule *rule : {&authorizationHeader(), &bearerToken(), &webToken(), &urlPassword(),
                                 &jsonSecret(), &keyValueSecret()})
            result = rule->applyTo(result);
        return sqlValuesRemoved(result);
    });
}

QString SecretScrubber::withoutSqlValues(const QString &text)
{
    return hiddenOnFailure(text, sqlValuesRemoved);
}

QString SecretScrubber::unscrubbableText()
{
    return u"[text hidden: it could not be scrubbed]"_s;
}

} // namespace Corvane::Core::Diagnostics
