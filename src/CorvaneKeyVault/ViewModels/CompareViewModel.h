#pragma once

#include "CompareRowViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The "Compare" tab: the ticked vaults compared by secret name or by value
// letters (the same letter in a row means the same value; values themselves
// never reach this model), one row per name, filtered, limited to drift, and
// ticked rows copied from one source column to every other compared vault.
//
// No load generation: one comparison or sync at a time. Every comparison builds
// its rows aside and swaps them in when it ends, and neither command runs while
// another comparison or a sync is under way, so rows are never filled twice and
// the busy state ends with the work that set it.
class CompareViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The compare tab's model is made by the main view model.")
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *choices READ choices CONSTANT)
    Q_PROPERTY(bool compareValues READ compareValues WRITE setCompareValues NOTIFY compareValuesChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyTextChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(int tickedCount READ tickedCount NOTIFY tickedCountChanged)
    Q_PROPERTY(bool hasTicked READ hasTicked NOTIFY tickedCountChanged)
    Q_PROPERTY(int sourceIndex READ sourceIndex WRITE setSourceIndex NOTIFY sourceIndexChanged)
    Q_PROPERTY(QString sourceNote READ sourceNote NOTIFY sourceNoteChanged)
    Q_PROPERTY(bool hasSourceNote READ hasSourceNote NOTIFY sourceNoteChanged)
    Q_PROPERTY(QStringList columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *rows READ rows CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *compareCommand READ compareCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *clearTicksCommand READ clearTicksCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *syncCommand READ syncCommand CONSTANT)

public:
    // Every listed vault, in the vault list's order.
    using AllVaults = std::function<std::vector<Corvane::Vault::VaultInfo>()>;

    CompareViewModel(std::shared_ptr<Services::KeyVaultServices> services, AllVaults allVaults,
                     QObject *parent = nullptr);
    ~CompareViewModel() override;

    // The vault tick list (rows: VaultChoiceViewModel).
    Corvane::Desktop::ViewModels::ObjectListModel *choices() const noexcept { return m_choices; }
    bool compareValues() const noexcept { return m_compareValues; }
    // A switch after a comparison compares again at once, unless work is under way.
    void setCompareValues(bool value);
    bool showAll() const noexcept { return m_showAll; }
    void setShowAll(bool value);
    const QString &filter() const noexcept { return m_filter; }
    void setFilter(QString value);
    bool isBusy() const noexcept { return m_isBusy; }
    const QString &busyText() const noexcept { return m_busyText; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString summary() const { return textOf(m_summary); }
    bool hasSummary() const noexcept { return m_summary.has_value(); }
    const std::optional<QString> &summaryValue() const noexcept { return m_summary; }
    QString status() const { return textOf(m_status); }
    bool hasStatus() const noexcept { return m_status.has_value(); }
    const std::optional<QString> &statusValue() const noexcept { return m_status; }
    // Ticked rows among all rows of the last comparison, the filtered-out ones too.
    int tickedCount() const noexcept { return m_tickedCount; }
    bool hasTicked() const noexcept { return m_tickedCount > 0; }
    // The column copied from; -1 for none.
    int sourceIndex() const noexcept { return m_sourceIndex; }
    void setSourceIndex(int value);
    QString sourceNote() const { return textOf(m_sourceNote); }
    bool hasSourceNote() const noexcept { return m_sourceNote.has_value(); }
    const std::optional<QString> &sourceNoteValue() const noexcept { return m_sourceNote; }
    // The compared vaults' names, in column order.
    const QStringList &columns() const noexcept { return m_columns; }
    // The rows on show (rows: CompareRowViewModel).
    Corvane::Desktop::ViewModels::ObjectListModel *rows() const noexcept { return m_rows; }

    Corvane::Desktop::ViewModels::AsyncRelayCommand *compareCommand() const noexcept { return m_compareCommand; }
    Corvane::Desktop::ViewModels::RelayCommand *clearTicksCommand() const noexcept { return m_clearTicksCommand; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *syncCommand() const noexcept { return m_syncCommand; }

    // Rebuilds the tick list from the listed vaults, keeping the ticks of those
    // still listed.
    void syncChoices();
    // Compares the ticked vaults. Never fails; does nothing while other work is
    // under way.
    QCoro::Task<void> compareAsync();
    // Copies the ticked rows from the source column to the other compared vaults
    // after asking, then compares again. Never fails.
    QCoro::Task<void> syncAsync();
    void clearTicks();
    // A row's tick changed: recount, re-pick the source column, renew the note.
    void tickChanged();

Q_SIGNALS:
    void compareValuesChanged();
    void showAllChanged();
    void filterChanged();
    void isBusyChanged();
    void busyTextChanged();
    void errorChanged();
    void summaryChanged();
    void statusChanged();
    void tickedCountChanged();
    void sourceIndexChanged();
    void sourceNoteChanged();
    void columnsChanged();

private:
    void onCompareValuesChanged(bool value);
    void applyFilter();
    void updateSourceNote();
    bool isColumn(int index) const;
    QList<QSharedPointer<CompareRowViewModel>> tickedRows() const;
    void setIsBusy(bool value);
    void setBusyText(QString value);
    void setError(std::optional<QString> value);
    void setSummary(std::optional<QString> value);
    void setStatus(std::optional<QString> value);
    void setTickedCount(int value);
    void setSourceNote(std::optional<QString> value);

    std::shared_ptr<Services::KeyVaultServices> m_services;
    AllVaults m_allVaults;
    Corvane::Desktop::ViewModels::ObjectListModel *m_choices;
    Corvane::Desktop::ViewModels::ObjectListModel *m_rows;
    // Every row of the last comparison, in report order, before the filter.
    QList<QSharedPointer<CompareRowViewModel>> m_kept;
    // The vaults of the last successful comparison, in column order.
    std::vector<Corvane::Vault::VaultInfo> m_compared;
    bool m_compareValues = false;
    bool m_showAll = false;
    QString m_filter;
    bool m_isBusy = false;
    QString m_busyText;
    std::optional<QString> m_error;
    std::optional<QString> m_summary;
    std::optional<QString> m_status;
    int m_tickedCount = 0;
    int m_sourceIndex = -1;
    std::optional<QString> m_sourceNote;
    QStringList m_columns;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_compareCommand;
    Corvane::Desktop::ViewModels::RelayCommand *m_clearTicksCommand;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_syncCommand;
};

} // namespace CorvaneKeyVault::ViewModels
