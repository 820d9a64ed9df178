#include "Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Corvane::Core {

namespace {

struct CodeDeleter
{
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter
{
    void operator()(pcre2_match_context *context) const { pcre2_match_context_free(context); }
};
struct JitStackDeleter
{
    void operator()(pcre2_jit_stack *stack) const { pcre2_jit_stack_free(stack); }
};

QString pcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

// Each thread that matches gets a JIT stack large enough for deep backtracking.
pcre2_jit_stack *threadJitStack()
{
    thread_local std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack(
        pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr));
    return stack.get();
}

// A replacement template split once into literal runs and group references.
struct ReplacementPart
{
    QString literal;
    int group = -1; // -1: literal
};

} // namespace

struct Regex::Private
{
    QString pattern;
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
    bool jit = false;
    bool codeUnits = false;
    QString error;
    qsizetype errorOffset = -1;
};

Regex::Regex(const QString &pattern, Options options, Limits limits)
    : d(std::make_unique<Private>())
{
    d->pattern = pattern;
    d->codeUnits = options.testFlag(CodeUnits);
    uint32_t flags = d->codeUnits ? PCRE2_UCP : PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options & IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & DotAll)
        flags |= PCRE2_DOTALL;
    if (options & Multiline)
        flags |= PCRE2_MULTILINE;

    int errorCode = 0;
    PCRE2_SIZE offset = 0;
    d->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                flags, &errorCode, &offset, nullptr));
    if (!d->code) {
        d->error = pcreMessage(errorCode);
        d->errorOffset = qsizetype(offset);
        return;
    }
    d->jit = pcre2_jit_compile(d->code.get(), PCRE2_JIT_COMPLETE) == 0;
    d->context.reset(pcre2_match_context_create(nullptr));
    // The callback hands each matching thread its own stack, so the shared
    // context is never written after construction.
    if (d->jit)
        pcre2_jit_stack_assign(d->context.get(), [](void *) { return threadJitStack(); }, nullptr);
    if (limits.match)
        pcre2_set_match_limit(d->context.get(), limits.match);
    if (limits.depth)
        pcre2_set_depth_limit(d->context.get(), limits.depth);
    if (limits.heapKibibytes)
        pcre2_set_heap_limit(d->context.get(), limits.heapKibibytes);
}

Regex::~Regex() = default;
Regex::Regex(Regex &&) noexcept = default;
Regex &Regex::operator=(Regex &&) noexcept = default;

bool Regex::isValid() const noexcept { return d && d->code; }
QString Regex::errorMessage() const { return d->error; }
qsizetype Regex::errorOffset() const noexcept { return d->errorOffset; }
const QString &Regex::pattern() const noexcept { return d->pattern; }

// One search over one subject. Its match data lives as long as the search, so
// what the engine keeps there (the interpreter's backtracking frames among it)
// is made once, not once per match.
struct Regex::Scan
{
    const Private &d;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;

    explicit Scan(const Private &owner)
        : d(owner)
        , data(pcre2_match_data_create_from_pattern(owner.code.get(), nullptr))
    {
        if (!data)
            throw std::bad_alloc();
    }

    std::optional<Match> find(const QString &subject, qsizetype offset, uint32_t options) const
    {
        const int rc = pcre2_match(d.code.get(), reinterpret_cast<PCRE2_SPTR>(subject.utf16()),
                                   PCRE2_SIZE(subject.size()), PCRE2_SIZE(offset), options, data.get(),
                                   d.context.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            return std::nullopt;
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT
            || rc == PCRE2_ERROR_JIT_STACKLIMIT)
            throw RegexLimitException();
        if (rc < 0)
            throw RegexMatchException(QStringLiteral("The text could not be matched: %1").arg(pcreMessage(rc)));

        const uint32_t pairs = pcre2_get_ovector_count(data.get());
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.get());
        Match result;
        result.start = qsizetype(ovector[0]);
        result.end = qsizetype(ovector[1]);
        result.groups.reserve(pairs);
        for (uint32_t i = 0; i < pairs; ++i) {
            if (ovector[2 * i] == PCRE2_UNSET)
                result.groups.emplace_back(-1, -1);
            else
                result.groups.emplace_back(qsizetype(ovector[2 * i]), qsizetype(ovector[2 * i + 1]));
        }
        return result;
    }
};

std::optional<Regex::Match> Regex::match(const QString &subject, qsizetype offset) const
{
    if (!isValid())
        throw RegexMatchException(QStringLiteral("The pattern is not valid: %1").arg(d->error));
    if (offset > subject.size())
        return std::nullopt;
    return Scan(*d).find(subject, offset, 0);
}

int Regex::groupNumber(const QString &name) const
{
    if (!isValid())
        return -1;
    const int number = pcre2_substring_number_from_name(d->code.get(), reinterpret_cast<PCRE2_SPTR>(name.utf16()));
    return number < 0 ? -1 : number;
}

QString Regex::captured(const QString &subject, const Match &match, int group)
{
    if (group < 0 || size_t(group) >= match.groups.size() || match.groups[size_t(group)].first < 0)
        return {};
    const auto [start, end] = match.groups[size_t(group)];
    return subject.mid(start, end - start);
}

namespace {

// A replacement template split once into literal runs and group references.
std::vector<ReplacementPart> parseReplacement(const QString &replacement, const Regex &regex)
{
    std::vector<ReplacementPart> parts;
    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        if (replacement.at(i) == u'$' && i + 1 < replacement.size() && replacement.at(i + 1) == u'{') {
            const qsizetype close = replacement.indexOf(u'}', i + 2);
            if (close > i + 2) {
                const QString name = replacement.mid(i + 2, close - i - 2);
                bool numeric = false;
                int group = name.toInt(&numeric);
                if (!numeric)
                    group = regex.groupNumber(name);
                if (group >= 0) {
                    if (!literal.isEmpty())
                        parts.push_back({std::exchange(literal, {}), -1});
                    parts.push_back({{}, group});
                    i = close;
                    continue;
                }
            }
        }
        literal.append(replacement.at(i));
    }
    if (!literal.isEmpty())
        parts.push_back({literal, -1});
    return parts;
}

// Makes room for `size` units. A buffer of many megabytes asks the system for
// huge pages before it is first written: in 4 KiB pages a 40 MB text costs ten
// thousand page faults, more time than replacing in it.
void reserveFor(QString &result, qsizetype size)
{
    result.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(result.data());
    const std::uintptr_t end = begin + std::uintptr_t(result.capacity()) * sizeof(QChar);
    const std::uintptr_t alignedBegin = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t alignedEnd = end & ~(hugePage - 1);
    if (alignedEnd >= alignedBegin + 2 * hugePage)
        ::madvise(reinterpret_cast<void *>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
#endif
}

// Writes into `result` the subject with every match `next(offset)` finds (the
// leftmost at or after offset) replaced, left to right without overlap; false,
// and `result` untouched, when there is none.
template<typename Next>
bool replaceEach(QString &result, const QString &subject, const std::vector<ReplacementPart> &parts,
                 bool codeUnits, Next next)
{
    bool replaced = false;
    qsizetype copied = 0;
    qsizetype offset = 0;
    while (offset <= subject.size()) {
        const auto found = next(offset);
        if (!found)
            break;
        if (!replaced) {
            // Most replacements are no longer than what they replace: one
            // allocation (or none, in a lent buffer) instead of a string that
            // grows, and is copied, as it goes.
            result.resize(0);
            reserveFor(result, subject.size() + 256);
            replaced = true;
        }
        result.append(QStringView(subject).mid(copied, found->start - copied));
        for (const auto &part : parts) {
            if (part.group < 0)
                result.append(part.literal);
            else
                result.append(Regex::captured(subject, *found, part.group));
        }
        copied = found->end;
        if (found->end > found->start) {
            offset = found->end;
        } else {
            // An empty match: step over one character (a whole surrogate pair
            // unless every unit is a character of its own).
            offset = found->end + 1;
            if (!codeUnits && offset < subject.size() && subject.at(offset - 1).isHighSurrogate()
                && subject.at(offset).isLowSurrogate())
                ++offset;
        }
    }
    if (!replaced)
        return false;
    result.append(QStringView(subject).mid(copied));
    return true;
}

} // namespace

QString Regex::replace(const QString &subject, const QString &replacement) const
{
    if (!isValid())
        throw RegexMatchException(QStringLiteral("The pattern is not valid: %1").arg(d->error));
    const auto parts = parseReplacement(replacement, *this);
    const Scan scan(*d);
    QString result;
    const bool replaced = replaceEach(result, subject, parts, d->codeUnits,
                                      [&](qsizetype offset) { return scan.find(subject, offset, 0); });
    return replaced ? result : subject;
}

bool Regex::replaceInto(QString &result, const QString &subject, const QString &replacement,
                        std::span<const qsizetype> possibleStarts) const
{
    if (!isValid())
        throw RegexMatchException(QStringLiteral("The pattern is not valid: %1").arg(d->error));
    if (possibleStarts.empty())
        return false;
    const auto parts = parseReplacement(replacement, *this);
    const Scan scan(*d);
    auto start = possibleStarts.begin();
    return replaceEach(result, subject, parts, d->codeUnits, [&](qsizetype offset) -> std::optional<Match> {
        for (; start != possibleStarts.end(); ++start) {
            const qsizetype at = *start;
            if (at < offset)
                continue;
            if (at > subject.size())
                break;
            // The engine never starts a match between the halves of a pair
            // unless every unit is a character of its own.
            if (!d->codeUnits && at > 0 && at < subject.size() && subject.at(at).isLowSurrogate()
                && subject.at(at - 1).isHighSurrogate())
                continue;
            // Anchored, the engine tries this one position exactly as its own
            // walk would (its limits count per start position either way).
            if (auto found = scan.find(subject, at, PCRE2_ANCHORED))
                return found;
        }
        return std::nullopt;
    });
}

} // namespace Corvane::Core
