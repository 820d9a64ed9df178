#pragma once

#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace Corvane::Desktop::ViewModels {
class ObjectListModel;
}

namespace CorvaneKeyVault::ViewModels {

// One vault in a tick list (the vaults to compare or to check).
class VaultChoiceViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Vault choices are made by their tick list.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString region READ region CONSTANT)
    Q_PROPERTY(bool isChecked READ isChecked WRITE setIsChecked NOTIFY isCheckedChanged)

public:
    explicit VaultChoiceViewModel(Corvane::Vault::VaultInfo vault, QObject *parent = nullptr);
    ~VaultChoiceViewModel() override;

    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    const QString &name() const noexcept { return m_vault.name; }
    QString region() const;
    bool isChecked() const noexcept { return m_isChecked; }
    void setIsChecked(bool value);

    // Rebuilds the tick list from the vaults, in their order, keeping the tick of
    // every vault still listed (told apart by address); a new vault starts unticked.
    static void sync(Corvane::Desktop::ViewModels::ObjectListModel &choices,
                     const std::vector<Corvane::Vault::VaultInfo> &vaults);
    // The vaults ticked in the list, in its order.
    static std::vector<Corvane::Vault::VaultInfo> checkedVaults(const Corvane::Desktop::ViewModels::ObjectListModel &choices);

Q_SIGNALS:
    void isCheckedChanged();

private:
    Corvane::Vault::VaultInfo m_vault;
    bool m_isChecked = false;
};

} // namespace CorvaneKeyVault::ViewModels
