/*
 * Offers the key vault screens to an assistant as five tool actions, each with a JSON schema for
 * its arguments. create() binds the offered list to runAsync. runAsync parses the call's JSON
 * arguments and dispatches by name to a handler. Each handler resolves vault names against the
 * main view model, queries the vault service and answers in plain text with names, dates, states
 * and letter labels. Argument problems and service failures come back as reply text, while
 * cancellation and a closed main view model come back as exceptions. rulesText separately reads
 * the configured rules file as text.
 */
#include "KeyVaultActions.h"

#include "CompareViewModel.h"
#include "MainViewModel.h"
#include "VaultChoiceViewModel.h"
#include "VaultEditorViewModel.h"
#include "VaultListViewModel.h"

#include "../Services/KeyVaultServices.h"
#include "../Services/Labels.h"

#include <Corvane.Core/Error.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Errors/ErrorText.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Vault/Rules/VaultRules.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Assistant::AssistantAction;
using Corvane::Assistant::AssistantCall;
using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Vault::SecretAttention;
using Corvane::Vault::VaultInfo;
using Corvane::Vault::VaultReference;
using Corvane::Vault::Rules::VaultRules;
using Services::KeyVaultServices;
using Services::Labels;

namespace {

// These tool names are used by both the offered list and the dispatch in runAsync, so the two must
// change together.
const QString listSecretsName = QStringLiteral("list_secrets");
const QString compareVaultsName = QStringLiteral("compare_vaults");
const QString showHistoryName = QStringLiteral("show_history");
const QString checkRulesName = QStringLiteral("check_rules");
const QString selectSecretName = QStringLiteral("select_secret");

// Returned when the vault argument is left out and no editor is open.
const QString noVaultOpen =
    QStringLiteral("No vault is open. Give the vault's name, or ask the user to pick one in the list.");

// Joins the names with ', ' in the given order; an empty list gives an empty string.
QString namesOf(const std::vector<VaultInfo> &vaults)
{
    QStringList names;
    for (const auto &vault : vaults)
        names.append(vault.name);
    return names.join(QStringLiteral(", "));
}

// Converts in order. compareAsync pairs the report's cells with vaults by index, which relies on
// this order.
QList<VaultReference> referencesOf(const std::vector<VaultInfo> &vaults)
{
    QList<VaultReference> references;
    for (const auto &vault : vaults)
        references.append(KeyVaultServices::toReference(vault));
    return references;
}

// Keeps at most maxVaults, taking the first ones in order; shorter lists pass unchanged.
std::vector<VaultInfo> firstOf(std::vector<VaultInfo> vaults)
{
    if (vaults.size() > size_t(KeyVaultActions::maxVaults))
        vaults.resize(size_t(KeyVaultActions::maxVaults));
    return vaults;
}

// The rules file path from the current settings. Callers also treat a blank path as unset.
std::optional<QString> rulesFile(const KeyVaultServices &services)
{
    return services.settings().current().rulesFile;
}

} // namespace

const QList<AssistantAction> &KeyVaultActions::offered()
{
    // Built on the first call and shared afterwards; C++ runs a function-local static's
    // initialiser only once.
    static const QList<AssistantAction> tools = [] {
        // Shared by show_history and select_secret. Only secret is required, and a missing vault
        // means the editor's vault.
        const QString vaultAndSecret = QStringLiteral(
            "{\"type\":\"object\",\"properties\":{\"vault\":{\"type\":\"string\",\"description\":\"The vault's name. "
            "Left out, the vault open in the editor.\"},\"secret\":{\"type\":\"string\",\"description\":\"The "
            "secret's name.\"}},\"required\":[\"secret\"]}");
        // Each entry gives the name, the description, the JSON schema of its arguments and a final
        // false.
        return QList<AssistantAction>{
            {listSecretsName,
             QStringLiteral("Lists the secret names in a vault with when each changed, whether it is enabled, when it "
                            "expires and what needs attention. Never a value."),
             QStringLiteral("{\"type\":\"object\",\"properties\":{\"vault\":{\"type\":\"string\",\"description\":"
                            "\"The vault's name. Left out, the vault open in the editor.\"},\"filter\":{\"type\":"
                            "\"string\",\"description\":\"Part of a name, to narrow the list.\"}}}"),
             false},
            {compareVaultsName,
             QStringLiteral("Compares vaults by secret name, or by value as letters where the same letter means the "
                            "same value, with the rules file applied. Never shows a value."),
             QStringLiteral("{\"type\":\"object\",\"properties\":{\"vaults\":{\"type\":\"array\",\"items\":{\"type\":"
                            "\"string\"},\"description\":\"Two or more vault names. Left out, the vaults ticked on "
                            "the Compare tab, else every vault.\"},\"values\":{\"type\":\"boolean\",\"description\":"
                            "\"True to compare values as letters, false for names only.\"}}}"),
             false},
            {showHistoryName,
             QStringLiteral("Reads a secret's versions in one vault, newest first, with letters showing which "
                            "versions share a value. Never a value."),
             vaultAndSecret, false},
            {checkRulesName,
             QStringLiteral("Checks vaults against the corvane.json rules file set in Settings: required secrets "
                            "missing, and values that break an allowed or pattern rule."),
             QStringLiteral("{\"type\":\"object\",\"properties\":{\"vaults\":{\"type\":\"array\",\"items\":{\"type\":"
                            "\"string\"},\"description\":\"The vault names to check. Left out, every vault.\"}}}"),
             false},
            {selectSecretName, QStringLiteral("Opens a vault in the editor, filtered to one secret, so the user sees it."),
             vaultAndSecret, false},
        };
    }();
    return tools;
}

Corvane::Desktop::ViewModels::AssistantActions KeyVaultActions::create(MainViewModel *main,
                                                                      std::shared_ptr<KeyVaultServices> services)
{
    // A QPointer, so a call arriving after the main view model is gone is refused in runAsync
    // instead of using a dangling pointer.
    QPointer<MainViewModel> owner(main);
    // The hub is captured as a shared pointer and so lives as long as this handler.
    return {offered(), [owner, services](AssistantCall call, std::stop_token cancel) {
                return runAsync(owner, services, std::move(call), std::move(cancel));
            }};
}

QCoro::Task<QString> KeyVaultActions::runAsync(QPointer<MainViewModel> main, std::shared_ptr<KeyVaultServices> services,
                                               AssistantCall call, std::stop_token cancel)
{
    // Not valid JSON fails the run (the reader's error); any other root reads as
    // an empty object, so every argument is absent.
    const QByteArray text = call.arguments.trimmed().isEmpty() ? QByteArrayLiteral("{}") : call.arguments.toUtf8();
    Arguments arguments = Corvane::Core::Json::parse(text);
    if (!arguments.is_object())
        arguments = Arguments::object();
    // Checked after parsing and outside the try, so both this and a parse error reach the caller
    // as exceptions, not as reply text.
    if (!main)
        throw Corvane::Core::InvalidOperationException(QStringLiteral("The application is closing."));
    try {
        if (call.name == listSecretsName)
            co_return co_await listSecretsAsync(main, services, std::move(arguments), cancel);
        if (call.name == compareVaultsName)
            co_return co_await compareAsync(main, services, std::move(arguments), cancel);
        if (call.name == showHistoryName)
            co_return co_await historyAsync(main, services, std::move(arguments), cancel);
        if (call.name == checkRulesName)
            co_return co_await checkRulesAsync(main, services, std::move(arguments), cancel);
        if (call.name == selectSecretName)
            co_return select(*main, arguments);
    } catch (const Corvane::Core::OperationCanceledException &) {
        // Cancellation is rethrown so the caller sees the run stopped. Every other failure becomes
        // a reply starting 'The action failed: '.
        throw;
    } catch (...) {
        co_return QStringLiteral("The action failed: ") + ErrorText::shortText(std::current_exception());
    }
    // Reached only for a name that matches none of the five tools.
    co_return QStringLiteral("There is no action called ") + call.name + QStringLiteral(".");
}

QCoro::Task<QString> KeyVaultActions::listSecretsAsync(QPointer<MainViewModel> main,
                                                       std::shared_ptr<KeyVaultServices> services, Arguments arguments,
                                                       std::stop_token cancel)
{
    // A problem such as an unknown vault name is returned as the reply, not thrown.
    const Resolved resolved = vaultFor(*main, text(arguments, "vault"));
    if (!resolved.vault)
        co_return resolved.problem;
    const VaultInfo vault = *resolved.vault;
    const std::optional<QString> filter = text(arguments, "filter");

    const auto service = co_await services->getVaultServiceAsync(cancel);
    const auto secrets = co_await service->getSecretsAsync(vault.vaultUri, false, cancel);

    // The filter and each name pass through the same OrdinalIgnoreCase::upper before the substring
    // test, so both are compared in one case form.
    const QString needle = filter ? OrdinalIgnoreCase::upper(*filter) : QString();
    QStringList lines;
    for (const auto &secret : secrets) {
        if (filter && !OrdinalIgnoreCase::upper(secret.name).contains(needle))
            continue;
        QString line = secret.name + QStringLiteral(": ")
                       + (secret.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                       + QStringLiteral(", updated ") + day(secret.updatedOn);
        if (secret.expiresOn)
            line += QStringLiteral(", expires ") + day(secret.expiresOn);
        if (secret.attention != SecretAttention::None)
            line += QStringLiteral(", ") + attention(secret.attention);
        lines.append(line);
    }
    // The header counts matches against all secrets: a filter matching two of five gives 'kv: 2 of
    // 5 secrets'.
    if (!lines.isEmpty())
        co_return vault.name + QStringLiteral(": ") + QString::number(lines.size()) + QStringLiteral(" of ")
            + QString::number(secrets.size()) + QStringLiteral(" secrets\n") + lines.join(QLatin1Char('\n'));
    if (filter)
        co_return QStringLiteral("No secret in ") + vault.name + QStringLiteral(" has ") + *filter
            + QStringLiteral(" in its name.");
    // Without a filter no match means no secret at all.
    co_return vault.name + QStringLiteral(" has no secrets.");
}

QCoro::Task<QString> KeyVaultActions::compareAsync(QPointer<MainViewModel> main,
                                                   std::shared_ptr<KeyVaultServices> services, Arguments arguments,
                                                   std::stop_token cancel)
{
    std::vector<VaultInfo> ticked;
    // The vaults ticked on the Compare tab, in its row order, are the fallback when the call names
    // no vaults.
    for (const auto &choice : main->compare()->choices()->rowsAs<VaultChoiceViewModel>())
        if (choice->isChecked())
            ticked.push_back(choice->vault());
    const ResolvedList resolved = vaultsFor(*main, strings(arguments, "vaults"), ticked);
    if (!resolved.vaults)
        co_return resolved.problem;
    const std::vector<VaultInfo> vaults = *resolved.vaults;
    // Also covers a single named vault, or a fallback with fewer than two vaults.
    if (vaults.size() < 2)
        co_return QStringLiteral("Give two or more vaults to compare.");
    const auto valuesArgument = arguments.find("values");
    // Only a JSON true compares values. A missing field, false, or the string "true" compares
    // names.
    const bool byValue =
        valuesArgument != arguments.end() && valuesArgument->is_boolean() && valuesArgument->get<bool>();

    // The rules file from settings is applied to whichever report is made; its path may be absent.
    const VaultRules rules = co_await VaultRules::loadOptionalAsync(rulesFile(*services), cancel);
    const auto service = co_await services->getVaultServiceAsync(cancel);
    const QString names = namesOf(vaults);

    QStringList lines;
    if (byValue) {
        const auto report = (co_await service->getValueDriftAsync(referencesOf(vaults), false, cancel)).applyRules(rules);
        for (const auto &row : report.rows()) {
            if (!row.hasDrift())
                continue;
            QStringList cells;
            // Cells pair with vaults by index and stop at the shorter of the two lists, so extra
            // cells never index past the vaults.
            for (qsizetype i = 0; i < row.cells.size() && i < qsizetype(vaults.size()); ++i)
                cells.append(vaults[size_t(i)].name + QLatin1Char(' ') + Labels::cell(row.cells[i]));
            lines.append(row.secretName + QStringLiteral(": ") + cells.join(QStringLiteral(", "))
                         + (row.expectedToDiffer ? QStringLiteral(" (expected to differ)") : QString()));
        }
        // The count is the rows with drift out of all rows, e.g. '2 of 40 secrets are missing
        // somewhere or differ.'
        co_return QStringLiteral("Compared ") + names
            + QStringLiteral(" by value; the same letter means the same value, - means missing, off means disabled. ")
            + QString::number(lines.size()) + QStringLiteral(" of ") + QString::number(report.rows().size())
            + QStringLiteral(" secrets are missing somewhere or differ.\n") + lines.join(QLatin1Char('\n'));
    }
    const auto report = (co_await service->getNameDriftAsync(referencesOf(vaults), false, cancel)).applyRules(rules);
    for (const auto &row : report.rows()) {
        if (!row.hasDrift())
            continue;
        QStringList cells;
        for (qsizetype i = 0; i < row.present.size() && i < qsizetype(vaults.size()); ++i)
            cells.append(vaults[size_t(i)].name + QLatin1Char(' ')
                         + (row.present[i] ? QStringLiteral("yes") : QStringLiteral("missing")));
        lines.append(row.secretName + QStringLiteral(": ") + cells.join(QStringLiteral(", ")));
    }
    co_return QStringLiteral("Compared ") + names + QStringLiteral(" by name. ") + QString::number(lines.size())
        + QStringLiteral(" of ") + QString::number(report.rows().size())
        + QStringLiteral(" secret names are not in every vault.\n") + lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> KeyVaultActions::historyAsync(QPointer<MainViewModel> main,
                                                   std::shared_ptr<KeyVaultServices> services, Arguments arguments,
                                                   std::stop_token cancel)
{
    const Resolved resolved = vaultFor(*main, text(arguments, "vault"));
    if (!resolved.vault)
        co_return resolved.problem;
    const VaultInfo vault = *resolved.vault;
    const std::optional<QString> secret = text(arguments, "secret");
    // The schema requires the secret, but a missing or blank one is still answered with text
    // rather than an error.
    if (!secret)
        co_return QStringLiteral("Give the secret's name.");

    const auto service = co_await services->getVaultServiceAsync(cancel);
    // Letters wanted, so values are compared (inside the vault domain, as
    // fingerprints); who made each version is not asked for.
    const auto history = co_await service->getSecretHistoryAsync(KeyVaultServices::toReference(vault), *secret, true,
                                                                 false, services->tenantId(), cancel);
    // An empty history gives one sentence instead of a header with no lines.
    if (history.versions.isEmpty())
        co_return *secret + QStringLiteral(" has no versions in ") + vault.name + QStringLiteral(".");
    QStringList lines;
    for (const auto &version : history.versions) {
        // Each line starts with the first eight characters of the version id, followed by the
        // creation day, the state, whether it is current and, when present, its value label.
        QString line = shortVersion(version.version) + QStringLiteral(": created ") + day(version.createdOn)
                       + QStringLiteral(", ") + (version.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        if (version.isCurrent)
            line += QStringLiteral(", current");
        if (version.value)
            line += QStringLiteral(", value ") + Labels::cell(*version.value);
        lines.append(line);
    }
    co_return *secret + QStringLiteral(" in ") + vault.name + QStringLiteral(": ")
        + QString::number(history.versions.size())
        + QStringLiteral(" versions, newest first; the same letter means the same value.\n")
        + lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> KeyVaultActions::checkRulesAsync(QPointer<MainViewModel> main,
                                                      std::shared_ptr<KeyVaultServices> services, Arguments arguments,
                                                      std::stop_token cancel)
{
    const std::optional<QString> path = rulesFile(*services);
    // Checked before vaults are resolved, so when no rules file is set, an unknown vault name goes
    // unreported.
    if (!path || path->trimmed().isEmpty())
        co_return QStringLiteral("No rules file is set. The user picks a corvane.json file in Settings.");
    // An empty fallback means a call without vaults checks every listed vault, cut to maxVaults.
    const ResolvedList resolved = vaultsFor(*main, strings(arguments, "vaults"), {});
    if (!resolved.vaults)
        co_return resolved.problem;
    const std::vector<VaultInfo> vaults = *resolved.vaults;

    const VaultRules rules = co_await VaultRules::loadOptionalAsync(path, cancel);
    const auto service = co_await services->getVaultServiceAsync(cancel);
    const auto report = co_await service->checkRulesAsync(referencesOf(vaults), rules, false, cancel);

    // passed() decides the head, which counts only problems. A report with no problems but one
    // unchecked value therefore reads '0 problems on kv-a.', followed by that value's line.
    const QString names = namesOf(vaults);
    // Values that could not be checked fail the report, even with no problem.
    const QString head = report.passed()
                             ? QString(QStringLiteral("Every rule passed on ") + names + QStringLiteral("."))
                             : QString(QString::number(report.problems.size()) + QStringLiteral(" problems on ")
                                       + names + QStringLiteral("."));
    QStringList lines;
    for (const auto &problem : report.problems)
        lines.append(problem.vaultName + QStringLiteral(", ") + problem.secretName + QStringLiteral(": ")
                     + problem.message);
    for (const auto &unchecked : report.notChecked)
        lines.append(unchecked.vaultName + QStringLiteral(", ") + unchecked.secretName
                     + QStringLiteral(": not checked, ") + unchecked.message);
    // With no lines the reply is the head alone, with no trailing newline.
    co_return lines.isEmpty() ? head : head + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

QString KeyVaultActions::select(MainViewModel &main, const Arguments &arguments)
{
    const Resolved resolved = vaultFor(main, text(arguments, "vault"));
    if (!resolved.vault)
        return resolved.problem;
    const VaultInfo vault = *resolved.vault;
    // A missing or blank secret leaves the filter empty, and the vault opens unfiltered.
    const QString filter = text(arguments, "secret").value_or(QString());
    main.openInEditor(vault, filter);
    if (filter.isEmpty())
        return QStringLiteral("Opened ") + vault.name + QStringLiteral(" in the editor.");
    return QStringLiteral("Opened ") + vault.name + QStringLiteral(" in the editor, filtered to ") + filter
           + QStringLiteral(".");
}

// Gives the rules file's trimmed text under its file name. Gives nothing when the path is unset or
// blank, is not a regular file, cannot be opened or fails while being read.
std::optional<QString> KeyVaultActions::rulesText(const KeyVaultServices &services)
{
    const std::optional<QString> path = rulesFile(services);
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(*path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QString text = QString::fromUtf8(bytes).trimmed();
    // Longer text keeps its first maxRulesText characters and gets a '(cut here)' line, so the
    // reader sees it was shortened.
    if (text.size() > maxRulesText)
        text = text.left(maxRulesText) + QStringLiteral("\n(cut here)");
    return QStringLiteral("From ") + info.fileName() + QStringLiteral(":\n") + text;
}

// A string member that is blank after trimming counts as absent, so a vault of ' ' behaves like a
// left-out vault.
std::optional<QString> KeyVaultActions::text(const Arguments &arguments, const char *name)
{
    std::optional<QString> value = Corvane::Core::Json::stringMember(arguments, name);
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QStringList KeyVaultActions::strings(const Arguments &arguments, const char *name)
{
    QStringList out;
    // Anything but an array gives an empty list, which vaultsFor reads as no names given.
    // Non-string and blank elements are dropped one by one.
    if (!arguments.is_object())
        return out;
    const auto found = arguments.find(name);
    if (found == arguments.end() || !found->is_array())
        return out;
    for (const auto &element : *found) {
        if (!element.is_string())
            continue;
        const QString trimmed = QString::fromStdString(element.get<std::string>()).trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QString KeyVaultActions::day(const std::optional<QDateTime> &value)
{
    // In the value's own offset: Qt formats a date-time in the offset it carries.
    if (!value || !value->isValid())
        return QStringLiteral("unknown");
    // Only the date part, in year-month-day form.
    return value->toString(QStringLiteral("yyyy-MM-dd"));
}

QString KeyVaultActions::shortVersion(const QString &version)
{
    // A string of eight characters or fewer comes back whole.
    return version.left(8);
}

QString KeyVaultActions::attention(SecretAttention attention)
{
    switch (attention) {
    case SecretAttention::Stale:
        return QStringLiteral("not changed for a year");
    case SecretAttention::ExpiresSoon:
        return QStringLiteral("expires soon");
    case SecretAttention::Expired:
        return QStringLiteral("expired");
    // None gives an empty string; listSecretsAsync never asks for it.
    case SecretAttention::None:
        break;
    }
    return QString();
}

KeyVaultActions::Resolved KeyVaultActions::vaultFor(const MainViewModel &main, const std::optional<QString> &name)
{
    if (!name) {
        // Without a name, the vault open in the editor is used, whatever its name.
        if (const auto *editor = main.editor())
            return {editor->vault(), QString()};
        return {std::nullopt, noVaultOpen};
    }
    const std::vector<VaultInfo> all = main.vaults()->allVaults();
    // The first match in list order wins, compared with OrdinalIgnoreCase::equals. A miss lists
    // the name of every vault in the reply.
    const auto found = std::find_if(all.cbegin(), all.cend(),
                                    [&](const VaultInfo &vault) { return OrdinalIgnoreCase::equals(vault.name, *name); });
    if (found != all.cend())
        return {*found, QString()};
    return {std::nullopt, QStringLiteral("There is no vault called ") + *name + QStringLiteral(". The vaults are ")
                              + namesOf(all) + QStringLiteral(".")};
}

KeyVaultActions::ResolvedList KeyVaultActions::vaultsFor(const MainViewModel &main, const QStringList &names,
                                                         const std::vector<VaultInfo> &fallback)
{
    // With no names: the fallback if it holds any vault, otherwise every listed vault, either one
    // cut to maxVaults.
    if (names.isEmpty())
        return {firstOf(!fallback.empty() ? fallback : main.vaults()->allVaults()), QString()};
    std::vector<VaultInfo> vaults;
    for (const QString &name : names) {
        Resolved resolved = vaultFor(main, name);
        // The first unknown name ends resolution with its problem, and the names resolved before
        // it are discarded.
        if (!resolved.vault)
            return {std::nullopt, resolved.problem};
        // Duplicates are kept: a name given twice resolves to the same vault twice.
        vaults.push_back(std::move(*resolved.vault));
    }
    return {firstOf(std::move(vaults)), QString()};
}

} // namespace CorvaneKeyVault::ViewModels
