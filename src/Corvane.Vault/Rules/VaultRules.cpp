/*
 * Loads a rules file, compiles it into an immutable set and answers questions about single secret
 * names. Loading reads and decodes the bytes. Then parse turns the JSON document into three lists:
 * exact rules indexed by name ignoring case, wildcard rules sorted by specificity, and ignore
 * patterns. Every per-name lookup goes through governingRule, which prefers an exact name over any
 * wildcard, so findRule, hasValueRule and validate agree on which rule applies. Copies share the
 * Data through a pointer to const, and nothing changes it after parse.
 */
#include "VaultRules.h"

#include "JsonReadException.h"
#include "VaultRulesException.h"
#include "VaultRulesJsonContext.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace Corvane::Vault::Rules {

using Core::OrdinalIgnoreCase;
using Core::Regex;

struct VaultRules::Data
{
    // Exact rules in the order each name (ignoring case) first occurs in the
    // file, each holding the spelling and rule of its last occurrence.
    std::vector<CompiledRule> exact;
    // Maps a name, compared ordinally ignoring case, to its index in exact. Parse uses it to
    // replace a rule whose name repeats with a different case.
    std::unordered_map<QString, size_t, OrdinalIgnoreCase::Hash, OrdinalIgnoreCase::Equal> exactByName;
    // Wildcard rules in the order they are tried: most literal characters first.
    std::vector<CompiledRule> wildcards;
    // Entries without a star match only the whole name, ignoring case.
    std::vector<WildcardPattern> ignore;
};

namespace {

// Turns the engine's compile error into a sentence with a capital first letter and the offset:
// message "bad x" at offset 4 becomes "Bad x (at character 4 of the pattern).".
QString engineMessage(const Regex &regex)
{
    QString message = regex.errorMessage();
    // An empty message is left as is, since indexing it would be out of range.
    if (!message.isEmpty())
        message[0] = message[0].toUpper();
    return QStringLiteral("%1 (at character %2 of the pattern).").arg(message).arg(regex.errorOffset());
}

} // namespace

// Shares the one empty Data, so default-constructed sets allocate nothing of their own.
VaultRules::VaultRules()
    : d(empty().d)
{
}

VaultRules::VaultRules(std::shared_ptr<const Data> data)
    : d(std::move(data))
{
}

const VaultRules &VaultRules::empty()
{
    // A function-local static: built once on first use, with initialization made thread-safe by
    // the language.
    static const VaultRules rules(std::make_shared<const Data>());
    return rules;
}

QCoro::Task<VaultRules> VaultRules::loadOptionalAsync(std::optional<QString> path, std::stop_token cancel)
{
    if (!path)
        co_return empty();
    const QFileInfo file(*path);
    // Checked here so that a missing path or a directory gives a plain not-found message before
    // any open is tried.
    if (!file.exists() || file.isDir())
        throw Core::Error(QStringLiteral("Rules file not found: ") + *path);
    co_return co_await loadAsync(*path, cancel);
}

QCoro::Task<VaultRules> VaultRules::loadAsync(QString path, std::stop_token cancel)
{
    // Cancellation is checked before the blocking read and again after decoding, not during
    // either.
    Core::Async::throwIfCanceled(cancel);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Core::Error(QStringLiteral("Could not read the rules file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll does not throw, so a failure part-way through the read is caught through error().
    if (file.error() != QFileDevice::NoError)
        throw Core::Error(QStringLiteral("Could not read the rules file %1: %2").arg(path, file.errorString()));

    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(bytes);
    Core::Async::throwIfCanceled(cancel);
    co_return parse(text, path);
}

VaultRules VaultRules::parse(const QString &json, const QString &source)
{
    VaultRulesDocument document;
    try {
        document = VaultRulesJsonContext::read(json);
    } catch (const JsonReadException &error) {
        throw VaultRulesException(source + QStringLiteral(" line %1: not valid rules JSON at %2.")
                                               .arg(error.line().value_or(0) + 1)
                                               .arg(error.path().value_or(QStringLiteral("the start of the file"))),
                                  std::current_exception());
    }

    auto data = std::make_shared<Data>();
    // A file without a vault section, or with it null, yields an empty rule set rather than an
    // error.
    const VaultRulesSection section = document.vault.value_or(VaultRulesSection());
    for (const auto &[key, rule] : section.secrets) {
        // A rule written as null is refused here rather than in the reader, so the message can
        // name the file and say how to fix it.
        if (!rule) {
            throw VaultRulesException(
                source + QStringLiteral(": the rule for ") + key
                + QStringLiteral(" is empty. Give it an object, such as { \"required\": true }, or leave it out."));
        }
        CompiledRule compiled{key, *rule, nullptr, nullptr};
        // Any star makes the key a wildcard; otherwise it is an exact name.
        if (key.contains(u'*'))
            compiled.wildcard = std::make_shared<const WildcardPattern>(key);
        // An empty pattern means no pattern, so it is never compiled and never checked.
        if (rule->pattern && !rule->pattern->isEmpty()) {
            // Compiled once with the match limits, so every validate call reuses the same object.
            auto pattern = std::make_shared<const Regex>(*rule->pattern, Regex::NoOptions, ValuePatternLimits);
            // A bad expression stops the whole load. The engine's text goes into the message and
            // into a Core::Error kept as the inner error.
            if (!pattern->isValid()) {
                const QString message = engineMessage(*pattern);
                throw VaultRulesException(source + QStringLiteral(": the pattern for ") + key
                                              + QStringLiteral(" is not a valid regular expression. ") + message,
                                          std::make_exception_ptr(Core::Error(message)));
            }
            compiled.pattern = std::move(pattern);
        }

        if (compiled.wildcard) {
            data->wildcards.push_back(std::move(compiled));
        } else if (const auto known = data->exactByName.find(key); known != data->exactByName.end()) {
            // Overwrites in place so the name keeps its first position, which requiredNames
            // reports.
            data->exact[known->second] = std::move(compiled);
        } else {
            data->exactByName.emplace(key, data->exact.size());
            data->exact.push_back(std::move(compiled));
        }
    }
    // stable_sort keeps file order among equal literal counts: "db*" (2) is tried before "*" (0),
    // while "a*" and "*b" keep their written order.
    std::stable_sort(data->wildcards.begin(), data->wildcards.end(), [](const auto &a, const auto &b) {
        return a.wildcard->literalCount() > b.wildcard->literalCount();
    });

    // Blank entries are dropped, and so are null entries from the reader, since a null text trims
    // to empty.
    for (const QString &entry : section.ignore) {
        if (!entry.trimmed().isEmpty())
            data->ignore.emplace_back(entry);
    }
    return VaultRules(std::move(data));
}

// An exact name wins over any wildcard. Among wildcards, the first match in sorted order wins, so
// the most literal pattern governs. The pointer refers into the shared Data.
const VaultRules::CompiledRule *VaultRules::governingRule(const QString &name) const
{
    if (const auto exact = d->exactByName.find(name); exact != d->exactByName.end())
        return &d->exact[exact->second];
    for (const CompiledRule &rule : d->wildcards) {
        if (rule.wildcard->matches(name))
            return &rule;
    }
    return nullptr;
}

std::optional<SecretRule> VaultRules::findRule(const QString &name) const
{
    if (const CompiledRule *rule = governingRule(name))
        return rule->rule;
    return std::nullopt;
}

bool VaultRules::isIgnored(const QString &name) const
{
    // The first matching pattern answers; an empty ignore list ignores nothing.
    return std::any_of(d->ignore.cbegin(), d->ignore.cend(),
                       [&](const WildcardPattern &pattern) { return pattern.matches(name); });
}

bool VaultRules::hasValueRule(const QString &name) const
{
    const CompiledRule *rule = governingRule(name);
    // An allowed list counts even when empty, since it then allows nothing; an empty pattern does
    // not count.
    return rule && (rule->rule.allowed || (rule->rule.pattern && !rule->rule.pattern->isEmpty()));
}

// A value must pass the allowed list and then the pattern; only the first failure is reported.
std::optional<QString> VaultRules::validate(const QString &name, const QString &value) const
{
    const CompiledRule *rule = governingRule(name);
    if (!rule)
        return std::nullopt;

    if (const auto &allowed = rule->rule.allowed) {
        // A null entry (JSON null) allows nothing, not even "".
        const bool listed = std::any_of(allowed->cbegin(), allowed->cend(), [&](const QString &entry) {
            return !entry.isNull() && entry == value;
        });
        // For allowed ["a","b"], name X and value "c" this gives "X must be one of: a, b."; a null
        // entry shows as empty text.
        if (!listed)
            return name + QStringLiteral(" must be one of: ") + allowed->join(QStringLiteral(", ")) + u'.';
    }
    // The compiled pattern decides here: it is null both when no pattern is given and when the
    // pattern is empty.
    if (!rule->pattern)
        return std::nullopt;

    // Messages quote the pattern as written in the file.
    const QString &pattern = *rule->rule.pattern;
    // A pattern that hits its engine limits becomes a problem for this one value instead of
    // aborting the whole check.
    try {
        if (rule->pattern->match(value))
            return std::nullopt;
        return name + QStringLiteral(" does not match the pattern ") + pattern + u'.';
    } catch (const Core::RegexLimitException &) {
        return name + QStringLiteral(": the pattern ") + pattern + QStringLiteral(" took too long to check.");
    }
}

// Only exact rules are listed, so a wildcard marked required never appears. Names carry the
// spelling of their last occurrence.
QStringList VaultRules::requiredNames() const
{
    QStringList names;
    for (const CompiledRule &rule : d->exact) {
        if (rule.rule.required)
            names.append(rule.name);
    }
    return names;
}

} // namespace Corvane::Vault::Rules
