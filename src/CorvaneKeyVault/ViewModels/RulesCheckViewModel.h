#pragma once

#include "RuleProblemViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The "Rules check" tab: the ticked vaults checked against the rules file of the
// settings (required secrets, allowed values, patterns). One row per broken rule,
// then one per value the check had to leave unchecked, and a one-line summary.
// Values are read and tested inside the vault service and never reach here.
//
// No load generation: the check command refuses a second check while one runs.
class RulesCheckViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rules check tab's model is made by the main view model.")
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *choices READ choices CONSTANT)
    Q_PROPERTY(QString rulesFileText READ rulesFileText NOTIFY rulesFileTextChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *problems READ problems CONSTANT)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *checkCommand READ checkCommand CONSTANT)

public:
    // Every listed vault, in the vault list's order.
    using AllVaults = std::function<std::vector<Corvane::Vault::VaultInfo>()>;
    // Shows the vault in the editor filtered to the secret's name (the main view
    // model's open-in-editor).
    using OpenInEditor = std::function<void(const Corvane::Vault::VaultInfo &vault, const QString &filter)>;

    RulesCheckViewModel(std::shared_ptr<Services::KeyVaultServices> services, AllVaults allVaults,
                        OpenInEditor openInEditor, QObject *parent = nullptr);
    ~RulesCheckViewModel() override;

    // The vault tick list (rows: VaultChoiceViewModel).
    Corvane::Desktop::ViewModels::ObjectListModel *choices() const noexcept { return m_choices; }
    // The settings' rules file, or the hint to choose one.
    QString rulesFileText() const;
    // The rows of the last successful check (rows: RuleProblemViewModel).
    Corvane::Desktop::ViewModels::ObjectListModel *problems() const noexcept { return m_problems; }
    bool isChecking() const noexcept { return m_isChecking; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString summary() const { return textOf(m_summary); }
    bool hasSummary() const noexcept { return m_summary.has_value(); }
    const std::optional<QString> &summaryValue() const noexcept { return m_summary; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *checkCommand() const noexcept { return m_checkCommand; }

    // Rebuilds the tick list from the listed vaults (keeping the ticks of those
    // still listed); the rules file may have changed too.
    void syncChoices();
    // Checks the ticked vaults against the rules file. Never fails.
    QCoro::Task<void> checkAsync();
    // Shows the row's secret in the editor; a row without a vault does nothing.
    void open(const RuleProblemViewModel *row);

Q_SIGNALS:
    void rulesFileTextChanged();
    void isCheckingChanged();
    void errorChanged();
    void summaryChanged();

private:
    void setIsChecking(bool value);
    void setError(std::optional<QString> value);
    void setSummary(std::optional<QString> value);

    std::shared_ptr<Services::KeyVaultServices> m_services;
    AllVaults m_allVaults;
    OpenInEditor m_openInEditor;
    Corvane::Desktop::ViewModels::ObjectListModel *m_choices;
    Corvane::Desktop::ViewModels::ObjectListModel *m_problems;
    bool m_isChecking = false;
    std::optional<QString> m_error;
    std::optional<QString> m_summary;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_checkCommand;
};

} // namespace CorvaneKeyVault::ViewModels
