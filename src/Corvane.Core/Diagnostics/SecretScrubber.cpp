#include "SecretScrubber.h"

#include <Corvane.Core/Regex.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A string in double or single quotes, its opening quote in the group `quote`,
// with backslash escapes (an escaped quote belongs to the string). It ends at
// its closing quote, at a line break (which stays in the text) or at the text's
// end, a lone backslash before either included: a string never closed, as a
// text cut short leaves one, must not run on to the quote that opens a later
// member, which would hide that member's name and let its value through. The
// body is written possessively: an unescaped quote ends it in exactly one
// place, so no backtracking into it could ever succeed, and skipping that keeps
// long values from piling up backtracking state.
QString quotedString(QStringView quote)
{
    return join({u"(?<", quote, uR"x(>["'])(?:(?<=")(?:[^"\\\r\n]++|\\[^\r\n])*+|)x",
                 uR"x((?<=')(?:[^'\\\r\n]++|\\[^\r\n])*+)\\?\k<)x", quote, u">?"});
}

// Text is matched unit by unit so that a lone surrogate (a cut-off emoji, say)
// is a character like any other and cannot end a token or a quoted value early.
constexpr Regex::Options matching = Regex::CodeUnits;
constexpr Regex::Options ignoreCase = Regex::CodeUnits | Regex::IgnoreCase;
constexpr Regex::Options singleLine = Regex::CodeUnits | Regex::DotAll;

// Where a rule's matches may begin. The engine would otherwise try every
// position of the text; each rule's matches begin at a literal the pattern
// needs, so a quick search for that literal names every position worth
// trying. A finder may name more positions than can match (that costs only
// time) but never fewer: the tests hold scrub() to the engine's own walk.
using Starts = std::vector<qsizetype>;
using StartFinder = Starts (*)(QStringView text);

struct Rule
{
    Regex pattern;
    QString replacement;
    StartFinder possibleStarts;

    // Writes the text with this rule's matches replaced into `result`; false,
    // and `result` untouched, when nothing matched.
    bool applyTo(QString &result, const QString &text) const
    {
        return pattern.replaceInto(result, text, replacement, possibleStarts(text));
    }
};

// One unit of a literal as the engine compares it: exactly, or (in the
// patterns that ignore case) an ASCII letter in either case. Ignoring case, a
// few non-ASCII units fold onto ASCII letters (U+212A KELVIN SIGN onto "k",
// U+017F LONG S onto "s"); the searches count every non-ASCII unit as a
// possible match there, so they never miss a spelling the engine takes,
// whatever its case tables hold.
struct Unit
{
    char16_t caseBit = 0; // 0x20 for a letter whose case is ignored
    char16_t wanted = 0;
    bool takesNonAscii = false;

    static constexpr Unit exact(char16_t unit) { return {0, unit, false}; }
    static constexpr Unit ignoringCase(char lower)
    {
        return {char16_t(lower >= 'a' && lower <= 'z' ? 0x20 : 0), char16_t(lower), true};
    }

    bool fits(char16_t unit) const { return (unit | caseBit) == wanted || (takesNonAscii && unit >= 0x80); }
};

bool mayBe(char16_t unit, char lower)
{
    return Unit::ignoringCase(lower).fits(unit);
}

bool mayBeOneOf(char16_t unit, std::string_view lowers)
{
    return std::any_of(lowers.begin(), lowers.end(), [unit](char lower) { return mayBe(unit, lower); });
}

bool mayBeWordAt(QStringView text, qsizetype at, std::string_view word)
{
    if (at < 0 || at + qsizetype(word.size()) > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (!mayBe(text[at + qsizetype(i)].unicode(), word[i]))
            return false;
    }
    return true;
}

#if defined(__SSE2__)
// A unit as eight-wide constants, made once per search rather than once per
// eight units.
struct WideUnit
{
    __m128i caseBit;
    __m128i wanted;
    __m128i nonAscii; // all ones when a non-ASCII unit may match

    WideUnit()
        : WideUnit(Unit{})
    {
    }
    explicit WideUnit(Unit unit)
        : caseBit(_mm_set1_epi16(short(unit.caseBit)))
        , wanted(_mm_set1_epi16(short(unit.wanted)))
        , nonAscii(_mm_set1_epi16(unit.takesNonAscii ? short(-1) : short(0)))
    {
    }

    // Where in eight units the unit fits, as a byte mask.
    __m128i fitting(__m128i block) const
    {
        const __m128i same = _mm_cmpeq_epi16(_mm_or_si128(block, caseBit), wanted);
        const __m128i ascii =
            _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
        return _mm_or_si128(same, _mm_andnot_si128(ascii, nonAscii));
    }
};
#endif

// Two neighbouring units of a literal: the first fits one unit, the second the next.
struct UnitPair
{
    Unit first;
    Unit second;

    bool fitsAt(const char16_t *units, qsizetype at) const
    {
        return first.fits(units[at]) && second.fits(units[at + 1]);
    }
};

// The first position at or after `from` where one of the pairs fits, or
// text.size(). Eight positions at a time where the processor allows: the
// scrubber spends most of its time here.
template<std::size_t N>
qsizetype nextPair(QStringView text, qsizetype from, const std::array<UnitPair, N> &pairs)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = from;
#if defined(__SSE2__)
    std::array<std::pair<WideUnit, WideUnit>, N> wide{};
    for (std::size_t i = 0; i < N; ++i)
        wide[i] = {WideUnit(pairs[i].first), WideUnit(pairs[i].second)};
    for (; at + 9 <= size; at += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at + 1));
        __m128i any = _mm_setzero_si128();
        for (std::size_t i = 0; i < N; ++i)
            any = _mm_or_si128(any, _mm_and_si128(wide[i].first.fitting(here), wide[i].second.fitting(next)));
        const int hits = _mm_movemask_epi8(any);
        if (hits != 0)
            return at + std::countr_zero(unsigned(hits)) / 2;
    }
#endif
    for (; at + 1 < size; ++at) {
        if (std::any_of(pairs.begin(), pairs.end(), [&](const UnitPair &pair) { return pair.fitsAt(units, at); }))
            return at;
    }
    return size;
}

// Where `word` (ASCII, lower case) may stand, ignoring case as the engine
// does. The search runs on the word's two letters from `anchor`, a pair seldom
// seen elsewhere.
Starts wordStarts(QStringView text, std::string_view word, qsizetype anchor)
{
    const std::array pair{UnitPair{Unit::ignoringCase(word[std::size_t(anchor)]),
                                   Unit::ignoringCase(word[std::size_t(anchor) + 1])}};
    Starts found;
    for (qsizetype at = nextPair(text, anchor, pair); at < text.size(); at = nextPair(text, at + 1, pair)) {
        if (mayBeWordAt(text, at - anchor, word))
            found.push_back(at - anchor);
    }
    return found;
}

// A literal a pattern needs, case and all, and where in it the search runs
// (on two units seldom seen elsewhere).
struct Literal
{
    QStringView text;
    qsizetype anchor = 0;

    UnitPair pair() const { return {Unit::exact(text[anchor].unicode()), Unit::exact(text[anchor + 1].unicode())}; }
    bool standsAt(QStringView in, qsizetype at) const { return at >= 0 && in.sliced(at).startsWith(text); }
};

// Where the literal stands.
Starts literalStarts(QStringView text, const Literal &literal)
{
    const std::array pair{literal.pair()};
    Starts found;
    for (qsizetype at = nextPair(text, literal.anchor, pair); at < text.size(); at = nextPair(text, at + 1, pair)) {
        if (literal.standsAt(text, at - literal.anchor))
            found.push_back(at - literal.anchor);
    }
    return found;
}

// Whether any of the literals stands in the text, found in one pass.
template<std::size_t N>
bool holdsAny(QStringView text, const std::array<Literal, N> &literals)
{
    std::array<UnitPair, N> pairs;
    for (std::size_t i = 0; i < N; ++i)
        pairs[i] = literals[i].pair();
    for (qsizetype at = nextPair(text, 0, pairs); at < text.size(); at = nextPair(text, at + 1, pairs)) {
        if (std::any_of(literals.begin(), literals.end(),
                        [&](const Literal &literal) { return literal.standsAt(text, at - literal.anchor); }))
            return true;
    }
    return false;
}

// A superset of the white space of the patterns (every unit that is not
// ASCII may be one): stepping back over these from an "=" or ":" passes every
// space the patterns allow before it.
bool maySpace(char16_t unit)
{
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r') || unit >= 0x80;
}

// Each rule is compiled on its first use, once per process (thread-safe statics),
// and never destroyed: Qt's messages and the crash report are scrubbed up to the
// process's very end, while static objects are being destroyed too.

const Rule &authorizationHeader()
{
    // The header's whole value, whatever its scheme: a quoted string (as a JSON
    // member or a quoted setting writes it), or a scheme word and the credential
    // after it, or the credential alone. Only a word that starts with a letter
    // counts as a scheme, so a value already masked stays as it is.
    static const Rule &rule = *new Rule{
        Regex(join({u"(?<name>", wordStart, uR"(Authorization["']?)", space, u"*[:=]", space, u"*)(?:",
                    quotedString(u"quote"), uR"(|(?:\p{L}[\p{L}\p{Mn}\p{Nd}\p{Pc}\-]*+)", space, u"+)?[^",
                    spaceUnits, u",;]+)"}),
              ignoreCase),
        u"${name}${quote}***${quote}"_s, [](QStringView text) { return wordStarts(text, "authorization", 6); }};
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
    static const Rule &rule = *new Rule{
        Regex(join({wordStart, u"Bearer", space, uR"(+[A-Za-z0-9\-._~+/]++(?!=+)", word, u"|", space, u"+=)=*"}),
              ignoreCase),
        u"Bearer ***"_s, [](QStringView text) { return wordStarts(text, "bearer", 0); }};
    return rule;
}

const Rule &webToken()
{
    static const Rule &rule = *new Rule{
        Regex(join({wordStart, uR"(eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)"}), matching),
        u"***"_s, [](QStringView text) { return literalStarts(text, {u"eyJ", 1}); }};
    return rule;
}

// A password in an address follows "://" and a user name, which may be empty,
// and ends at the first "@" after it, with no "/" between them.
Starts urlPasswordStarts(QStringView text)
{
    Starts found;
    qsizetype atSign = -1;
    for (const qsizetype at : literalStarts(text, {u"://", 0})) {
        const qsizetype from = at + 3;
        if (atSign < from) {
            atSign = text.indexOf(u'@', from);
            if (atSign < 0)
                break; // no "@" further on: nothing more can match
        }
        if (!text.sliced(from, atSign - from).contains(u'/'))
            found.push_back(at);
    }
    return found;
}

const Rule &urlPassword()
{
    static const Rule &rule = *new Rule{
        Regex(join({u"(?<start>://[^/", spaceUnits, u":@]*:)[^@", spaceUnits, u"/]+@"}), matching),
        u"${start}***@"_s, urlPasswordStarts};
    return rule;
}

// A secret-named member starts with a double or single quote and one of its
// names' first letters.
Starts jsonSecretStarts(QStringView text)
{
    Starts found;
    for (const char16_t quote : {u'"', u'\''}) {
        for (qsizetype at = text.indexOf(quote); at >= 0 && at + 1 < text.size(); at = text.indexOf(quote, at + 1)) {
            if (mayBeOneOf(text[at + 1].unicode(), "psctarivx"))
                found.push_back(at);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

const Rule &jsonSecret()
{
    // Names and strings in double or single quotes (as JSON and the texts of
    // scripting languages write them); each keeps its own quotes.
    static const Rule &rule = *new Rule{
        Regex(join({uR"x((?<nameQuote>["'])(?<key>password|pwd|secret|clientSecret|client_secret|token|)x"
                    uR"(accessToken|access_token|refreshToken|refresh_token|id_token|apiKey|api_key|api-key|)"
                    uR"(x-api-key|value)\k<nameQuote>)",
                    space, u"*:", space, u"*", quotedString(u"quote")}),
              ignoreCase),
        u"${nameQuote}${key}${nameQuote}:${quote}***${quote}"_s, jsonSecretStarts};
    return rule;
}

// A key and value: one of the names, white space, "=" or ":". Found from the
// "=" or ":": the name ends where the white space before it begins (anywhere in
// a stretch of units that may be white space), ends in one of the names' last
// two letters, and starts with one of their first letters 3 to 23 units earlier
// (from "pwd" to "shared access signature" with both spaces).
Starts keyValueStarts(QStringView text)
{
    constexpr qsizetype shortest = 3;
    constexpr qsizetype longest = 23;
    static constexpr std::string_view endings[] = {"rd", "wd", "ey", "re", "et", "en", "ig", "de"};
    Starts found;
    const auto addNamesBefore = [&](qsizetype sign) {
        qsizetype spaced = sign;
        while (spaced > 0 && maySpace(text[spaced - 1].unicode()))
            --spaced;
        for (qsizetype end = spaced; end <= sign; ++end) {
            if (end < shortest || std::none_of(std::begin(endings), std::end(endings), [&](std::string_view ending) {
                    return mayBeWordAt(text, end - 2, ending);
                }))
                continue;
            for (qsizetype start = std::max<qsizetype>(0, end - longest); start <= end - shortest; ++start) {
                if (mayBeOneOf(text[start].unicode(), "pascrit"))
                    found.push_back(start);
            }
        }
    };
    for (const char16_t sign : {u'=', u':'}) {
        for (qsizetype at = text.indexOf(sign); at >= 0; at = text.indexOf(sign, at + 1))
            addNamesBefore(at);
    }
    // The signs were searched in turn, and names of neighbouring signs may overlap.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

const Rule &keyValueSecret()
{
    // One optional white-space character between the words of a name.
    static const QString gap = join({space, u"?"});
    // A quoted value ends at its quote, a line break or the text's end, as a
    // JSON string does, so that a quote never closed cannot run on into the
    // next line and hide its name while letting its value through.
    static const Rule &rule = *new Rule{
        Regex(join({u"(?<key>", wordStart, u"(?:password|pwd|account", gap, u"key|shared", gap, u"access", gap,
                    u"key|shared", gap, u"access", gap, u"signature|client", gap, u"secret|client_secret|access", gap,
                    u"token|access_token|access", gap, u"key|refresh", gap, u"token|refresh_token|id_token|api", gap,
                    u"key|api_key|api-key|token|secret|sig|code)", space, u"*[:=]", space,
                    uR"(*)(?:"[^"\r\n]*+"?|'[^'\r\n]*+'?|[^;)", spaceUnits, uR"(&"',]+))"}),
              ignoreCase),
        u"${key}***"_s, keyValueStarts};
    return rule;
}

// The phrases of database messages that quote a row's values.
constexpr Literal duplicateKeyPhrase{u"The duplicate key value is (", 4};
constexpr Literal truncatedValuePhrase{u"Truncated value: '", 0};
constexpr Literal convertedValuePhrase{u"converting the ", 2};

const Rule &duplicateKey()
{
    static const Rule &rule = *new Rule{Regex(uR"(The duplicate key value is \(.*\)\.)"_s, singleLine),
                                        u"The duplicate key value is (...)."_s,
                                        [](QStringView text) { return literalStarts(text, duplicateKeyPhrase); }};
    return rule;
}

const Rule &truncatedValue()
{
    static const Rule &rule = *new Rule{Regex(uR"(Truncated value: '.*'\.)"_s, singleLine),
                                        u"Truncated value: '...'."_s,
                                        [](QStringView text) { return literalStarts(text, truncatedValuePhrase); }};
    return rule;
}

const Rule &convertedValue()
{
    static const Rule &rule = *new Rule{
        Regex(join({u"converting the (?<type>", word, u"+) value '.*' to"}), singleLine),
        u"converting the ${type} value '...' to"_s,
        [](QStringView text) { return literalStarts(text, convertedValuePhrase); }};
    return rule;
}

// Whether the engine tries only the finders' positions or every one (the
// slow walk the tests compare the quick one with).
enum class Walk { Shortcut, EveryPosition };

// Applies rules in turn to a text. Two buffers take turns: each rule that
// changes something writes into the one the rule before read from, so a long
// text is allocated at most twice.
class Scrubbing
{
public:
    Scrubbing(const QString &text, Walk walk)
        : m_current(text)
        , m_walk(walk)
    {
    }

    Scrubbing &apply(std::initializer_list<const Rule *> rules)
    {
        for (const Rule *rule : rules) {
            if (m_walk == Walk::EveryPosition)
                m_current = rule->pattern.replace(m_current, rule->replacement);
            else if (rule->applyTo(m_spare, m_current))
                m_current.swap(m_spare);
        }
        return *this;
    }

    // Row values quoted by database messages, last. Their phrases are rare:
    // one pass for all three tells whether their rules need to run at all.
    Scrubbing &withoutSqlValues()
    {
        if (m_walk == Walk::Shortcut
            && !holdsAny(m_current, std::array{duplicateKeyPhrase, truncatedValuePhrase, convertedValuePhrase}))
            return *this;
        return apply({&duplicateKey(), &truncatedValue(), &convertedValue()});
    }

    QString result() { return std::move(m_current); }

private:
    QString m_current;
    QString m_spare;
    Walk m_walk;
};

// In this order: a header is masked whole before the bearer pattern sees it.
QString allRulesApplied(const QString &text, Walk walk)
{
    return Scrubbing(text, walk)
        .apply({&authorizationHeader(), &bearerToken(), &webToken(), &urlPassword(), &jsonSecret(),
                &keyValueSecret()})
        .withoutSqlValues()
        .result();
}

QString sqlValuesRemoved(const QString &text)
{
    return Scrubbing(text, Walk::Shortcut).withoutSqlValues().result();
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
    return hiddenOnFailure(text, [](const QString &input) { return allRulesApplied(input, Walk::Shortcut); });
}

QString SecretScrubber::scrubTryingEveryPosition(const QString &text)
{
    return hiddenOnFailure(text, [](const QString &input) { return allRulesApplied(input, Walk::EveryPosition); });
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
