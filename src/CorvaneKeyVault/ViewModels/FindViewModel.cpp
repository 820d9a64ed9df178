/*
 * Runs the Find tab. A search takes a snapshot of the listed vaults from the AllVaults callback,
 * asks the vault service to search their secret names, and turns the hits into FindRowViewModel
 * rows, plus a summary and a line naming the vaults that could not be listed. Each row then serves
 * three actions: opening its vault in the editor through the OpenInEditor callback, opening a
 * history window, or copying a value to the clipboard. The async methods hold a QPointer to this
 * model and stop after any await that finds it gone. The services hub is copied into a local
 * shared pointer so it stays usable past that check.
 */
#include "FindViewModel.h"
#include "HistoryViewModel.h"

#include "../Services/IKeyVaultWindows.h"
#include "../Services/KeyVaultServices.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Desktop/Errors/ErrorText.h>
#include <Corvane.Vault/IVaultService.h>

#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Vault::IVaultService;
using Corvane::Vault::VaultInfo;

FindViewModel::FindViewModel(std::shared_ptr<Services::KeyVaultServices> services, AllVaults allVaults,
                             OpenInEditor openInEditor, QObject *parent)
    : ViewModelBase(parent)
    , m_services(std::move(services))
    , m_allVaults(std::move(allVaults))
    , m_openInEditor(std::move(openInEditor))
    , m_results(new ObjectListModel(this))
    , m_searchCommand(new AsyncRelayCommand([this] { return searchAsync(); }, {},
                                            QStringLiteral("Searching the vaults"), this))
{
}

FindViewModel::~FindViewModel() = default;

void FindViewModel::setText(QString value)
{
    assign(m_text, std::move(value), &FindViewModel::textChanged);
}

void FindViewModel::setIsSearching(bool value)
{
    assign(m_isSearching, value, &FindViewModel::isSearchingChanged);
}

void FindViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &FindViewModel::errorChanged);
}

void FindViewModel::setSummary(std::optional<QString> value)
{
    assign(m_summary, std::move(value), &FindViewModel::summaryChanged);
}

void FindViewModel::setProblems(std::optional<QString> value)
{
    assign(m_problems, std::move(value), &FindViewModel::problemsChanged);
}

void FindViewModel::setProblemsDetail(std::optional<QString> value)
{
    assign(m_problemsDetail, std::move(value), &FindViewModel::problemsDetailChanged);
}

void FindViewModel::setStatus(std::optional<QString> value)
{
    assign(m_status, std::move(value), &FindViewModel::statusChanged);
}

QCoro::Task<void> FindViewModel::searchAsync()
{
    // The main view model owns this model; a search still under way when it goes
    // stops at its next step.
    QPointer<FindViewModel> self(this);
    const auto services = m_services;
    // Taken once, before any await. Hits are matched against this same snapshot, so a vault list
    // that changes during the search cannot mix two lists.
    const std::vector<VaultInfo> vaults = m_allVaults();
    setError(std::nullopt);
    // With no vaults the search ends before isSearching is set, so there is nothing to reset, and
    // the earlier results and summary stay.
    if (vaults.empty()) {
        setError(QStringLiteral("There are no vaults to search yet. Sign in, or refresh the vault list."));
        co_return;
    }
    setIsSearching(true);
    try {
        const std::shared_ptr<IVaultService> service = co_await services->getVaultServiceAsync();
        if (!self)
            co_return;
        // Read after the service is ready and trimmed here, so ' db ' and 'db' search alike.
        const QString text = m_text.trimmed();
        const auto found = co_await service->findSecretsAsync(vaults, text, false);
        if (!self)
            co_return;

        QList<QSharedPointer<FindRowViewModel>> rows;
        QSet<QUrl> vaultsHit;
        for (const auto &match : found.matches) {
            // A hit whose vault URI is not in the snapshot has no VaultInfo to give its row. It is
            // skipped and counts as neither a match nor a vault.
            const auto vault = std::find_if(vaults.cbegin(), vaults.cend(),
                                            [&](const VaultInfo &listed) { return listed.vaultUri == match.vaultUri; });
            if (vault == vaults.cend())
                continue;
            rows.append(ObjectListModel::makeRow<FindRowViewModel>(this, match.secretName, *vault));
            // A set, so several hits in one vault count that vault once: hits a/x, a/y and b/z
            // give 3 rows and 2 vaults.
            vaultsHit.insert(vault->vaultUri);
        }
        m_results->reset(rows);
        // Singular or plural is chosen for each count: 1 row in 1 vault gives '1 match in 1
        // vault.', and 3 rows in 2 vaults give '3 matches in 2 vaults.'.
        setSummary(QString::number(rows.size()) + (rows.size() == 1 ? QStringLiteral(" match") : QStringLiteral(" matches"))
                   + QStringLiteral(" in ") + QString::number(vaultsHit.size())
                   + (vaultsHit.size() == 1 ? QStringLiteral(" vault.") : QStringLiteral(" vaults.")));

        if (found.problems.isEmpty()) {
            setProblems(std::nullopt);
            setProblemsDetail(std::nullopt);
        } else {
            QStringList names;
            for (const QString &problem : found.problems) {
                // Each problem is cut at its first ': ', keeping the part before it, so 'kv-a:
                // Forbidden' shows as 'kv-a'. A problem without ': ' is shown whole. The full
                // texts go to problemsDetail, separated by blank lines.
                const qsizetype colon = problem.indexOf(QStringLiteral(": "));
                names.append(colon < 0 ? problem : problem.left(colon));
            }
            setProblems(QStringLiteral("Not searched, because they could not be listed: ")
                        + names.join(QStringLiteral(", ")) + QStringLiteral(". Hover for why."));
            setProblemsDetail(found.problems.join(QStringLiteral("\n\n")));
        }
    } catch (...) {
        // A failure keeps the previous rows, summary and problems, and changes only the error, and
        // only while the model still exists.
        if (self)
            setError(ErrorText::shortText(std::current_exception()));
    }
    // Reached after success and after a caught failure, so the busy flag ends unless the model is
    // gone.
    if (self)
        setIsSearching(false);
}

void FindViewModel::open(const FindRowViewModel *row)
{
    // Does nothing for a null row or when no open-in-editor callback was given.
    if (row && m_openInEditor)
        m_openInEditor(row->vault(), row->secretName());
}

void FindViewModel::showHistory(const FindRowViewModel *row)
{
    if (!row)
        return;
    // A roll back there changes nothing shown here.
    const auto history = HistoryViewModel::create(row->vault(), row->secretName(), m_services, [] {});
    m_services->windows().showHistory(history);
    // The load is spawned, not awaited, so this returns at once. The shared pointer the load takes
    // to its model keeps the history alive while the load runs.
    Corvane::Core::Async::spawn(history->loadAsync(), QStringLiteral("Loading a secret's history"));
}

QCoro::Task<void> FindViewModel::copyValueAsync(const FindRowViewModel *row)
{
    QPointer<FindViewModel> self(this);
    const auto services = m_services;
    const QString secretName = row->secretName();
    const QString vaultName = row->vaultName();
    const QUrl vaultUri = row->vault().vaultUri;
    // Clears an earlier error but not an earlier status, so the last copy message stays until the
    // next success replaces it.
    setError(std::nullopt);
    try {
        const std::shared_ptr<IVaultService> service = co_await services->getVaultServiceAsync();
        if (!self)
            co_return;
        {
            // The value lives only for the hand-over to the clipboard.
            const auto secret = co_await service->getSecretValueAsync(vaultUri, secretName);
            if (!self)
                co_return;
            // The hub's clipboard() gives a callable that receives the value's text.
            services->clipboard()(secret.value);
        }
        setStatus(QStringLiteral("Copied ") + secretName + QStringLiteral(" from ") + vaultName
                  + QStringLiteral(". Clear the clipboard when you are done."));
    } catch (...) {
        // Prefixed with the secret's name, e.g. 'Could not copy db-pass: ' followed by the short
        // error text.
        if (self)
            setError(QStringLiteral("Could not copy ") + secretName + QStringLiteral(": ")
                     + ErrorText::shortText(std::current_exception()));
    }
}

} // namespace CorvaneKeyVault::ViewModels
