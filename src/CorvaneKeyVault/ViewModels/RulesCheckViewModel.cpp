/*
 * Runs the rules tab. The vault choices are rebuilt from a callback that lists all vaults.
 * checkAsync loads the rules file named in settings, sends the ticked vaults to the vault service,
 * and turns its report into problem rows and a one-line summary. Each row keeps this model as
 * owner and routes its open command back through open, which hands the vault and secret name to
 * the editor callback. A weak self-reference stops the check when this model goes away between
 * awaits.
 */
#include "RulesCheckViewModel.h"

#include "../Services/KeyVaultServices.h"
#include "VaultChoiceViewModel.h"

#include <Corvane.Desktop/Errors/ErrorText.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Vault/IVaultService.h>
#include <Corvane.Vault/Rules/VaultRules.h>

#include <QPointer>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Vault::IVaultService;
using Corvane::Vault::VaultInfo;
using Corvane::Vault::VaultReference;
using Corvane::Vault::Rules::RuleProblem;
using Corvane::Vault::Rules::VaultRules;
using Services::KeyVaultServices;

// allVaults is called on every sync. openInEditor may be empty, in which case open does nothing.
RulesCheckViewModel::RulesCheckViewModel(std::shared_ptr<KeyVaultServices> services, AllVaults allVaults,
                                         OpenInEditor openInEditor, QObject *parent)
    : ViewModelBase(parent)
    , m_services(std::move(services))
    , m_allVaults(std::move(allVaults))
    , m_openInEditor(std::move(openInEditor))
    , m_choices(new ObjectListModel(this))
    , m_problems(new ObjectListModel(this))
    , m_checkCommand(new AsyncRelayCommand([this] { return checkAsync(); }, {},
                                           QStringLiteral("Checking the vaults against the rules"), this))
{
}

RulesCheckViewModel::~RulesCheckViewModel() = default;

QString RulesCheckViewModel::rulesFileText() const
{
    // When settings name no rules file, this hint takes the place of the path.
    return m_services->settings().current().rulesFile.value_or(
        QStringLiteral("No rules file is set. Choose one in Settings."));
}

void RulesCheckViewModel::setIsChecking(bool value)
{
    assign(m_isChecking, value, &RulesCheckViewModel::isCheckingChanged);
}

void RulesCheckViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &RulesCheckViewModel::errorChanged);
}

void RulesCheckViewModel::setSummary(std::optional<QString> value)
{
    assign(m_summary, std::move(value), &RulesCheckViewModel::summaryChanged);
}

void RulesCheckViewModel::syncChoices()
{
    // The rules file text is announced again here so that the view rereads it from the current
    // settings.
    VaultChoiceViewModel::sync(*m_choices, m_allVaults());
    Q_EMIT rulesFileTextChanged();
}

QCoro::Task<void> RulesCheckViewModel::checkAsync()
{
    // The main view model owns this model; a check still under way when it goes
    // stops at its next step.
    QPointer<RulesCheckViewModel> self(this);
    const auto services = m_services;
    // The path and the ticked vaults are read once, before any await, so ticking boxes or changing
    // settings during a check does not alter it.
    const std::optional<QString> path = services->settings().current().rulesFile;
    std::vector<VaultInfo> vaults = VaultChoiceViewModel::checkedVaults(*m_choices);
    setError(std::nullopt);
    Q_EMIT rulesFileTextChanged();
    // These early exits never set the busy flag, so they leave nothing to clear.
    if (!path) {
        setError(QStringLiteral("Choose a corvane.json rules file in Settings first."));
        co_return;
    }
    if (vaults.empty()) {
        setError(QStringLiteral("Tick at least one vault to check."));
        co_return;
    }
    setIsChecking(true);
    try {
        const VaultRules rules = co_await VaultRules::loadOptionalAsync(path);
        // After each await, a destroyed model ends the check before any member is touched.
        if (!self)
            co_return;
        const std::shared_ptr<IVaultService> service = co_await services->getVaultServiceAsync();
        if (!self)
            co_return;
        QList<VaultReference> references;
        for (const auto &vault : vaults)
            references.append(KeyVaultServices::toReference(vault));
        const auto report = co_await service->checkRulesAsync(references, rules, false);
        if (!self)
            co_return;

        QList<QSharedPointer<RuleProblemViewModel>> rows;
        const auto addRows = [&](const QList<RuleProblem> &entries, bool notChecked) {
            for (const auto &entry : entries) {
                // Two checked vaults of one name: the first of them.
                const auto vault = std::find_if(vaults.cbegin(), vaults.cend(),
                                                [&](const VaultInfo &checked) { return checked.name == entry.vaultName; });
                // A problem in a vault that was not ticked gets no vault, so its row cannot be
                // opened.
                rows.append(ObjectListModel::makeRow<RuleProblemViewModel>(
                    this, entry.vaultName, entry.secretName, entry.message,
                    vault != vaults.cend() ? std::optional<VaultInfo>(*vault) : std::nullopt, notChecked));
            }
        };
        // Broken rules come first in the list, followed by the values left unchecked.
        addRows(report.problems, false);
        addRows(report.notChecked, true);
        m_problems->reset(rows);

        const qsizetype ticked = qsizetype(vaults.size());
        const QString valuesChecked = QString::number(report.valuesChecked) + QStringLiteral(" values checked.");
        if (report.passed()) {
            // For example, one ticked vault and 42 values give "All 1 vault passes. 42 values
            // checked.".
            setSummary(QStringLiteral("All ") + QString::number(ticked)
                       + (ticked == 1 ? QStringLiteral(" vault passes. ") : QStringLiteral(" vaults pass. "))
                       + valuesChecked);
        } else {
            // For example, 2 problems, 1 unchecked value, 3 vaults and 120 values give "2 problems
            // and 1 not checked in 3 vaults. 120 values checked.". The unchecked part is left out
            // when there are none.
            const qsizetype problems = report.problems.size();
            QString summary = QString::number(problems)
                              + (problems == 1 ? QStringLiteral(" problem") : QStringLiteral(" problems"));
            if (!report.notChecked.isEmpty())
                summary += QStringLiteral(" and ") + QString::number(report.notChecked.size())
                           + QStringLiteral(" not checked");
            summary += QStringLiteral(" in ") + QString::number(ticked)
                       + (ticked == 1 ? QStringLiteral(" vault. ") : QStringLiteral(" vaults. ")) + valuesChecked;
            setSummary(summary);
        }
    } catch (...) {
        // Any failure becomes the short error text, and rows and a summary from an earlier check
        // are left in place unless this check already replaced them.
        if (self)
            setError(ErrorText::shortText(std::current_exception()));
    }
    if (self)
        setIsChecking(false);
}

void RulesCheckViewModel::open(const RuleProblemViewModel *row)
{
    // A row without a matching ticked vault, or a missing editor callback, makes this do nothing.
    // Otherwise the row's secret name is passed to the callback along with its vault.
    if (row && row->vault() && m_openInEditor)
        m_openInEditor(*row->vault(), row->secretName());
}

} // namespace CorvaneKeyVault::ViewModels
