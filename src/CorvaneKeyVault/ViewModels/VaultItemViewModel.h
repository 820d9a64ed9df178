#pragma once

#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

// One row of the vault list: the vault, its region, and how many secrets it
// holds once they are counted.
class VaultItemViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Vault rows are made by the vault list.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(QString secretsText READ secretsText NOTIFY secretsTextChanged)
    // Shares secretsText's signal: a binding on both never sees one changed without the other.
    Q_PROPERTY(CountState countState READ countState NOTIFY secretsTextChanged)

public:
    // Where the count of secrets stands: the row tells a count still coming from
    // one that will not come.
    enum CountState { Counting, Counted, CountUnavailable };
    Q_ENUM(CountState)

    explicit VaultItemViewModel(Corvane::Vault::VaultInfo vault, QObject *parent = nullptr);
    ~VaultItemViewModel() override;

    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    const QString &name() const noexcept { return m_vault.name; }
    const QString &regionLabel() const noexcept { return m_regionLabel; }
    const QString &description() const noexcept { return m_description; }
    const QString &secretsText() const noexcept { return m_secretsText; }
    CountState countState() const noexcept { return m_countState; }

    // "1 secret", "3 secrets": the description gains it first, then secretsText.
    void setCount(int count);
    // The vault refused its listing: the region alone, and "Could not be listed".
    void setCountUnavailable();

Q_SIGNALS:
    void descriptionChanged();
    void secretsTextChanged();

private:
    Corvane::Vault::VaultInfo m_vault;
    QString m_regionLabel;
    QString m_description;
    QString m_secretsText;
    CountState m_countState = Counting;
};

} // namespace CorvaneKeyVault::ViewModels
