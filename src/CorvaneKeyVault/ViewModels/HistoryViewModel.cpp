/*
 * Backs one secret's history window: it loads the versions into row view models, reveals a single
 * version's value on request, and rolls back to an older version after the user confirms. Each
 * async method first takes a shared pointer to itself, which keeps the model alive for as long as
 * the task runs, while rows hold only a weak reference back. Loads share m_generation: each load
 * raises it, and only the newest load applies its results. Revealed values are dropped through
 * forgetValues, which only touches rows still in the model.
 */
#include "HistoryViewModel.h"

#include "../Services/KeyVaultServices.h"
#include "../Services/PrimarySelection.h"

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Dialogs/IDialogService.h>
#include <Corvane.Desktop/Errors/ErrorText.h>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Vault::SecretVersionValue;
using Corvane::Vault::SecretWriteOutcome;
using Corvane::Vault::SecretWriteResult;
using Corvane::Vault::ValueState;
using Corvane::Vault::VaultReference;
using Corvane::Vault::History::SecretHistory;
using Services::KeyVaultServices;

// The only way to build one, since the constructor is private. sharedFromThis in the async methods
// needs the object owned by a QSharedPointer from the start.
QSharedPointer<HistoryViewModel> HistoryViewModel::create(Corvane::Vault::VaultInfo vault, QString secretName,
                                                          std::shared_ptr<KeyVaultServices> services,
                                                          Callback onChanged)
{
    // Both checks run before anything is allocated, so a bad call leaves nothing half made.
    if (!services)
        throw Corvane::Core::ArgumentException(QStringLiteral("A history needs the service hub."),
                                               QStringLiteral("services"));
    if (!onChanged)
        throw Corvane::Core::ArgumentException(QStringLiteral("A history needs a callback for after a roll back."),
                                               QStringLiteral("onChanged"));
    // deleteLater is the deleter. When the last reference drops, for example as a task's local
    // self ends, deletion is posted to the event loop instead of being done inside that call.
    return QSharedPointer<HistoryViewModel>(
        new HistoryViewModel(std::move(vault), std::move(secretName), std::move(services), std::move(onChanged)),
        &QObject::deleteLater);
}

HistoryViewModel::HistoryViewModel(Corvane::Vault::VaultInfo vault, QString secretName,
                                   std::shared_ptr<KeyVaultServices> services, Callback onChanged)
    : m_vault(std::move(vault))
    , m_secretName(std::move(secretName))
    , m_services(std::move(services))
    , m_onChanged(std::move(onChanged))
    , m_versions(new ObjectListModel(this))
    , m_refreshCommand(new AsyncRelayCommand([this] { return refreshAsync(); }, {},
                                             QStringLiteral("Refreshing the history"), this))
{
    // Kept so close() can disconnect it. Until then, every valuesHidden from the hub clears this
    // window's values.
    m_valuesHidden =
        connect(m_services.get(), &KeyVaultServices::valuesHidden, this, &HistoryViewModel::onValuesHidden);
}

HistoryViewModel::~HistoryViewModel() = default;

void HistoryViewModel::setShowWho(bool value)
{
    // The lambda is passed to assign as its follow-up. The reload it spawns raises the generation,
    // so any load already running no longer applies.
    assign(m_showWho, value, &HistoryViewModel::showWhoChanged,
           [this] { Corvane::Core::Async::spawn(loadAsync(), QStringLiteral("Loading a secret's history")); });
}

void HistoryViewModel::setIsLoading(bool value)
{
    assign(m_isLoading, value, &HistoryViewModel::isLoadingChanged);
}

void HistoryViewModel::setNote(std::optional<QString> value)
{
    assign(m_note, std::move(value), &HistoryViewModel::noteChanged);
}

void HistoryViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &HistoryViewModel::errorChanged);
}

void HistoryViewModel::setStatus(std::optional<QString> value)
{
    assign(m_status, std::move(value), &HistoryViewModel::statusChanged);
}

QCoro::Task<void> HistoryViewModel::refreshAsync()
{
    // Passes no stop token, so a refresh from the command cannot be cancelled.
    return loadAsync();
}

QCoro::Task<void> HistoryViewModel::loadAsync(std::stop_token cancel)
{
    const QSharedPointer<HistoryViewModel> self = sharedFromThis();
    const auto services = m_services;
    // Example: a load takes 4, then a showWho change starts load 5. When load 4 finishes after
    // load 5 starts, it sees 4 != 5 and applies nothing, not even the end of loading, which
    // belongs to load 5.
    const quint32 load = ++m_generation;
    setIsLoading(true);
    setError(std::nullopt);
    try {
        const auto service = co_await services->getVaultServiceAsync(cancel);
        const VaultReference vault = KeyVaultServices::toReference(m_vault);
        // Read once for the request. The note below reads m_showWho again. The two agree whenever
        // that code runs, because any change since then started a newer load, and this load no
        // longer applies.
        const bool withAudit = m_showWho;
        SecretHistory history =
            co_await service->getSecretHistoryAsync(vault, m_secretName, true, withAudit, services->tenantId(), cancel);
        if (load == m_generation) {
            // The old rows may still be referenced (a read under way): they let
            // go of their values before they leave.
            forgetValues();
            QList<QSharedPointer<VersionRowViewModel>> rows;
            rows.reserve(history.versions.size());
            for (const auto &entry : std::as_const(history.versions))
                rows.append(ObjectListModel::makeRow<VersionRowViewModel>(entry, self.toWeakRef()));
            m_versions->reset(rows);
            // Without showWho the note is cleared, even when the service returned one.
            setNote(m_showWho ? history.auditNote : std::nullopt);
        }
    } catch (...) {
        // A failed stale load stays silent, so its error never overwrites a newer load's outcome.
        if (load == m_generation)
            setError(ErrorText::shortText(std::current_exception()));
    }
    if (load == m_generation)
        setIsLoading(false);
}

QCoro::Task<void> HistoryViewModel::toggleValueAsync(QPointer<VersionRowViewModel> row)
{
    const QSharedPointer<HistoryViewModel> self = sharedFromThis();
    if (!row)
        co_return;
    // A shown or unavailable row goes back to hidden. A row still Reading falls through and reads
    // again.
    if (row->isShown() || row->isUnavailable()) {
        row->forget();
        co_return;
    }
    // Set before the await, so that after the await isReading tells whether the row was forgotten
    // meanwhile.
    row->setView(SecretValueView::Reading);
    const auto services = m_services;
    // Asks for one version only; the first entry of the answer is taken as its value.
    const QStringList versions{row->version()};
    try {
        const auto service = co_await services->getVaultServiceAsync();
        const std::vector<SecretVersionValue> values =
            co_await service->getSecretVersionValuesAsync(m_vault.vaultUri, m_secretName, versions);
        // Forgotten meanwhile (hidden values, a reload, the window closed): the
        // value read goes no further.
        if (!row || !row->isReading())
            co_return;
        // An empty answer, a state other than Present, or a Present state without a value all end
        // as unavailable. Only Disabled gets its own text; everything else reads 'Not readable'.
        const SecretVersionValue *found = values.empty() ? nullptr : &values.front();
        if (found && found->state == ValueState::Present && found->value) {
            row->setValue(*found->value);
            row->setView(SecretValueView::Shown);
        } else {
            row->setUnavailableText(found && found->state == ValueState::Disabled ? QStringLiteral("Disabled")
                                                                                  : QStringLiteral("Not readable"));
            row->setView(SecretValueView::Unavailable);
        }
    } catch (...) {
        // The row goes back to hidden, and the failure shows in the window's error field.
        if (row)
            row->forget();
        setError(ErrorText::shortText(std::current_exception()));
    }
}

QCoro::Task<void> HistoryViewModel::rollBackAsync(QPointer<VersionRowViewModel> row)
{
    // Held for the whole run: a confirmed roll back ends, reloads and calls back
    // even after the window closed.
    const QSharedPointer<HistoryViewModel> self = sharedFromThis();
    if (!row)
        co_return;
    // The row may be replaced by a reload while the question is open; the
    // version it stands for stays the same.
    const QString version = row->version();
    const QString created = row->created();
    const auto services = m_services;
    setError(std::nullopt);
    try {
        const QString question = QStringLiteral("Roll back ") + m_secretName + QStringLiteral(" in ") + m_vault.name
                                 + QStringLiteral(" to the version from ") + created + QStringLiteral("?");
        const QString detail = QStringLiteral(
            "Corvane writes that version's value as a new version, so the current value stays in the history too.");
        // Nothing is written before a yes. A no ends the run with no status, reload or callback.
        const bool yes = co_await services->dialogs().confirmAsync(question, detail);
        if (!yes)
            co_return;
        const auto service = co_await services->getVaultServiceAsync();
        const VaultReference vault = KeyVaultServices::toReference(m_vault);
        const SecretWriteResult result = co_await service->rollbackSecretAsync(vault, m_secretName, version);
        switch (result.outcome) {
        // Shows the service's error text, or nothing after the prefix when it gave none, and skips
        // both the reload and the callback.
        case SecretWriteOutcome::Failed:
            setError(QStringLiteral("Not rolled back: ") + result.error.value_or(QString()));
            co_return;
        // Handled like Written for the reload and callback, since the secret does hold the chosen
        // value.
        case SecretWriteOutcome::AlreadySame:
            setStatus(m_secretName + QStringLiteral(" already holds that version's value. Nothing was written."));
            break;
        case SecretWriteOutcome::Written:
            setStatus(QStringLiteral("Rolled back ") + m_secretName + QStringLiteral(" to the version from ") + created
                      + QStringLiteral(", as a new version. Apps that read configuration at start-up need a restart "
                                       "to pick up the change."));
            break;
        }
        // Awaited, so the callback runs after this window holds the new version list. loadAsync
        // catches its own errors, so a failed reload still reaches the callback.
        co_await loadAsync();
    } catch (...) {
        setError(QStringLiteral("Not rolled back: ") + ErrorText::shortText(std::current_exception()));
        co_return;
    }
    // Reached only after a confirmed roll back that did not fail; every other path returns
    // earlier.
    runOnChanged();
}

void HistoryViewModel::runOnChanged()
{
    // The opener's reload is its own business: its failure is not the roll back's.
    try {
        m_onChanged();
    } catch (...) {
        // Goes to the screen error reporter under its own label, not to this window's error field.
        Corvane::Desktop::Diagnostics::ScreenErrors::report(QStringLiteral("Reloading after a roll back"),
                                                            std::current_exception());
    }
}

void HistoryViewModel::close()
{
    // Disconnected first, so a valuesHidden arriving afterwards no longer reaches a closed window.
    disconnect(m_valuesHidden);
    forgetValues();
}

void HistoryViewModel::onValuesHidden()
{
    forgetValues();
}

void HistoryViewModel::forgetValues()
{
    bool held = false;
    for (const auto &row : m_versions->rowsAs<VersionRowViewModel>()) {
        // held is read before forget drops the value. Once held is true, the || skips hasValue for
        // later rows, but forget still runs on every row.
        held = held || row->hasValue();
        row->forget();
    }
    // A value selected with the pointer would stay pasteable after it is gone.
    if (held)
        Services::PrimarySelection::clearOwned();
}

} // namespace CorvaneKeyVault::ViewModels
