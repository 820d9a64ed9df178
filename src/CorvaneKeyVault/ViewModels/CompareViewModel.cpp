/*
 * Drives the compare tab. compareAsync fetches a name or value drift report for the ticked vaults,
 * applies the rules file and builds rows aside into m_kept before swapping them in; applyFilter
 * then chooses the rows on show by drift and a case-insensitive name match. Each row's tick calls
 * tickChanged, which counts the ticks and re-picks as source the column with the fewest markers
 * among the ticked rows. syncAsync asks the user, copies the ticked names from that source to
 * every other compared vault, tallies the outcomes and compares again, keeping its own status and
 * error lines. Both async commands are gated on m_isBusy, and the model is checked for survival
 * after every await.
 */
#include "CompareViewModel.h"

#include "../Services/KeyVaultServices.h"
#include "../Services/Labels.h"
#include "VaultChoiceViewModel.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Dialogs/IDialogService.h>
#include <Corvane.Desktop/Errors/ErrorText.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Vault/IVaultService.h>
#include <Corvane.Vault/Rules/VaultRules.h>

#include <QPointer>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Desktop::ViewModels::RelayCommand;
using Corvane::Vault::IVaultService;
using Corvane::Vault::SecretWriteOutcome;
using Corvane::Vault::VaultInfo;
using Corvane::Vault::VaultReference;
using Corvane::Vault::Rules::VaultRules;
using Services::KeyVaultServices;
using Services::Labels;

namespace {

const QString Comparing = QStringLiteral("Comparing...");

// Singular only for exactly one; zero and two or more both give "secrets".
QString secretsWord(qsizetype count)
{
    return count == 1 ? QStringLiteral("secret") : QStringLiteral("secrets");
}

} // namespace

// Compare and sync can run only while not busy, and setIsBusy re-notifies both gates; clearing the
// ticks has no condition.
CompareViewModel::CompareViewModel(std::shared_ptr<KeyVaultServices> services, AllVaults allVaults, QObject *parent)
    : ViewModelBase(parent)
    , m_services(std::move(services))
    , m_allVaults(std::move(allVaults))
    , m_choices(new ObjectListModel(this))
    , m_rows(new ObjectListModel(this))
    , m_busyText(Comparing)
    , m_compareCommand(new AsyncRelayCommand([this] { return compareAsync(); }, [this] { return !m_isBusy; },
                                             QStringLiteral("Comparing the vaults"), this))
    , m_clearTicksCommand(new RelayCommand([this] { clearTicks(); }, {}, QStringLiteral("Clearing the ticks"), this))
    , m_syncCommand(new AsyncRelayCommand([this] { return syncAsync(); }, [this] { return !m_isBusy; },
                                          QStringLiteral("Copying the ticked secrets"), this))
{
}

CompareViewModel::~CompareViewModel() = default;

void CompareViewModel::setCompareValues(bool value)
{
    assign(m_compareValues, value, &CompareViewModel::compareValuesChanged,
           [this, value] { onCompareValuesChanged(value); });
}

void CompareViewModel::setShowAll(bool value)
{
    // Changing showAll or the filter only re-filters the rows already kept; nothing is fetched
    // again.
    assign(m_showAll, value, &CompareViewModel::showAllChanged, [this] { applyFilter(); });
}

void CompareViewModel::setFilter(QString value)
{
    assign(m_filter, std::move(value), &CompareViewModel::filterChanged, [this] { applyFilter(); });
}

void CompareViewModel::setSourceIndex(int value)
{
    // A new source column renews the note about ticked secrets that column lacks.
    assign(m_sourceIndex, value, &CompareViewModel::sourceIndexChanged, [this] { updateSourceNote(); });
}

void CompareViewModel::setIsBusy(bool value)
{
    // The command gates read m_isBusy, so they are told whenever it flips, keeping the view's
    // buttons in step.
    if (assign(m_isBusy, value, &CompareViewModel::isBusyChanged)) {
        m_compareCommand->notifyCanExecuteChanged();
        m_syncCommand->notifyCanExecuteChanged();
    }
}

void CompareViewModel::setBusyText(QString value)
{
    assign(m_busyText, std::move(value), &CompareViewModel::busyTextChanged);
}

void CompareViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &CompareViewModel::errorChanged);
}

void CompareViewModel::setSummary(std::optional<QString> value)
{
    assign(m_summary, std::move(value), &CompareViewModel::summaryChanged);
}

void CompareViewModel::setStatus(std::optional<QString> value)
{
    assign(m_status, std::move(value), &CompareViewModel::statusChanged);
}

void CompareViewModel::setTickedCount(int value)
{
    assign(m_tickedCount, value, &CompareViewModel::tickedCountChanged);
}

void CompareViewModel::setSourceNote(std::optional<QString> value)
{
    assign(m_sourceNote, std::move(value), &CompareViewModel::sourceNoteChanged);
}

void CompareViewModel::syncChoices()
{
    VaultChoiceViewModel::sync(*m_choices, m_allVaults());
}

QCoro::Task<void> CompareViewModel::compareAsync()
{
    // A comparison or a sync is under way: its rows and its busy state are its own.
    if (m_isBusy)
        co_return;
    // The main view model owns this model; work still under way when it goes
    // stops at its next step.
    QPointer<CompareViewModel> self(this);
    // The shared_ptr copy in the coroutine frame keeps the services alive through the awaits even
    // if the model goes.
    const auto services = m_services;
    // The ticked vaults are read once, here, so tick changes made during the awaits do not alter
    // this comparison.
    std::vector<VaultInfo> vaults = VaultChoiceViewModel::checkedVaults(*m_choices);
    setError(std::nullopt);
    // With fewer than two vaults, only the error is set; the previous rows, columns and source
    // stay as they were.
    if (vaults.size() < 2) {
        setError(QStringLiteral("Tick two or more vaults to compare."));
        co_return;
    }
    setBusyText(Comparing);
    setIsBusy(true);
    try {
        // The rules come from the file named in the current settings and are applied below to
        // whichever report is fetched.
        const VaultRules rules = co_await VaultRules::loadOptionalAsync(services->settings().current().rulesFile);
        // After each await the model may be destroyed, so the coroutine returns without touching
        // any member.
        if (!self)
            co_return;
        const std::shared_ptr<IVaultService> service = co_await services->getVaultServiceAsync();
        if (!self)
            co_return;
        QList<VaultReference> references;
        for (const auto &vault : vaults)
            references.append(KeyVaultServices::toReference(vault));

        // Built aside: the rows on show stay until this comparison has its own.
        QList<QSharedPointer<CompareRowViewModel>> built;
        QString summary;
        if (m_compareValues) {
            const auto report = co_await service->getValueDriftAsync(references, false);
            if (!self)
                co_return;
            const auto kept = report.applyRules(rules);
            // Counts only the rows left after the rules; for example, 3 drifting rows out of 10
            // kept give "3 of 10 secrets are missing somewhere or differ."
            int drift = 0;
            for (const auto &row : kept.rows()) {
                QStringList texts;
                for (const auto &cell : row.cells)
                    texts.append(Labels::cell(cell));
                // Value rows carry the report's expectedToDiffer flag; name rows below always pass
                // false.
                built.append(ObjectListModel::makeRow<CompareRowViewModel>(row.secretName, texts, row.hasDrift(),
                                                                           row.expectedToDiffer, this));
                drift += row.hasDrift() ? 1 : 0;
            }
            summary = QString::number(drift) + QStringLiteral(" of ") + QString::number(built.size())
                      + QStringLiteral(" secrets are missing somewhere or differ. The same letter means the same value.");
        } else {
            const auto report = co_await service->getNameDriftAsync(references, false);
            if (!self)
                co_return;
            const auto kept = report.applyRules(rules);
            for (const auto &row : kept.rows()) {
                QStringList texts;
                // One "yes" or "-" per vault, in reference order, which matches the column order
                // set below.
                for (const bool present : row.present)
                    texts.append(present ? QStringLiteral("yes") : QStringLiteral("-"));
                built.append(
                    ObjectListModel::makeRow<CompareRowViewModel>(row.secretName, texts, row.hasDrift(), false, this));
            }
            // In name mode the drift figure is the report's own driftCount, not a count of the
            // rows built here.
            summary = QString::number(kept.driftCount()) + QStringLiteral(" of ") + QString::number(built.size())
                      + QStringLiteral(" secret names are not in every vault.");
        }

        // The swap happens only after every await has succeeded, so a failure keeps the old rows,
        // summary and columns; the new rows all start unticked.
        m_kept = std::move(built);
        setSummary(summary);
        m_compared = std::move(vaults);
        QStringList columns;
        for (const auto &vault : m_compared)
            columns.append(vault.name);
        // columnsChanged is emitted only when the names differ, so an unchanged set of vaults
        // leaves the view's headers alone.
        if (m_columns != columns) {
            m_columns = columns;
            Q_EMIT columnsChanged();
        }
        // The source is reset first; since the new rows are unticked, tickChanged then gives a
        // count of zero and clears the note, leaving the source at -1.
        setSourceIndex(-1);
        applyFilter();
        tickChanged();
    } catch (...) {
        if (self)
            setError(ErrorText::shortText(std::current_exception()));
    }
    // Busy is cleared on both success and failure, but only while the model still exists.
    if (self)
        setIsBusy(false);
}

void CompareViewModel::applyFilter()
{
    // Case-insensitive substring match, made by upper-casing both sides; for example, the filter "
    // db " matches "MyDbPassword", and an empty filter matches every name.
    const QString upperNeedle = OrdinalIgnoreCase::upper(m_filter.trimmed());
    QList<QSharedPointer<CompareRowViewModel>> shown;
    for (const auto &row : std::as_const(m_kept))
        if ((m_showAll || row->hasDrift())
            && (upperNeedle.isEmpty() || OrdinalIgnoreCase::upper(row->name()).contains(upperNeedle)))
            shown.append(row);
    // The view gets the same shared row objects as m_kept, so ticks survive filter changes, and
    // hidden rows stay ticked and counted.
    m_rows->reset(shown);
}

bool CompareViewModel::isColumn(int index) const
{
    // Valid only inside the last successful comparison's columns, so -1 or any index past the end
    // is rejected.
    return index >= 0 && size_t(index) < m_compared.size();
}

QList<QSharedPointer<CompareRowViewModel>> CompareViewModel::tickedRows() const
{
    QList<QSharedPointer<CompareRowViewModel>> ticked;
    for (const auto &row : m_kept)
        if (row->isTicked())
            ticked.append(row);
    return ticked;
}

namespace {

// The ticked rows whose cell in the column shows that the vault has no value to copy.
int markersIn(const QList<QSharedPointer<CompareRowViewModel>> &rows, int column)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [column](const auto &row) {
        // A row with fewer cells than the column index counts as having no marker there.
        return column < row->cells().size() && row->cells().at(column).isMarker();
    }));
}

} // namespace

void CompareViewModel::tickChanged()
{
    const auto ticked = tickedRows();
    setTickedCount(int(ticked.size()));
    // With nothing ticked or nothing compared, only the note is cleared, and the source index is
    // left as it is.
    if (ticked.isEmpty() || m_compared.empty()) {
        setSourceNote(std::nullopt);
        return;
    }
    QList<int> markers;
    for (int column = 0; isColumn(column); ++column)
        markers.append(markersIn(ticked, column));
    // The list is non-empty because m_compared is. For example, markers of [2, 0, 1] give fewest
    // 0: a source at column 2 moves to column 1, while a source already on a column with the
    // fewest markers stays put, even on a tie.
    const int fewest = *std::min_element(markers.cbegin(), markers.cend());
    if (!isColumn(m_sourceIndex) || markers.at(m_sourceIndex) != fewest)
        setSourceIndex(int(markers.indexOf(fewest)));
    // The note is renewed here as well, so it follows the new ticks even when the source column
    // stays the same.
    updateSourceNote();
}

void CompareViewModel::updateSourceNote()
{
    if (!isColumn(m_sourceIndex)) {
        setSourceNote(std::nullopt);
        return;
    }
    const int lacking = markersIn(tickedRows(), m_sourceIndex);
    if (lacking == 0) {
        setSourceNote(std::nullopt);
        return;
    }
    // For example, a source lacking 2 ticked secrets reads "<vault> does not hold 2 of the ticked
    // secrets, so they fail to copy."
    setSourceNote(m_compared[size_t(m_sourceIndex)].name + QStringLiteral(" does not hold ") + QString::number(lacking)
                  + QStringLiteral(" of the ticked secrets, so ")
                  + (lacking == 1 ? QStringLiteral("it fails") : QStringLiteral("they fail")) + QStringLiteral(" to copy."));
}

void CompareViewModel::clearTicks()
{
    // A copy: each untick re-picks the source, which reads the list.
    const auto rows = m_kept;
    for (const auto &row : rows)
        row->setIsTicked(false);
}

void CompareViewModel::onCompareValuesChanged(bool)
{
    // Re-compares only after a first comparison and not while busy, starting compareAsync without
    // awaiting it, under the label "Comparing the vaults".
    if (!m_compared.empty() && !m_isBusy)
        Corvane::Desktop::Diagnostics::ScreenErrors::spawn(compareAsync(), QStringLiteral("Comparing the vaults"));
}

QCoro::Task<void> CompareViewModel::syncAsync()
{
    if (m_isBusy)
        co_return;
    QPointer<CompareViewModel> self(this);
    const auto services = m_services;
    QStringList names;
    // Names come from every kept row, including the ones the filter hides.
    for (const auto &row : tickedRows())
        names.append(row->name());
    const qsizetype count = names.size();
    // With nothing ticked or no valid source column, the sync quietly does nothing.
    if (count == 0 || !isColumn(m_sourceIndex))
        co_return;
    // Copied by value, so it stays fixed even if m_compared is replaced during the awaits.
    const VaultInfo source = m_compared[size_t(m_sourceIndex)];
    QList<VaultReference> targets;
    QStringList targetNames;
    for (const auto &vault : m_compared) {
        // Targets are matched by vault URI, so the source is never one of them.
        if (vault.vaultUri == source.vaultUri)
            continue;
        targets.append(KeyVaultServices::toReference(vault));
        targetNames.append(vault.name);
    }

    // For example, "Copy 1 secret from A to B, C?".
    const QString question = QStringLiteral("Copy ") + QString::number(count) + u' ' + secretsWord(count)
                             + QStringLiteral(" from ") + source.name + QStringLiteral(" to ")
                             + targetNames.join(QStringLiteral(", ")) + u'?';
    // Lists at most ten names; 13 names show the first ten followed by "and 3 more".
    QString detail = names.mid(0, 10).join(QStringLiteral(", "));
    if (count > 10)
        detail += QStringLiteral(" and ") + QString::number(count - 10) + QStringLiteral(" more");
    detail += QStringLiteral(".\n\nThe values are copied inside Corvane and never shown. Vaults that already hold the "
                             "same value are skipped. Each write is a new version, so the old values stay in the "
                             "history.");
    const bool confirmed = co_await services->dialogs().confirmAsync(question, detail);
    // A decline returns before busy, status or error are touched.
    if (!self || !confirmed)
        co_return;

    setBusyText(QStringLiteral("Copying..."));
    setIsBusy(true);
    setError(std::nullopt);
    try {
        const std::shared_ptr<IVaultService> service = co_await services->getVaultServiceAsync();
        if (!self)
            co_return;
        const VaultReference from = KeyVaultServices::toReference(source);
        const auto results = co_await service->syncSecretsAsync(from, targets, names);
        if (!self)
            co_return;
        int written = 0;
        int same = 0;
        QStringList failures;
        // Each secret's result holds one write per target; failures keep the secret, the vault and
        // the reason.
        for (const auto &result : results) {
            for (const auto &write : result.results) {
                switch (write.outcome) {
                case SecretWriteOutcome::Written:
                    ++written;
                    break;
                case SecretWriteOutcome::AlreadySame:
                    ++same;
                    break;
                case SecretWriteOutcome::Failed:
                    failures.append(result.secretName + QStringLiteral(" to ") + write.vault.name + QStringLiteral(": ")
                                    + write.error.value_or(QStringLiteral("unknown reason")));
                    break;
                }
            }
        }
        // The count is ticked names, not writes; 2 secrets copied to 2 targets give four outcomes
        // in the tally.
        setStatus(QStringLiteral("Copied ") + QString::number(count) + u' ' + secretsWord(count) + QStringLiteral(" from ")
                  + source.name + QStringLiteral(": ") + QString::number(written) + QStringLiteral(" written, ")
                  + QString::number(same) + QStringLiteral(" already the same, ") + QString::number(failures.size())
                  + QStringLiteral(" failed."));
        if (!failures.isEmpty())
            setError(failures.mid(0, 5).join(u' '));
    } catch (...) {
        if (self)
            setError(QStringLiteral("Not copied: ") + ErrorText::shortText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Busy must be cleared first, or compareAsync would return at its own busy check.
    setIsBusy(false);

    // Read the comparison again, whatever the copy did, and keep the copy's lines.
    const std::optional<QString> status = m_status;
    // compareAsync clears the error when it starts, so the copy's lines are saved here and put
    // back afterwards.
    const std::optional<QString> error = m_error;
    co_await compareAsync();
    if (!self)
        co_return;
    setStatus(status);
    // The error is restored only if the copy had one; otherwise any error from the new comparison
    // stays on show.
    if (error)
        setError(error);
}

} // namespace CorvaneKeyVault::ViewModels
