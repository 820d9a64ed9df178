#pragma once

#include "VersionRowViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QEnableSharedFromThis>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The history window of one secret in one vault: its versions, newest first,
// each with a letter that it shares with the versions holding the same value,
// optionally who made each one, the value of any one version on request, and
// the roll back to an older version (its value written again as a new version,
// so nothing leaves the history).
//
// Shared between its window and its own running tasks (create() makes it): a
// roll back the user confirmed ends, reloads and runs the opener's callback
// even when the window has closed meanwhile. Loads take a generation number;
// only the newest applies its rows, note, error and busy end. Revealed values
// are forgotten on every applied load, when the hub hides values, and on close.
class HistoryViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                         public QEnableSharedFromThis<HistoryViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("History windows are opened by the screens that show secrets.")
    Q_PROPERTY(Corvane::Vault::VaultInfo vault READ vault CONSTANT)
    Q_PROPERTY(QString vaultName READ vaultName CONSTANT)
    Q_PROPERTY(QString secretName READ secretName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *versions READ versions CONSTANT)
    Q_PROPERTY(bool showWho READ showWho WRITE setShowWho NOTIFY showWhoChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY noteChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand READ refreshCommand CONSTANT)

public:
    // Run, not awaited, after each roll back that left the secret holding the
    // chosen value (the editor's reload; the other openers' does nothing).
    using Callback = std::function<void()>;

    // Throws ArgumentException without a callback. Subscribes to the hub's
    // valuesHidden; loads nothing.
    static QSharedPointer<HistoryViewModel> create(Corvane::Vault::VaultInfo vault, QString secretName,
                                                   std::shared_ptr<Services::KeyVaultServices> services,
                                                   Callback onChanged);
    ~HistoryViewModel() override;

    const Corvane::Vault::VaultInfo &vault() const noexcept { return m_vault; }
    const QString &vaultName() const noexcept { return m_vault.name; }
    const QString &secretName() const noexcept { return m_secretName; }
    QString title() const { return QStringLiteral("History: ") + m_secretName; }
    // Rows: VersionRowViewModel, newest first.
    Corvane::Desktop::ViewModels::ObjectListModel *versions() const noexcept { return m_versions; }

    bool showWho() const noexcept { return m_showWho; }
    // A change loads again at once, asking the audit logs or not.
    void setShowWho(bool value);
    bool isLoading() const noexcept { return m_isLoading; }
    QString note() const { return textOf(m_note); }
    bool hasNote() const noexcept { return m_note.has_value(); }
    const std::optional<QString> &noteValue() const noexcept { return m_note; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString status() const { return textOf(m_status); }
    bool hasStatus() const noexcept { return m_status.has_value(); }
    const std::optional<QString> &statusValue() const noexcept { return m_status; }

    Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand() const noexcept { return m_refreshCommand; }

    // None of these fail: errors show in `error`.
    QCoro::Task<void> loadAsync(std::stop_token cancel = {});
    QCoro::Task<void> refreshAsync();
    // Shows the row's value (read anew), or hides it when shown or unavailable.
    QCoro::Task<void> toggleValueAsync(QPointer<VersionRowViewModel> row);
    // Asks first; a yes writes the row's value as a new version, reloads and
    // runs the callback.
    QCoro::Task<void> rollBackAsync(QPointer<VersionRowViewModel> row);

    // The window has closed: stop listening to the hub and forget every value.
    // Work under way goes on.
    Q_INVOKABLE void close();
    // Hides every row and drops its value, and the primary selection this
    // application owns when a value was held.
    void forgetValues();

Q_SIGNALS:
    void showWhoChanged();
    void isLoadingChanged();
    void noteChanged();
    void errorChanged();
    void statusChanged();

private:
    HistoryViewModel(Corvane::Vault::VaultInfo vault, QString secretName,
                     std::shared_ptr<Services::KeyVaultServices> services, Callback onChanged);

    void onValuesHidden();
    void runOnChanged();
    void setIsLoading(bool value);
    void setNote(std::optional<QString> value);
    void setError(std::optional<QString> value);
    void setStatus(std::optional<QString> value);

    Corvane::Vault::VaultInfo m_vault;
    QString m_secretName;
    std::shared_ptr<Services::KeyVaultServices> m_services;
    Callback m_onChanged;
    Corvane::Desktop::ViewModels::ObjectListModel *m_versions;
    bool m_showWho = false;
    bool m_isLoading = false;
    std::optional<QString> m_note;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    quint32 m_generation = 0;
    QMetaObject::Connection m_valuesHidden;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_refreshCommand;
};

} // namespace CorvaneKeyVault::ViewModels
