#pragma once

#include "SecretRowViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/SecretValue.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The vault open on the "Vaults" tab: its secrets by name, a filter, and every
// action on one secret (reveal, copy, edit, replace, save, delete and undo,
// history, copy to other vaults), plus the vault's recent changes and deleted
// secrets.
//
// Values are never listed: a row reads its value when asked, and forgets it when
// hidden, when it leaves the filter while "Show values" is on, when "Show values"
// goes off, on every applied reload, on hideAllValues (also run by the hub's
// valuesHidden) and when the editor goes. Each load takes a new generation; only
// the newest applies its rows, its error and the end of its busy state. Reads of
// values keep no generation: a row that is no longer Reading drops what arrives.
//
// Owned through QSharedPointer (create); every operation holds a strong
// reference for its whole run, so a confirmed write finishes even after the
// main view model has moved on to another vault.
class VaultEditorViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                             public QEnableSharedFromThis<VaultEditorViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The vault editor is made by the main view model.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString placement READ placement CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *secrets READ secrets CONSTANT)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool needsAttentionOnly READ needsAttentionOnly WRITE setNeedsAttentionOnly NOTIFY
                   needsAttentionOnlyChanged)
    Q_PROPERTY(bool showValues READ showValues WRITE setShowValues NOTIFY showValuesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(bool canClearClipboard READ canClearClipboard NOTIFY canClearClipboardChanged)
    Q_PROPERTY(bool canUndoDelete READ canUndoDelete NOTIFY canUndoDeleteChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY footerChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *clearClipboardCommand READ clearClipboardCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *undoDeleteCommand READ undoDeleteCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *showChangesCommand READ showChangesCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *showDeletedCommand READ showDeletedCommand CONSTANT)

public:
    // Every listed vault at the moment of the call (the copy dialog's targets).
    using AllVaults = std::function<std::vector<Corvane::Vault::VaultInfo>()>;
    using Row = QSharedPointer<SecretRowViewModel>;

    // Loads nothing: the caller starts loadAsync.
    static QSharedPointer<VaultEditorViewModel> create(Corvane::Vault::VaultInfo vault,
                                                       std::shared_ptr<Services::KeyVaultServices> services,
                                                       AllVaults allVaults);
    ~VaultEditorViewModel() override;

    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    const QString &title() const noexcept { return m_vault.name; }
    QString placement() const;
    const QString &subtitle() const noexcept { return m_subtitle; }
    // Rows on show: SecretRowViewModel, in the order of the loaded rows.
    Corvane::Desktop::ViewModels::ObjectListModel *secrets() const noexcept { return m_secrets; }
    // Every row of the last applied load, by name, whatever the filter.
    const QList<Row> &allRows() const noexcept { return m_all; }

    const QString &filter() const noexcept { return m_filter; }
    void setFilter(QString value);
    bool needsAttentionOnly() const noexcept { return m_needsAttentionOnly; }
    void setNeedsAttentionOnly(bool value);
    bool showValues() const noexcept { return m_showValues; }
    void setShowValues(bool value);
    bool isLoading() const noexcept { return m_isLoading; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString status() const { return textOf(m_status); }
    bool hasStatus() const noexcept { return m_status.has_value(); }
    const std::optional<QString> &statusValue() const noexcept { return m_status; }
    bool canClearClipboard() const noexcept { return m_canClearClipboard; }
    bool canUndoDelete() const noexcept { return m_canUndoDelete; }
    const QString &footer() const noexcept { return m_footer; }

    // Made on first read and kept.
    Corvane::Desktop::ViewModels::RelayCommand *clearClipboardCommand();
    Corvane::Desktop::ViewModels::AsyncRelayCommand *undoDeleteCommand();
    Corvane::Desktop::ViewModels::RelayCommand *showChangesCommand();
    Corvane::Desktop::ViewModels::RelayCommand *showDeletedCommand();

    // None of these fails: each shows its failure in `error`, `status` or the
    // row's own `error`.
    QCoro::Task<void> loadAsync(std::stop_token cancel = {});
    // "Show values" off, and every row forgets, editors and saves included.
    void hideAllValues();
    QCoro::Task<void> toggleValueAsync(Row row);
    QCoro::Task<void> copyValueAsync(Row row);
    void copyName(Row row);
    void clearClipboard();
    QCoro::Task<void> editAsync(Row row);
    void replace(Row row);
    QCoro::Task<void> saveAsync(Row row);
    QCoro::Task<void> deleteAsync(Row row);
    QCoro::Task<void> undoDeleteAsync();
    void showHistory(Row row);
    QCoro::Task<void> copyToVaultsAsync(Row row);
    void showChanges();
    void showDeleted();

Q_SIGNALS:
    void subtitleChanged();
    void filterChanged();
    void needsAttentionOnlyChanged();
    void showValuesChanged();
    void isLoadingChanged();
    void errorChanged();
    void statusChanged();
    void canClearClipboardChanged();
    void canUndoDeleteChanged();
    void footerChanged();
    // The row's inline editor has just opened (the view moves the focus into it).
    void editorOpened(CorvaneKeyVault::ViewModels::SecretRowViewModel *row);

private:
    VaultEditorViewModel(Corvane::Vault::VaultInfo vault, std::shared_ptr<Services::KeyVaultServices> services,
                         AllVaults allVaults);

    QCoro::Task<void> readValuesAsync(QList<QPointer<SecretRowViewModel>> rows, bool forEdit);
    void showValue(SecretRowViewModel &row, const Corvane::Vault::SecretValue *value);
    void applyFilter();
    QList<QPointer<SecretRowViewModel>> visibleHiddenRows() const;
    void forgetShownValues(const QList<Row> &rows);
    void onShowValuesChanged();
    void startReading(QList<QPointer<SecretRowViewModel>> rows);
    // Starts this editor's reload without awaiting it (after a roll back or a
    // recovery in a side window).
    std::function<void()> reloadCallback();

    void setSubtitle(QString value);
    void setIsLoading(bool value);
    void setError(std::optional<QString> value);
    void setStatus(std::optional<QString> value);
    void setCanClearClipboard(bool value);
    void setCanUndoDelete(bool value);
    void setFooter(QString value);

    Corvane::Vault::VaultInfo m_vault;
    std::shared_ptr<Services::KeyVaultServices> m_services;
    AllVaults m_allVaults;
    QString m_regionLabel;
    QList<Row> m_all;
    Corvane::Desktop::ViewModels::ObjectListModel *m_secrets;
    quint32 m_generation = 0;
    std::optional<QString> m_lastDeleted;

    QString m_subtitle;
    QString m_filter;
    bool m_needsAttentionOnly = false;
    bool m_showValues = false;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    bool m_canClearClipboard = false;
    bool m_canUndoDelete = false;
    QString m_footer;

    Corvane::Desktop::ViewModels::RelayCommand *m_clearClipboardCommand = nullptr;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_undoDeleteCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_showChangesCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_showDeletedCommand = nullptr;
};

} // namespace CorvaneKeyVault::ViewModels
