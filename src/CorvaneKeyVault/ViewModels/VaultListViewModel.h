#pragma once

#include "VaultItemViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/IVaultService.h>

#include <QCoroTask>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// Every key vault the signed-in identity can see, sorted by name, with a filter,
// a count line and each vault's number of secrets. Its selection decides which
// vault the editor shows; its full list feeds the tick lists, the copy targets
// and the assistant (allVaults).
//
// Each load and each clear takes a new generation number; a load applies its
// list, its error and the end of its busy state only while its number is still
// the newest, so a superseded load changes nothing. Loads are never cancelled.
class VaultListViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The vault list is made by the main view model.")
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *vaults READ vaults CONSTANT)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::VaultItemViewModel *selected READ selected WRITE setSelected NOTIFY
                   selectedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand READ refreshCommand CONSTANT)

public:
    explicit VaultListViewModel(std::shared_ptr<Services::KeyVaultServices> services, QObject *parent = nullptr);
    ~VaultListViewModel() override;

    // The vaults on show (rows: VaultItemViewModel), those of the full list that
    // pass the filter, in its order.
    Corvane::Desktop::ViewModels::ObjectListModel *vaults() const noexcept { return m_vaults; }
    // Every vault of the last applied load, by name, whatever the filter.
    std::vector<Corvane::Vault::VaultInfo> allVaults() const;

    const QString &filter() const noexcept { return m_filter; }
    void setFilter(QString value);
    VaultItemViewModel *selected() const noexcept { return m_selected.data(); }
    // Only an item of the full list (or null) can be selected.
    void setSelected(VaultItemViewModel *item);
    bool isLoading() const noexcept { return m_isLoading; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    const QString &summary() const noexcept { return m_summary; }
    // Set only while the filter is re-applied: selection changes made meanwhile
    // are the filter's own, and the main view model ignores them.
    bool isApplyingFilter() const noexcept { return m_isApplyingFilter; }

    Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand() const noexcept { return m_refreshCommand; }

    // Loads the vaults, then counts their secrets. Never fails: an error shows
    // in `error` and leaves the list as it was.
    QCoro::Task<void> loadAsync(std::stop_token cancel = {});
    QCoro::Task<void> refreshAsync();
    // Empties the list on sign-out; a load under way drops its result.
    void clear();

Q_SIGNALS:
    void filterChanged();
    void selectedChanged();
    void isLoadingChanged();
    void errorChanged();
    void summaryChanged();
    // After a load applied its list, and after a clear.
    void loaded();

private:
    QCoro::Task<void> countSecretsAsync(std::shared_ptr<Corvane::Vault::IVaultService> service,
                                        std::vector<Corvane::Vault::VaultInfo> vaults, quint32 load,
                                        std::stop_token cancel);
    void applyFilter();
    void setSelectedItem(QSharedPointer<VaultItemViewModel> item);
    void setIsLoading(bool value);
    void setError(std::optional<QString> value);
    void setSummary(QString value);

    std::shared_ptr<Services::KeyVaultServices> m_services;
    QList<QSharedPointer<VaultItemViewModel>> m_all;
    Corvane::Desktop::ViewModels::ObjectListModel *m_vaults;
    QString m_filter;
    QSharedPointer<VaultItemViewModel> m_selected;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    QString m_summary;
    bool m_isApplyingFilter = false;
    quint32 m_generation = 0;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_refreshCommand;
};

} // namespace CorvaneKeyVault::ViewModels
