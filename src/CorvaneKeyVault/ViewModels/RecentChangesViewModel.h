#pragma once

#include "ChangeRowViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QEnableSharedFromThis>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The recent-changes window of one vault: every successful change to its
// secrets over the chosen period, newest first, as its audit logs record them,
// with a filter on secret names and callers, and a way into each secret's
// history. No value passes through here.
//
// Shared between its window and its own loads (create() makes it). Loads take
// a generation number; only the newest applies its rows, note, error and busy
// end, so a slow load of an earlier period never shows over a later one.
class RecentChangesViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                               public QEnableSharedFromThis<RecentChangesViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Recent-changes windows are opened by the vault editor.")
    Q_PROPERTY(Corvane::Vault::VaultInfo vault READ vault CONSTANT)
    Q_PROPERTY(QString vaultName READ vaultName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList dayNames READ dayNames CONSTANT)
    Q_PROPERTY(int daysIndex READ daysIndex WRITE setDaysIndex NOTIFY daysIndexChanged)
    Q_PROPERTY(int days READ days NOTIFY daysIndexChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *changes READ changes CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY noteChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand READ refreshCommand CONSTANT)

public:
    // Starts on "Last 7 days" with no rows; loads nothing.
    static QSharedPointer<RecentChangesViewModel> create(Corvane::Vault::VaultInfo vault,
                                                         std::shared_ptr<Services::KeyVaultServices> services);
    ~RecentChangesViewModel() override;

    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    const QString &vaultName() const noexcept { return m_vault.name; }
    QString title() const { return QStringLiteral("Recent changes: ") + m_vault.name; }
    // "Last day", "Last 7 days", "Last 30 days", "Last 90 days".
    const QStringList &dayNames() const noexcept { return m_dayNames; }

    int daysIndex() const noexcept { return m_daysIndex; }
    // A change loads the new period at once, also while a load is under way.
    void setDaysIndex(int value);
    // The chosen period in days; 7 for an index outside the choices.
    int days() const noexcept;
    const QString &filter() const noexcept { return m_filter; }
    // Matches secret names and callers, ignoring case; applies at once.
    void setFilter(QString value);
    // Rows: ChangeRowViewModel, those of the last load that pass the filter, newest first.
    Corvane::Desktop::ViewModels::ObjectListModel *changes() const noexcept { return m_changes; }
    bool isLoading() const noexcept { return m_isLoading; }
    QString note() const { return textOf(m_note); }
    bool hasNote() const noexcept { return m_note.has_value(); }
    const std::optional<QString> &noteValue() const noexcept { return m_note; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString summary() const { return textOf(m_summary); }
    bool hasSummary() const noexcept { return m_summary.has_value(); }
    const std::optional<QString> &summaryValue() const noexcept { return m_summary; }

    Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand() const noexcept { return m_refreshCommand; }

    // Never fail: errors show in `error`.
    QCoro::Task<void> loadAsync(std::stop_token cancel = {});
    QCoro::Task<void> refreshAsync();
    // Opens the history window of the row's secret and starts its load. A roll
    // back made there does not reload these changes.
    void showHistory(ChangeRowViewModel *row);

Q_SIGNALS:
    void daysIndexChanged();
    void filterChanged();
    void isLoadingChanged();
    void noteChanged();
    void errorChanged();
    void summaryChanged();

private:
    RecentChangesViewModel(Corvane::Vault::VaultInfo vault, std::shared_ptr<Services::KeyVaultServices> services);

    void applyFilter();
    void setIsLoading(bool value);
    void setNote(std::optional<QString> value);
    void setError(std::optional<QString> value);
    void setSummary(std::optional<QString> value);

    Corvane::Vault::VaultInfo m_vault;
    std::shared_ptr<Services::KeyVaultServices> m_services;
    QStringList m_dayNames;
    int m_daysIndex = 1;
    QString m_filter;
    QList<QSharedPointer<ChangeRowViewModel>> m_all;
    Corvane::Desktop::ViewModels::ObjectListModel *m_changes;
    bool m_isLoading = false;
    std::optional<QString> m_note;
    std::optional<QString> m_error;
    std::optional<QString> m_summary;
    quint32 m_generation = 0;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_refreshCommand;
};

} // namespace CorvaneKeyVault::ViewModels
