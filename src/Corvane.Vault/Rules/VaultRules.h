#pragma once

#include <Corvane.Vault/Rules/SecretRule.h>
#include <Corvane.Vault/Rules/WildcardPattern.h>

#include <Corvane.Core/Regex.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>

namespace Corvane::Vault::Rules {

// The rules file, read and compiled: what every vault should hold. Immutable
// once parsed; copies share one compiled set, so one instance can serve every
// vault of a check at once.
class VaultRules
{
public:
    // One rule with its name's wildcard (none for an exact name) and its value
    // pattern (none when the rule has no pattern).
    struct CompiledRule
    {
        QString name; // the key as written in the file
        SecretRule rule;
        std::shared_ptr<const WildcardPattern> wildcard;
        std::shared_ptr<const Core::Regex> pattern;
    };

    // Engine limits that stand in for the one-second match time-out of value
    // patterns: a runaway pattern gives up after well under a second.
    static constexpr Core::Regex::Limits ValuePatternLimits{.match = 10'000'000, .depth = 250'000};

    // The empty rule set: nothing governed, ignored or required.
    VaultRules();
    static const VaultRules &empty();

    // The entry the application uses, with the rules-file path from the
    // settings: no path gives the empty set without touching the file system.
    static QCoro::Task<VaultRules> loadOptionalAsync(std::optional<QString> path, std::stop_token cancel = {});
    // Reads the whole file (UTF-8 unless a byte-order mark says otherwise) and parses it.
    static QCoro::Task<VaultRules> loadAsync(QString path, std::stop_token cancel = {});
    // `source` opens every error message (the loads pass the path).
    // Throws VaultRulesException.
    static VaultRules parse(const QString &json, const QString &source);

    // The rule that governs a secret name, or none.
    std::optional<SecretRule> findRule(const QString &name) const;
    // The name is left out of comparisons and checks.
    bool isIgnored(const QString &name) const;
    // The governing rule constrains the value.
    bool hasValueRule(const QString &name) const;
    // A problem text, or none when the value passes. Looks neither at
    // "required" nor at the ignore list.
    std::optional<QString> validate(const QString &name, const QString &value) const;
    // The exact names every vault must hold, in file order.
    QStringList requiredNames() const;

private:
    struct Data;
    explicit VaultRules(std::shared_ptr<const Data> data);
    const CompiledRule *governingRule(const QString &name) const;

    std::shared_ptr<const Data> d;
};

} // namespace Corvane::Vault::Rules
