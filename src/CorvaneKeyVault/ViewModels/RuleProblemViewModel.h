#pragma once

#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace CorvaneKeyVault::ViewModels {

class RulesCheckViewModel;

// One row of a rules check: a broken rule, or a value the check had to leave
// unchecked (the message then says why). Fixed once made.
class RuleProblemViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rule problems are made by the rules check.")
    Q_PROPERTY(QString vaultName READ vaultName CONSTANT)
    Q_PROPERTY(QString secretName READ secretName CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(bool notChecked READ notChecked CONSTANT)
    Q_PROPERTY(bool hasVault READ hasVault CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *openCommand READ openCommand CONSTANT)

public:
    // `vault`: the checked vault of that name, none when no checked vault has it.
    RuleProblemViewModel(RulesCheckViewModel *owner, QString vaultName, QString secretName, QString message,
                         std::optional<Corvane::Vault::VaultInfo> vault, bool notChecked, QObject *parent = nullptr);
    ~RuleProblemViewModel() override;

    const QString &vaultName() const noexcept { return m_vaultName; }
    const QString &secretName() const noexcept { return m_secretName; }
    const QString &message() const noexcept { return m_message; }
    const std::optional<Corvane::Vault::VaultInfo> &vault() const noexcept { return m_vault; }
    bool hasVault() const noexcept { return m_vault.has_value(); }
    bool notChecked() const noexcept { return m_notChecked; }
    Corvane::Desktop::ViewModels::RelayCommand *openCommand() const noexcept { return m_openCommand; }

    // Shows the secret in the vault editor, through the owner.
    void open();

private:
    QPointer<RulesCheckViewModel> m_owner;
    QString m_vaultName;
    QString m_secretName;
    QString m_message;
    std::optional<Corvane::Vault::VaultInfo> m_vault;
    bool m_notChecked;
    Corvane::Desktop::ViewModels::RelayCommand *m_openCommand;
};

} // namespace CorvaneKeyVault::ViewModels
