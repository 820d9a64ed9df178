/*
 * Backs the editor of one vault: it loads the secret summaries into rows, filters them into the
 * shown list, and carries out every row command against the vault service. m_all holds every
 * loaded row and m_secrets only those passing the filter; each row's onShow flag lets a read that
 * finishes late drop values for rows filtered out meanwhile. Each coroutine first takes a strong
 * self pointer and copies m_services, so the editor lives through its awaits. Loads are numbered
 * by m_generation, and only the newest one applies its results.
 */
#include "VaultEditorViewModel.h"

#include "../Services/IKeyVaultWindows.h"
#include "../Services/KeyVaultServices.h"
#include "../Services/Labels.h"
#include "../Services/PrimarySelection.h"
#include "CopyToVaultsViewModel.h"
#include "DeletedSecretsViewModel.h"
#include "HistoryViewModel.h"
#include "RecentChangesViewModel.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Dialogs/IDialogService.h>
#include <Corvane.Desktop/Errors/ErrorText.h>
#include <Corvane.Desktop/Regions/RegionNames.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Vault/Rules/VaultRules.h>

#include <QDateTime>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Desktop::ViewModels::RelayCommand;
using Corvane::Vault::SecretAttention;
using Corvane::Vault::SecretDeleteOutcome;
using Corvane::Vault::SecretRecoverOutcome;
using Corvane::Vault::SecretSummary;
using Corvane::Vault::SecretValue;
using Corvane::Vault::SecretWriteOutcome;
using Corvane::Vault::ValueState;
using Corvane::Vault::VaultInfo;
using Corvane::Vault::VaultReference;
using Services::KeyVaultServices;
using Services::Labels;
using Services::PrimarySelection;

namespace {

// A write to one vault answers one result; anything else is the service's fault.
template<typename Result>
const Result &single(const std::vector<Result> &results)
{
    // Every write, delete or recover here names one vault, so exactly one result is expected; zero
    // or several raise InvalidOperationException, which the callers' catch blocks turn into error
    // text.
    if (results.size() != 1)
        throw Corvane::Core::InvalidOperationException(QStringLiteral("The vault gave no single outcome."));
    return results.front();
}

} // namespace

// The editor is made only here, owned by a QSharedPointer whose deleter is deleteLater, so
// sharedFromThis works in every method and deletion is deferred to the event loop.
QSharedPointer<VaultEditorViewModel> VaultEditorViewModel::create(VaultInfo vault,
                                                                  std::shared_ptr<KeyVaultServices> services,
                                                                  AllVaults allVaults)
{
    return QSharedPointer<VaultEditorViewModel>(
        new VaultEditorViewModel(std::move(vault), std::move(services), std::move(allVaults)), &QObject::deleteLater);
}

// The subtitle starts as the region label alone; a load adds the counts.
VaultEditorViewModel::VaultEditorViewModel(VaultInfo vault, std::shared_ptr<KeyVaultServices> services,
                                           AllVaults allVaults)
    : m_vault(std::move(vault))
    , m_services(std::move(services))
    , m_allVaults(std::move(allVaults))
    , m_regionLabel(Corvane::Desktop::Regions::RegionNames::label(m_vault.location))
    , m_secrets(new ObjectListModel(this))
    , m_subtitle(m_regionLabel)
{
    // Whatever hides values elsewhere (the main window minimised, a history
    // window's owner) hides them here too.
    connect(m_services.get(), &KeyVaultServices::valuesHidden, this, &VaultEditorViewModel::hideAllValues);
}

VaultEditorViewModel::~VaultEditorViewModel()
{
    // A row may outlive the editor in a view's hands: it keeps no value.
    bool held = false;
    for (const Row &row : std::as_const(m_all))
        held = row->forget() || held;
    if (held)
        PrimarySelection::clearOwned();
}

// Gives "subscription / resource group · vault URI".
QString VaultEditorViewModel::placement() const
{
    return m_vault.subscriptionName + QStringLiteral(" / ") + m_vault.resourceGroup + QStringLiteral(" · ")
           + m_vault.vaultUri.toString();
}

// Each filter setter hands applyFilter to assign, so the shown list is rebuilt for the new
// criterion.
void VaultEditorViewModel::setFilter(QString value)
{
    assign(m_filter, std::move(value), &VaultEditorViewModel::filterChanged, [this] { applyFilter(); });
}

void VaultEditorViewModel::setNeedsAttentionOnly(bool value)
{
    assign(m_needsAttentionOnly, value, &VaultEditorViewModel::needsAttentionOnlyChanged, [this] { applyFilter(); });
}

// Switching Show values goes through onShowValuesChanged, which either starts reads or drops held
// values.
void VaultEditorViewModel::setShowValues(bool value)
{
    assign(m_showValues, value, &VaultEditorViewModel::showValuesChanged, [this] { onShowValuesChanged(); });
}

void VaultEditorViewModel::setSubtitle(QString value)
{
    assign(m_subtitle, std::move(value), &VaultEditorViewModel::subtitleChanged);
}

void VaultEditorViewModel::setIsLoading(bool value)
{
    assign(m_isLoading, value, &VaultEditorViewModel::isLoadingChanged);
}

void VaultEditorViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &VaultEditorViewModel::errorChanged);
}

void VaultEditorViewModel::setStatus(std::optional<QString> value)
{
    assign(m_status, std::move(value), &VaultEditorViewModel::statusChanged);
}

void VaultEditorViewModel::setCanClearClipboard(bool value)
{
    assign(m_canClearClipboard, value, &VaultEditorViewModel::canClearClipboardChanged);
}

void VaultEditorViewModel::setCanUndoDelete(bool value)
{
    assign(m_canUndoDelete, value, &VaultEditorViewModel::canUndoDeleteChanged);
}

void VaultEditorViewModel::setFooter(QString value)
{
    assign(m_footer, std::move(value), &VaultEditorViewModel::footerChanged);
}

RelayCommand *VaultEditorViewModel::clearClipboardCommand()
{
    if (!m_clearClipboardCommand)
        m_clearClipboardCommand =
            new RelayCommand([this] { clearClipboard(); }, {}, QStringLiteral("Clearing the clipboard"), this);
    return m_clearClipboardCommand;
}

AsyncRelayCommand *VaultEditorViewModel::undoDeleteCommand()
{
    if (!m_undoDeleteCommand)
        m_undoDeleteCommand = new AsyncRelayCommand([this] { return undoDeleteAsync(); }, {},
                                                    QStringLiteral("Undoing a delete"), this);
    return m_undoDeleteCommand;
}

RelayCommand *VaultEditorViewModel::showChangesCommand()
{
    if (!m_showChangesCommand)
        m_showChangesCommand =
            new RelayCommand([this] { showChanges(); }, {}, QStringLiteral("Opening the recent changes"), this);
    return m_showChangesCommand;
}

RelayCommand *VaultEditorViewModel::showDeletedCommand()
{
    if (!m_showDeletedCommand)
        m_showDeletedCommand =
            new RelayCommand([this] { showDeleted(); }, {}, QStringLiteral("Opening the deleted secrets"), this);
    return m_showDeletedCommand;
}

// Loading

QCoro::Task<void> VaultEditorViewModel::loadAsync(std::stop_token cancel)
{
    // self keeps the editor alive across the awaits; the services and the vault URI are copied so
    // the coroutine works with what it had at its start.
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const auto services = m_services;
    const QUrl vaultUri = m_vault.vaultUri;
    // Each load takes a new number, and its results are applied only if no later load began, e.g.
    // when load 3 is still waiting and load 4 starts, load 3's summaries and errors are dropped.
    const quint32 load = ++m_generation;
    setIsLoading(true);
    setError(std::nullopt);
    try {
        const auto service = co_await services->getVaultServiceAsync(cancel);
        std::vector<SecretSummary> summaries = co_await service->getSecretsAsync(vaultUri, false, cancel);
        if (load == m_generation) {
            // The old rows are forgotten before m_all is replaced, so no value stays in a row a
            // view may still hold; this also turns Show values off.
            hideAllValues();
            // The sort ignores case and is stable, so names differing only in case keep the
            // service's order.
            std::stable_sort(summaries.begin(), summaries.end(), [](const auto &a, const auto &b) {
                return OrdinalIgnoreCase::compare(a.name, b.name) < 0;
            });
            QList<Row> rows;
            rows.reserve(qsizetype(summaries.size()));
            // Counts summaries with any attention state but None, e.g. one stale and two expiring
            // secrets give 3.
            qsizetype attention = 0;
            for (const auto &summary : summaries) {
                rows.append(ObjectListModel::makeRow<SecretRowViewModel>(summary, self.toWeakRef()));
                if (summary.attention != SecretAttention::None)
                    ++attention;
            }
            m_all = std::move(rows);
            const qsizetype count = m_all.size();
            // E.g. 12 secrets with 3 flagged give "<region> · 12 secrets · 3 need attention"; one
            // secret reads "1 secret", and the attention part is left out at zero.
            QString subtitle = m_regionLabel + QStringLiteral(" · ") + QString::number(count)
                               + (count == 1 ? QStringLiteral(" secret") : QStringLiteral(" secrets"));
            if (attention > 0)
                subtitle += QStringLiteral(" · ") + QString::number(attention) + QStringLiteral(" need attention");
            setSubtitle(std::move(subtitle));
            // Show values was just turned off, so this only rebuilds the shown list and footer; no
            // values are read.
            applyFilter();
            setIsLoading(false);
        }
    } catch (...) {
        // Errors of a superseded load are dropped like its results.
        if (load == m_generation)
            setError(ErrorText::shortText(std::current_exception()));
    }
    // Only the newest load clears the loading state, so an older load ending late does not end a
    // newer one's loading state.
    if (load == m_generation)
        setIsLoading(false);
}

// Filtering and "Show values"

void VaultEditorViewModel::applyFilter()
{
    // The needle is trimmed and upper-cased once and matched against each row's stored upper-case
    // name, e.g. "  db " finds "MyDb-Password"; an empty needle matches every row.
    const QString upperNeedle = OrdinalIgnoreCase::upper(m_filter.trimmed());
    QList<Row> shown;
    shown.reserve(m_all.size());
    QList<Row> left;
    for (const Row &row : std::as_const(m_all)) {
        // A row is shown when its name contains the needle and, with attention-only on, its
        // attention is not None.
        const bool on = (upperNeedle.isEmpty() || row->upperName().contains(upperNeedle))
                        && (!m_needsAttentionOnly || row->attention() != SecretAttention::None);
        row->setOnShow(on);
        // Rows left out are gathered only with Show values on, for forgetShownValues below.
        if (on)
            shown.append(row);
        else if (m_showValues)
            left.append(row);
    }
    m_secrets->reset(shown);
    setFooter(QStringLiteral("Showing ") + QString::number(shown.size()) + QStringLiteral(" of ")
              + QString::number(m_all.size()) + QStringLiteral(" secrets."));
    // With Show values on, rows just filtered out lose their shown values and newly shown rows
    // still Hidden start reading.
    if (m_showValues) {
        forgetShownValues(left);
        startReading(visibleHiddenRows());
    }
}

// Rows are collected as QPointer so a read that ends later can tell a destroyed row apart.
QList<QPointer<SecretRowViewModel>> VaultEditorViewModel::visibleHiddenRows() const
{
    QList<QPointer<SecretRowViewModel>> rows;
    for (const auto &row : m_secrets->rowsAs<SecretRowViewModel>())
        if (row->view() == SecretValueView::Hidden)
            rows.append(row.data());
    return rows;
}

void VaultEditorViewModel::forgetShownValues(const QList<Row> &rows)
{
    bool held = false;
    for (const Row &row : rows) {
        const SecretValueView view = row->view();
        // Shown, unavailable and plain in-flight reads are dropped; reads made to open the editor
        // (editPending) and the editor states are kept, so an edit in progress is not lost. A
        // Reading row forgotten here turns Hidden, so readValuesAsync later skips it.
        if (view == SecretValueView::Shown || view == SecretValueView::Unavailable
            || (view == SecretValueView::Reading && !row->editPending()))
            held = row->forget() || held;
    }
    if (held)
        PrimarySelection::clearOwned();
}

// Turning it off forgets across all rows, not only the shown ones.
void VaultEditorViewModel::onShowValuesChanged()
{
    if (m_showValues)
        startReading(visibleHiddenRows());
    else
        forgetShownValues(m_all);
}

// The read is spawned, not awaited, so the caller returns at once; an empty list starts nothing.
void VaultEditorViewModel::startReading(QList<QPointer<SecretRowViewModel>> rows)
{
    if (rows.isEmpty())
        return;
    Corvane::Core::Async::spawn(readValuesAsync(std::move(rows), false), QStringLiteral("Reading secret values"));
}

// Unlike forgetShownValues, this forgets every row whatever its view, open editors and reads for
// editing included.
void VaultEditorViewModel::hideAllValues()
{
    setShowValues(false);
    for (const Row &row : std::as_const(m_all))
        row->forget();
    // Also when no row held anything: a value may have been selected before its
    // row was hidden one by one.
    PrimarySelection::clearOwned();
}

// Values

QCoro::Task<void> VaultEditorViewModel::readValuesAsync(QList<QPointer<SecretRowViewModel>> rows, bool forEdit)
{
    if (rows.isEmpty())
        co_return;
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const auto services = m_services;
    const QUrl vaultUri = m_vault.vaultUri;
    QStringList names;
    // Every row is set to Reading before the await, with editPending noting whether it was read to
    // open the editor; the checks after the read depend on this state.
    for (const auto &row : std::as_const(rows)) {
        row->setError(std::nullopt);
        row->setEditPending(forEdit);
        row->setView(SecretValueView::Reading);
        names.append(row->name());
    }
    try {
        const auto service = co_await services->getVaultServiceAsync();
        std::vector<SecretValue> values = co_await service->getSecretValuesAsync(vaultUri, names);
        for (const auto &row : std::as_const(rows)) {
            // Hidden, forgotten or replaced meanwhile: what was read for it is dropped.
            if (!row || row->view() != SecretValueView::Reading)
                continue;
            // A row filtered out while the read ran is forgotten instead of receiving its value.
            if (!row->isOnShow()) {
                row->forget();
                continue;
            }
            // Values are matched to rows by name ignoring case; a row with no match gets a null
            // pointer and ends as Not found.
            const auto found = std::find_if(values.cbegin(), values.cend(), [&](const SecretValue &value) {
                return OrdinalIgnoreCase::equals(value.name, row->name());
            });
            showValue(*row, found != values.cend() ? &*found : nullptr);
        }
    } catch (...) {
        // On failure every row still Reading goes back to Hidden, and the editor shows one error
        // for the whole batch.
        for (const auto &row : std::as_const(rows))
            if (row && row->view() == SecretValueView::Reading)
                row->forget();
        setError(ErrorText::shortText(std::current_exception()));
    }
}

void VaultEditorViewModel::showValue(SecretRowViewModel &row, const SecretValue *value)
{
    // Only a present state with a value counts as read; for an edit read it fills the edit text
    // and opens the editor, otherwise it is shown.
    if (value && value->state == ValueState::Present && value->value) {
        if (row.editPending()) {
            row.setEditPending(false);
            row.setEditText(*value->value);
            row.setView(SecretValueView::Editing);
            // Sent with the row whose inline editor has just opened with the current value.
            Q_EMIT editorOpened(&row);
        } else {
            row.setValue(*value->value);
            row.setView(SecretValueView::Shown);
        }
        return;
    }
    // No entry counts as Missing; Disabled and Unreadable get their own text, and every other
    // state reads Not found.
    const ValueState state = value ? value->state : ValueState::Missing;
    row.setUnavailableText(state == ValueState::Disabled     ? QStringLiteral("Disabled")
                           : state == ValueState::Unreadable ? QStringLiteral("Not readable with your access")
                                                             : QStringLiteral("Not found"));
    // The row error is set only for an edit read, pointing the user to Replace; a plain show gets
    // just the unavailable text.
    row.setError(row.editPending() ? std::optional(QStringLiteral(
                                         "The current value cannot be read. Use Replace without reading to set a new one."))
                                   : std::nullopt);
    row.setEditPending(false);
    row.setView(SecretValueView::Unavailable);
}

// Hidden and Unavailable rows are read again, so toggling an unavailable row retries it; any other
// view, editor states included, is closed through cancel.
QCoro::Task<void> VaultEditorViewModel::toggleValueAsync(Row row)
{
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const SecretValueView view = row->view();
    if (view == SecretValueView::Hidden || view == SecretValueView::Unavailable) {
        QList<QPointer<SecretRowViewModel>> rows{row.data()};
        co_await readValuesAsync(std::move(rows), false);
        co_return;
    }
    row->cancel();
}

// Clipboard

QCoro::Task<void> VaultEditorViewModel::copyValueAsync(Row row)
{
    // The value is fetched fresh from the vault rather than taken from the row, so copying works
    // while the value is hidden.
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const auto services = m_services;
    const QString name = row->name();
    setError(std::nullopt);
    try {
        const auto service = co_await services->getVaultServiceAsync();
        const auto secret = co_await service->getSecretValueAsync(m_vault.vaultUri, name);
        services->clipboard()(secret.value);
        setStatus(QStringLiteral("Copied ") + name + QStringLiteral(". Clear the clipboard when you are done."));
        // Clearing the clipboard is offered after a value copy only; copying a name leaves it as
        // it was.
        setCanClearClipboard(true);
    } catch (...) {
        setError(QStringLiteral("Could not copy ") + name + QStringLiteral(": ")
                 + ErrorText::shortText(std::current_exception()));
    }
}

void VaultEditorViewModel::copyName(Row row)
{
    const QString name = row->name();
    try {
        m_services->clipboard()(name);
        setStatus(QStringLiteral("Copied the name ") + name + QStringLiteral("."));
    } catch (...) {
        setError(QStringLiteral("Could not copy the name ") + name + QStringLiteral(": ")
                 + ErrorText::shortText(std::current_exception()));
    }
}

void VaultEditorViewModel::clearClipboard()
{
    try {
        // Clearing writes an empty string; on failure canClearClipboard stays true so the user can
        // try again.
        m_services->clipboard()(QString());
        setCanClearClipboard(false);
        setStatus(QStringLiteral("Clipboard cleared."));
    } catch (...) {
        setError(QStringLiteral("Could not clear the clipboard: ") + ErrorText::shortText(std::current_exception()));
    }
}

// Editing and saving

QCoro::Task<void> VaultEditorViewModel::editAsync(Row row)
{
    // Reads with forEdit true; showValue then opens the editor with the value or says why it
    // cannot.
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    QList<QPointer<SecretRowViewModel>> rows{row.data()};
    co_await readValuesAsync(std::move(rows), true);
}

// Opens the masked editor empty without reading the current value, and drops any value the row was
// showing.
void VaultEditorViewModel::replace(Row row)
{
    row->setValue(std::nullopt);
    row->setEditText(QString());
    row->setEditPending(false);
    row->setError(std::nullopt);
    row->setView(SecretValueView::Replacing);
    Q_EMIT editorOpened(row.data());
}

// The order is: refuse empty text, check the settings' rules file, ask for confirmation, then
// write. A stop before the write leaves the row's view and text as they were.
QCoro::Task<void> VaultEditorViewModel::saveAsync(Row row)
{
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const auto services = m_services;
    const QString name = row->name();
    const QString text = row->editText();
    row->setError(std::nullopt);
    if (text.isEmpty()) {
        row->setError(QStringLiteral("The value is empty. Nothing was changed."));
        co_return;
    }
    // before holds Editing or Replacing, so a failed write returns the row to the same editor with
    // its text kept.
    const SecretValueView before = row->view();
    try {
        const auto rules = co_await Corvane::Vault::Rules::VaultRules::loadOptionalAsync(
            services->settings().current().rulesFile);
        // validate gives a problem text when the rules reject the value; the row shows it and
        // nothing is written.
        if (const auto problem = rules.validate(name, text)) {
            row->setError(*problem + QStringLiteral(" Nothing was changed."));
            co_return;
        }
        const bool confirmed = co_await services->dialogs().confirmAsync(
            QStringLiteral("Save ") + name + QStringLiteral(" in ") + m_vault.name + QStringLiteral("?"),
            QStringLiteral("Corvane writes a new version, so the old value stays in the history and can be rolled back."));
        if (!confirmed)
            co_return;
        // Saving is set only after confirmation; setView keeps the box masked when it comes from
        // Replacing.
        row->setView(SecretValueView::Saving);
        const auto service = co_await services->getVaultServiceAsync();
        // The write targets this vault alone and keeps the content type the listing gave.
        QList<VaultReference> vaults{VaultReference{m_vault.name, m_vault.vaultUri}};
        const auto results = co_await service->setSecretAsync(vaults, name, text, row->contentType());
        const auto &result = single(results);
        if (result.outcome == SecretWriteOutcome::Failed) {
            row->setError(QStringLiteral("Not saved: ") + result.error.value_or(QString()));
            row->setView(before);
            co_return;
        }
        // After a written or unchanged value, the text is dropped and the row returns to Hidden.
        if (row->forget())
            PrimarySelection::clearOwned();
        if (result.outcome == SecretWriteOutcome::AlreadySame) {
            setStatus(name + QStringLiteral(" already holds this value. Nothing was written."));
        } else {
            // A new version only sets the row's date to now locally; the list is not reloaded.
            row->setUpdated(Labels::date(QDateTime::currentDateTime()));
            setStatus(QStringLiteral("Saved ") + name
                      + QStringLiteral(" as a new version. Apps that read configuration at start-up need a restart to "
                                       "pick up the change."));
        }
    } catch (...) {
        row->setError(QStringLiteral("Not saved: ") + ErrorText::shortText(std::current_exception()));
        row->setView(before);
    }
}

// Deleting and undoing

QCoro::Task<void> VaultEditorViewModel::deleteAsync(Row row)
{
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const auto services = m_services;
    const QString name = row->name();
    setError(std::nullopt);
    try {
        const bool confirmed = co_await services->dialogs().confirmAsync(
            QStringLiteral("Delete ") + name + QStringLiteral(" from ") + m_vault.name + QStringLiteral("?"),
            QStringLiteral("It is only soft deleted: it stays recoverable until its purge date, nothing is purged, "
                           "and you can undo straight away."));
        if (!confirmed)
            co_return;
        const auto service = co_await services->getVaultServiceAsync();
        QList<VaultReference> vaults{KeyVaultServices::toReference(m_vault)};
        const auto results = co_await service->deleteSecretAsync(vaults, name);
        const auto &result = single(results);
        if (result.outcome == SecretDeleteOutcome::Failed) {
            setError(QStringLiteral("Not deleted: ") + result.error.value_or(QString()));
            co_return;
        }
        if (row->forget())
            PrimarySelection::clearOwned();
        // removeAll compares shared pointers, so only this row goes; applyFilter then rebuilds the
        // shown list and footer.
        m_all.removeAll(row);
        applyFilter();
        m_lastDeleted = name;
        // Undo is offered only for an actual delete; any other non-failed outcome reports the
        // secret as already gone.
        const bool deleted = result.outcome == SecretDeleteOutcome::Deleted;
        setCanUndoDelete(deleted);
        if (!deleted) {
            setStatus(name + QStringLiteral(" was already gone."));
        } else {
            QString status = QStringLiteral("Deleted ") + name + QStringLiteral(".");
            // The recovery date is added only when the service gave a scheduled purge date.
            if (result.scheduledPurgeDate)
                status += QStringLiteral(" It can be recovered until ") + Labels::date(result.scheduledPurgeDate)
                          + QStringLiteral(".");
            setStatus(std::move(status));
        }
    } catch (...) {
        setError(QStringLiteral("Not deleted: ") + ErrorText::shortText(std::current_exception()));
    }
}

QCoro::Task<void> VaultEditorViewModel::undoDeleteAsync()
{
    if (!m_lastDeleted)
        co_return;
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const auto services = m_services;
    const QString name = *m_lastDeleted;
    // The undo command is switched off before the await, so it cannot run twice for the same name.
    setCanUndoDelete(false);
    try {
        const auto service = co_await services->getVaultServiceAsync();
        QList<VaultReference> vaults{KeyVaultServices::toReference(m_vault)};
        const auto results = co_await service->recoverSecretAsync(vaults, name);
        const auto &result = single(results);
        if (result.outcome == SecretRecoverOutcome::Recovered)
            setStatus(QStringLiteral("Recovered ") + name + QStringLiteral(" with all its versions."));
        else
            setStatus(QStringLiteral("Could not recover ") + name + QStringLiteral(": ")
                      + result.error.value_or(QStringLiteral("it is no longer in the deleted secrets")));
        // Whatever the outcome, the name is dropped and the vault reloaded, so a recovered secret
        // comes back as a new row.
        m_lastDeleted.reset();
        co_await loadAsync();
    } catch (...) {
        setError(QStringLiteral("Not recovered: ") + ErrorText::shortText(std::current_exception()));
    }
}

// Side windows

std::function<void()> VaultEditorViewModel::reloadCallback()
{
    // The callback holds the editor only weakly, so a side window that outlives the editor reloads
    // nothing instead of keeping it alive.
    QWeakPointer<VaultEditorViewModel> editor = sharedFromThis().toWeakRef();
    return [editor] {
        if (const auto strong = editor.toStrongRef())
            Corvane::Core::Async::spawn(strong->loadAsync(), QStringLiteral("Reloading the vault's secrets"));
    };
}

void VaultEditorViewModel::showHistory(Row row)
{
    // The history window is handed the reload callback, with which it can reload this editor.
    const auto history = HistoryViewModel::create(m_vault, row->name(), m_services, reloadCallback());
    m_services->windows().showHistory(history);
    Corvane::Core::Async::spawn(history->loadAsync(), QStringLiteral("Loading a secret's history"));
}

QCoro::Task<void> VaultEditorViewModel::copyToVaultsAsync(Row row)
{
    const QSharedPointer<VaultEditorViewModel> self = sharedFromThis();
    const auto services = m_services;
    // m_allVaults is called now, so the copy window gets the vault list as it stands when it
    // opens; reading the values starts before the window is awaited.
    const auto copy = CopyToVaultsViewModel::create(m_vault, row->name(), m_allVaults(), services);
    Corvane::Core::Async::spawn(copy->loadAsync(), QStringLiteral("Reading the values to copy"));
    // The editor is not reloaded: the copy writes to other vaults only.
    co_await services->windows().showCopyAsync(copy);
}

void VaultEditorViewModel::showChanges()
{
    // Recent changes get no reload callback, unlike history and deleted secrets.
    const auto changes = RecentChangesViewModel::create(m_vault, m_services);
    m_services->windows().showChanges(changes);
    Corvane::Core::Async::spawn(changes->loadAsync(), QStringLiteral("Loading the vault's recent changes"));
}

void VaultEditorViewModel::showDeleted()
{
    // The deleted-secrets window gets the reload callback, with which it can reload this editor.
    const auto deleted = DeletedSecretsViewModel::create(m_vault, m_services, reloadCallback());
    m_services->windows().showDeleted(deleted);
    Corvane::Core::Async::spawn(deleted->loadAsync(), QStringLiteral("Loading the vault's deleted secrets"));
}

} // namespace CorvaneKeyVault::ViewModels
