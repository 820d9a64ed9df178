/*
 * Builds the copy dialog's model and runs its two tasks. loadAsync asks the vault service for the
 * secret's state in the source and in every target, and shows each as a letter. copyAsync asks the
 * user to confirm, has the service copy the value to the ticked targets, records each target's
 * outcome and a summary, then reloads the letters. Both tasks keep the model alive through the
 * shared pointer from create(), and both drive isBusy, which gates the copy command. Each load
 * takes a generation number, so a late answer from an older load is dropped.
 */
#include "CopyToVaultsViewModel.h"

#include "../Services/KeyVaultServices.h"
#include "../Services/Labels.h"

#include <Corvane.Desktop/Dialogs/IDialogService.h>
#include <Corvane.Desktop/Errors/ErrorText.h>

#include <QStringList>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Vault::SecretWriteOutcome;
using Corvane::Vault::VaultInfo;
using Corvane::Vault::VaultReference;
using Services::KeyVaultServices;
using Services::Labels;

QSharedPointer<CopyToVaultsViewModel> CopyToVaultsViewModel::create(VaultInfo source, QString secretName,
                                                                    const std::vector<VaultInfo> &allVaults,
                                                                    std::shared_ptr<KeyVaultServices> services)
{
    // The deleter is deleteLater, so a task that drops the last reference does not delete the
    // QObject in the middle of that call.
    return QSharedPointer<CopyToVaultsViewModel>(
        new CopyToVaultsViewModel(std::move(source), std::move(secretName), allVaults, std::move(services)),
        &QObject::deleteLater);
}

CopyToVaultsViewModel::CopyToVaultsViewModel(VaultInfo source, QString secretName,
                                             const std::vector<VaultInfo> &allVaults,
                                             std::shared_ptr<KeyVaultServices> services)
    : m_source(std::move(source))
    , m_secretName(std::move(secretName))
    , m_services(std::move(services))
    , m_targets(new ObjectListModel(this))
    , m_copyCommand(new AsyncRelayCommand([this] { return copyAsync(); }, [this] { return canCopy(); },
                                          QStringLiteral("Copying a secret to other vaults"), this))
{
    // Targets are filtered by vaultUri, so the source is left out even when it appears in
    // allVaults; e.g. vaults A, B, C with source B give targets A, C in that order.
    QList<QSharedPointer<CopyTargetViewModel>> targets;
    for (const auto &vault : allVaults)
        if (vault.vaultUri != m_source.vaultUri)
            targets.append(ObjectListModel::makeRow<CopyTargetViewModel>(vault));
    m_targets->reset(targets);
}

CopyToVaultsViewModel::~CopyToVaultsViewModel() = default;

QString CopyToVaultsViewModel::title() const
{
    return QStringLiteral("Copy ") + m_secretName + QStringLiteral(" from ") + m_source.name;
}

void CopyToVaultsViewModel::setSourceState(QString value)
{
    assign(m_sourceState, std::move(value), &CopyToVaultsViewModel::sourceStateChanged);
}

void CopyToVaultsViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &CopyToVaultsViewModel::errorChanged);
}

void CopyToVaultsViewModel::setStatus(std::optional<QString> value)
{
    assign(m_status, std::move(value), &CopyToVaultsViewModel::statusChanged);
}

void CopyToVaultsViewModel::setIsBusy(bool value)
{
    // This action is passed to assign so that the copy command re-reads canCopy, which is false
    // while busy.
    assign(m_isBusy, value, &CopyToVaultsViewModel::isBusyChanged,
           [this] { m_copyCommand->notifyCanExecuteChanged(); });
}

QCoro::Task<void> CopyToVaultsViewModel::loadAsync(std::stop_token cancel)
{
    const QSharedPointer<CopyToVaultsViewModel> self = sharedFromThis();
    const auto services = m_services;
    // Each load takes a new number. A later load, including the reload after a copy, bumps it, and
    // this load then applies no letters, error or busy end.
    const quint32 load = ++m_generation;
    setIsBusy(true);
    try {
        const auto service = co_await services->getVaultServiceAsync(cancel);
        // The source first: its value is the first one seen, so it reads "A".
        const auto targets = m_targets->rowsAs<CopyTargetViewModel>();
        QList<VaultReference> vaults{KeyVaultServices::toReference(m_source)};
        for (const auto &target : targets)
            vaults.append(KeyVaultServices::toReference(target->vault()));
        // The count is remembered before the list is moved into the call, so the report can be
        // checked for one cell per vault asked.
        const qsizetype asked = vaults.size();
        const auto report = co_await service->getSecretStateAsync(std::move(vaults), m_secretName, cancel);
        // Letters are applied only while this is still the newest load and the first row has
        // exactly one cell per vault. Cell 0 is the source and cell i+1 is target i. Otherwise the
        // letters stay as they were.
        if (load == m_generation && !report.rows().isEmpty() && report.rows().first().cells.size() == asked) {
            const auto &cells = report.rows().first().cells;
            setSourceState(Labels::cell(cells.at(0)));
            for (qsizetype i = 0; i < targets.size(); ++i)
                targets.at(i)->setState(Labels::cell(cells.at(i + 1)));
        }
    } catch (...) {
        if (load == m_generation)
            setError(ErrorText::shortText(std::current_exception()));
    }
    // Only the newest load clears busy, so an older load that ends late does not end a newer one's
    // busy state.
    if (load == m_generation)
        setIsBusy(false);
}

QCoro::Task<void> CopyToVaultsViewModel::copyAsync()
{
    // Held for the whole run: a confirmed copy ends even after the dialog closed.
    const QSharedPointer<CopyToVaultsViewModel> self = sharedFromThis();
    const auto services = m_services;
    QList<QSharedPointer<CopyTargetViewModel>> ticked;
    for (const auto &target : m_targets->rowsAs<CopyTargetViewModel>())
        if (target->isChecked())
            ticked.append(target);
    // A new press clears the last error first, so an old message does not stay beside the new
    // attempt.
    setError(std::nullopt);
    if (ticked.isEmpty()) {
        setError(QStringLiteral("Tick at least one vault to copy to."));
        co_return;
    }
    QStringList names;
    for (const auto &target : ticked)
        names.append(target->name());
    const QString question = QStringLiteral("Copy ") + m_secretName + QStringLiteral(" from ") + m_source.name
                             + QStringLiteral(" to ") + names.join(QStringLiteral(", ")) + QStringLiteral("?");
    const QString detail = QStringLiteral(
        "The value is copied inside Corvane and never shown. Vaults that already hold the same value are skipped. "
        "Each write is a new version, so the old value stays in the history.");
    try {
        // A no ends the task here: busy, results and letters are left untouched, and no reload
        // runs.
        if (!co_await services->dialogs().confirmAsync(question, detail))
            co_return;
    } catch (...) {
        setError(QStringLiteral("Not copied: ") + ErrorText::shortText(std::current_exception()));
        co_return;
    }

    // Busy is set only after the yes, so a declined question never changes isBusy.
    setIsBusy(true);
    try {
        const auto service = co_await services->getVaultServiceAsync();
        QList<VaultReference> targets;
        for (const auto &target : ticked)
            targets.append(KeyVaultServices::toReference(target->vault()));
        const auto results =
            co_await service->copySecretAsync(KeyVaultServices::toReference(m_source), std::move(targets), m_secretName);
        int written = 0;
        int failed = 0;
        for (const auto &result : results) {
            if (result.outcome == SecretWriteOutcome::Written)
                ++written;
            else if (result.outcome == SecretWriteOutcome::Failed)
                ++failed;
            // Results are matched to ticked rows by vaultUri. A result for a vault that was not
            // ticked still counts in the totals but sets no row's result.
            const auto target = std::find_if(ticked.cbegin(), ticked.cend(), [&](const auto &candidate) {
                return candidate->vault().vaultUri == result.vault.vaultUri;
            });
            if (target == ticked.cend())
                continue;
            switch (result.outcome) {
            case SecretWriteOutcome::Written:
                (*target)->setResult(QStringLiteral("copied"));
                break;
            case SecretWriteOutcome::AlreadySame:
                (*target)->setResult(QStringLiteral("already the same"));
                break;
            case SecretWriteOutcome::Failed:
                (*target)->setResult(QStringLiteral("failed: ") + result.error.value_or(QString()));
                break;
            }
        }
        // Anything neither written nor failed is counted as already the same; e.g. 3 results with
        // 1 written and 1 failed give 1 the same.
        const int same = int(results.size()) - written - failed;
        // Only the written count picks singular or plural, giving for example "Copied X to 1
        // vault, 2 already the same, 0 failed."
        setStatus(QStringLiteral("Copied ") + m_secretName + QStringLiteral(" to ") + QString::number(written)
                  + (written == 1 ? QStringLiteral(" vault, ") : QStringLiteral(" vaults, ")) + QString::number(same)
                  + QStringLiteral(" already the same, ") + QString::number(failed) + QStringLiteral(" failed."));
    } catch (...) {
        setError(QStringLiteral("Not copied: ") + ErrorText::shortText(std::current_exception()));
    }
    // Busy is cleared before the reload, which sets it again under a new generation; the status
    // line stays.
    setIsBusy(false);
    // Every letter as the vaults hold them now, whatever the copy did.
    co_await loadAsync();
}

} // namespace CorvaneKeyVault::ViewModels
