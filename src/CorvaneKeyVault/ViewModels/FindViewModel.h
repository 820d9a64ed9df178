#pragma once

#include "FindRowViewModel.h"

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

// The "Find" tab: secret names searched in every listed vault in one call, each
// hit with its vault and region. From a hit the user opens the vault in the
// editor, copies the value to the clipboard without seeing it, or opens the
// secret's history. Values are read only for a copy and never kept.
//
// No load generation: a search's result is always applied, and the search
// command refuses a second search while one is under way.
class FindViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The find tab's model is made by the main view model.")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString problems READ problems NOTIFY problemsChanged)
    Q_PROPERTY(bool hasProblems READ hasProblems NOTIFY problemsChanged)
    Q_PROPERTY(QString problemsDetail READ problemsDetail NOTIFY problemsDetailChanged)
    Q_PROPERTY(bool hasProblemsDetail READ hasProblemsDetail NOTIFY problemsDetailChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *results READ results CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *searchCommand READ searchCommand CONSTANT)

public:
    // Every listed vault, in the vault list's order.
    using AllVaults = std::function<std::vector<Corvane::Vault::VaultInfo>()>;
    // Shows the vault in the editor filtered to the text (the main view model's
    // open-in-editor).
    using OpenInEditor = std::function<void(const Corvane::Vault::VaultInfo &vault, const QString &filter)>;

    FindViewModel(std::shared_ptr<Services::KeyVaultServices> services, AllVaults allVaults,
                  OpenInEditor openInEditor, QObject *parent = nullptr);
    ~FindViewModel() override;

    const QString &text() const noexcept { return m_text; }
    void setText(QString value);
    bool isSearching() const noexcept { return m_isSearching; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    QString summary() const { return textOf(m_summary); }
    bool hasSummary() const noexcept { return m_summary.has_value(); }
    const std::optional<QString> &summaryValue() const noexcept { return m_summary; }
    QString problems() const { return textOf(m_problems); }
    bool hasProblems() const noexcept { return m_problems.has_value(); }
    const std::optional<QString> &problemsValue() const noexcept { return m_problems; }
    QString problemsDetail() const { return textOf(m_problemsDetail); }
    bool hasProblemsDetail() const noexcept { return m_problemsDetail.has_value(); }
    const std::optional<QString> &problemsDetailValue() const noexcept { return m_problemsDetail; }
    QString status() const { return textOf(m_status); }
    bool hasStatus() const noexcept { return m_status.has_value(); }
    const std::optional<QString> &statusValue() const noexcept { return m_status; }
    // The hits of the last successful search (rows: FindRowViewModel).
    Corvane::Desktop::ViewModels::ObjectListModel *results() const noexcept { return m_results; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *searchCommand() const noexcept { return m_searchCommand; }

    // Searches the names of every listed vault for the trimmed text (blank: every
    // secret). Never fails.
    QCoro::Task<void> searchAsync();
    // Shows the row's vault in the editor, filtered to the row's secret.
    void open(const FindRowViewModel *row);
    // Opens the secret's history in a window of its own (a new one on every call).
    void showHistory(const FindRowViewModel *row);
    // Puts the row's current value on the clipboard. Never fails. The row's name
    // and vault are taken at the start: a new search may drop the row meanwhile.
    QCoro::Task<void> copyValueAsync(const FindRowViewModel *row);

Q_SIGNALS:
    void textChanged();
    void isSearchingChanged();
    void errorChanged();
    void summaryChanged();
    void problemsChanged();
    void problemsDetailChanged();
    void statusChanged();

private:
    void setIsSearching(bool value);
    void setError(std::optional<QString> value);
    void setSummary(std::optional<QString> value);
    void setProblems(std::optional<QString> value);
    void setProblemsDetail(std::optional<QString> value);
    void setStatus(std::optional<QString> value);

    std::shared_ptr<Services::KeyVaultServices> m_services;
    AllVaults m_allVaults;
    OpenInEditor m_openInEditor;
    QString m_text;
    bool m_isSearching = false;
    std::optional<QString> m_error;
    std::optional<QString> m_summary;
    std::optional<QString> m_problems;
    std::optional<QString> m_problemsDetail;
    std::optional<QString> m_status;
    Corvane::Desktop::ViewModels::ObjectListModel *m_results;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_searchCommand;
};

} // namespace CorvaneKeyVault::ViewModels
