/*
 * Holds one vault the copy dialog may write to: the vault itself, the user's tick, the secret's
 * state letter there and the text of the last copy's outcome for it. The user sets the tick; the
 * dialog's model fills the state from its loads and the result from its copies.
 */
#pragma once

#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

// One vault the copy dialog can copy to: the user's tick, the secret's letter
// there, and the outcome of the last copy that included it.
class CopyTargetViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Copy targets are made by the copy dialog's model.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isChecked READ isChecked WRITE setIsChecked NOTIFY isCheckedChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)

public:
    explicit CopyTargetViewModel(Corvane::Vault::VaultInfo vault, QObject *parent = nullptr);
    ~CopyTargetViewModel() override;

    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    const QString &name() const noexcept { return m_vault.name; }
    bool isChecked() const noexcept { return m_isChecked; }
    void setIsChecked(bool value);
    const QString &state() const noexcept { return m_state; }
    void setState(QString value);
    const QString &result() const noexcept { return m_result; }
    void setResult(QString value);

Q_SIGNALS:
    void isCheckedChanged();
    void stateChanged();
    void resultChanged();

private:
    Corvane::Vault::VaultInfo m_vault;
    // Starts unticked, so a new dialog copies nowhere until the user ticks a vault.
    bool m_isChecked = false;
    // Empty until the dialog's load reads the vault's state report and sets it.
    QString m_state;
    QString m_result;
};

} // namespace CorvaneKeyVault::ViewModels
