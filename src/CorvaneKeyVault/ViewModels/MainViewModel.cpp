/*
 * Ties the window's tabs (vault list, find, compare, rules check, apps), the assistant and the
 * editor of the selected vault into one view model. Selecting a vault in the list replaces the
 * editor. A finished list load refreshes the Compare and Rules Check choices. Signing in loads the
 * list, and signing out clears it. A settings change re-runs the account refresh and reloads. The
 * editor, the Compare tab's columns and the current tab are read anew whenever the commands, the
 * assistant's context callback or the tools run.
 */
#include "MainViewModel.h"

#include "CompareCellViewModel.h"
#include "CompareRowViewModel.h"
#include "KeyVaultActions.h"
#include "SecretRowViewModel.h"
#include "VaultItemViewModel.h"

#include "../Services/KeyVaultServices.h"

#include <Corvane.Core/Async/Spawn.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Errors/ErrorText.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>

#include <QPointer>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Assistant::AssistantContext;
using Corvane::Core::Async::spawn;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Desktop::ViewModels::AccountViewModel;
using Corvane::Desktop::ViewModels::AssistantViewModel;
using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::RelayCommand;
using Corvane::Vault::VaultInfo;

// The assistant is built first, and its context callback and tools keep only this object; they
// reach the tabs when invoked, not now.
MainViewModel::MainViewModel(std::shared_ptr<Services::KeyVaultServices> services, RestartWaits restartWaits,
                             QObject *parent)
    : ViewModelBase(parent)
    , m_services(std::move(services))
{
    // The tools hold only this object and the hub, and read the tabs at each call.
    m_assistant = new AssistantViewModel(
        m_services->assistant(), [this] { return assistantContext(); }, m_services->clipboard(),
        KeyVaultActions::create(this, m_services), this);

    // A guarded pointer, so the callbacks handed to the tabs return an empty list or do nothing
    // once this object is gone.
    const QPointer<MainViewModel> self(this);
    // Read at each call, so every tab sees the latest load.
    const auto allVaults = [self]() -> std::vector<VaultInfo> {
        return self ? self->m_vaults->allVaults() : std::vector<VaultInfo>();
    };
    const auto openInEditor = [self](const VaultInfo &vault, const QString &filter) {
        if (self)
            self->openInEditor(vault, filter);
    };
    // Set before the tabs that take allVaults, so a call made while they are built already finds
    // the list.
    m_vaults = new VaultListViewModel(m_services, this);
    m_find = new FindViewModel(m_services, allVaults, openInEditor, this);
    m_compare = new CompareViewModel(m_services, allVaults, this);
    m_rulesCheck = new RulesCheckViewModel(m_services, allVaults, openInEditor, this);
    m_apps = new AppsViewModel(m_services, restartWaits.firstWait, restartWaits.pollInterval,
                               restartWaits.healthTimeout, this);

    m_toggleAssistantCommand = new RelayCommand([this] { toggleAssistant(); }, {},
                                                QStringLiteral("Showing the assistant"), this);
    m_refreshCurrentCommand = new AsyncRelayCommand([this] { return refreshCurrentAsync(); }, {},
                                                    QStringLiteral("Refreshing"), this);
    // Both commands can run only with an editor open; setEditor asks them to re-check this
    // whenever the editor changes.
    m_showChangesCommand = new RelayCommand([this] { showChanges(); }, [this] { return hasEditor(); },
                                            QStringLiteral("Showing the recent changes"), this);
    m_showDeletedCommand = new RelayCommand([this] { showDeleted(); }, [this] { return hasEditor(); },
                                            QStringLiteral("Showing the deleted secrets"), this);

    connect(m_vaults, &VaultListViewModel::loaded, this, &MainViewModel::onVaultsLoaded);
    connect(account(), &AccountViewModel::isSignedInChanged, this, &MainViewModel::onAccountChanged);
    connect(m_vaults, &VaultListViewModel::selectedChanged, this, &MainViewModel::onVaultsChanged);
    // A settings change runs in the background; a failure is shown on screen under "Applying the
    // settings".
    m_services->settings().onChanged(this, [this](const auto &) {
        Corvane::Desktop::Diagnostics::ScreenErrors::spawn(onSettingsChangedAsync(),
                                                           QStringLiteral("Applying the settings"));
    });
}

MainViewModel::~MainViewModel() = default;

AccountViewModel *MainViewModel::account() const
{
    return &m_services->account();
}

void MainViewModel::setSelectedTab(int value)
{
    // The tab change also goes through onSelectedTabChanged, which loads the Apps tab when it is
    // first needed.
    assign(m_selectedTab, value, &MainViewModel::selectedTabChanged, [this, value] { onSelectedTabChanged(value); });
}

void MainViewModel::setShowAssistant(bool value)
{
    assign(m_showAssistant, value, &MainViewModel::showAssistantChanged);
}

void MainViewModel::setEditor(QSharedPointer<VaultEditorViewModel> editor)
{
    // assign reports whether the editor really changed; the commands are re-checked only then.
    if (assign(m_editor, std::move(editor), &MainViewModel::editorChanged)) {
        m_showChangesCommand->notifyCanExecuteChanged();
        m_showDeletedCommand->notifyCanExecuteChanged();
    }
}

// Every failure of the refresh, of any kind, becomes the account's error text instead of leaving
// this task.
QCoro::Task<void> MainViewModel::startAsync()
{
    // The account may go with the application while the refresh waits.
    const QPointer<AccountViewModel> account = this->account();
    try {
        co_await account->refreshAsync();
    } catch (...) {
        if (account)
            account->setError(ErrorText::shortText(std::current_exception()));
    }
}

// Hides values both in the open editor and in the services.
void MainViewModel::hideValues()
{
    if (m_editor)
        m_editor->hideAllValues();
    m_services->hideValues();
}

void MainViewModel::onVaultsChanged()
{
    // The list announces a selection the filter took away itself, once the
    // filter is in place.
    if (m_vaults->isApplyingFilter())
        return;
    const VaultItemViewModel *selected = m_vaults->selected();
    // A reload or a filter that keeps the same vault keeps its editor and values.
    if (selected && m_editor && m_editor->vault().vaultUri == selected->vault().vaultUri)
        return;
    // Values of the vault being left are hidden before its editor is dropped or replaced.
    hideValues();
    if (!selected) {
        setEditor(nullptr);
        return;
    }
    const QPointer<MainViewModel> self(this);
    // The new editor reads the vault list through the same guarded callback the tabs use.
    auto editor = VaultEditorViewModel::create(selected->vault(), m_services, [self]() -> std::vector<VaultInfo> {
        return self ? self->m_vaults->allVaults() : std::vector<VaultInfo>();
    });
    setEditor(editor);
    // The load runs in the background; the editor is already set, so the window shows it while its
    // secrets arrive.
    spawn(editor->loadAsync(), QStringLiteral("Loading the vault's secrets"));
}

void MainViewModel::onVaultsLoaded()
{
    m_compare->syncChoices();
    m_rulesCheck->syncChoices();
}

// On sign-out, values are hidden and both lists are emptied; on sign-in only the vault list loads,
// and the Apps tab waits until it is opened.
void MainViewModel::onAccountChanged()
{
    if (!account()->isSignedIn()) {
        m_services->hideValues();
        // Drops the selection, so the editor closes too.
        m_vaults->clear();
        m_apps->clear();
        return;
    }
    spawn(m_vaults->loadAsync(), QStringLiteral("Loading the vault list"));
}

QCoro::Task<void> MainViewModel::onSettingsChangedAsync()
{
    const QPointer<MainViewModel> self(this);
    co_await startAsync();
    // Stops if this object went away during the refresh, or if the account is no longer signed in.
    if (!self || !account()->isSignedIn())
        co_return;
    // Apps loaded under the old settings are dropped; the Apps tab reloads them the next time it
    // is opened.
    m_apps->clear();
    // A newer generation: it overtakes a load the sign-in started meanwhile.
    co_await m_vaults->loadAsync();
}

void MainViewModel::onSelectedTabChanged(int tab)
{
    if (tab != AppsTab)
        return;
    // Loads only when the apps are neither loaded nor loading and the user is signed in, so
    // switching tabs repeatedly starts no second load.
    if (!m_apps->isLoaded() && !m_apps->isLoading() && account()->isSignedIn())
        spawn(m_apps->loadAsync(), QStringLiteral("Loading the apps"));
}

// Clears the list filter first so the vault's row is present. If no row has the vault's URI,
// nothing is selected and the filter is not passed on.
void MainViewModel::openInEditor(const VaultInfo &vault, const QString &filter)
{
    setSelectedTab(VaultsTab);
    m_vaults->setFilter(QString());
    for (const auto &item : m_vaults->vaults()->rowsAs<VaultItemViewModel>()) {
        if (item->vault().vaultUri != vault.vaultUri)
            continue;
        // Selecting the row goes through onVaultsChanged, which keeps the editor if it already
        // shows this vault, or else creates one.
        m_vaults->setSelected(item.data());
        // On a new editor the filter applies as soon as its load completes.
        if (m_editor)
            m_editor->setFilter(filter);
        return;
    }
}

// Refreshes what the current tab shows. On Vaults with an editor, the editor reloads; on Apps, the
// apps reload; on any other tab, or on Vaults with no editor, the vault list reloads.
QCoro::Task<void> MainViewModel::refreshCurrentAsync()
{
    if (!account()->isSignedIn())
        co_return;
    if (m_selectedTab == VaultsTab && m_editor) {
        // A local copy keeps the editor alive through the await even if a new selection replaces
        // m_editor meanwhile.
        const QSharedPointer<VaultEditorViewModel> editor = m_editor;
        co_await editor->loadAsync();
    } else if (m_selectedTab == AppsTab) {
        co_await m_apps->loadAsync();
    } else {
        co_await m_vaults->loadAsync();
    }
}

void MainViewModel::showChanges()
{
    if (m_editor)
        m_editor->showChangesCommand()->execute();
}

void MainViewModel::showDeleted()
{
    if (m_editor)
        m_editor->showDeletedCommand()->execute();
}

void MainViewModel::toggleAssistant()
{
    setShowAssistant(!m_showAssistant);
}

AssistantContext MainViewModel::assistantContext() const
{
    AssistantContext context;
    context.tool = QStringLiteral("Corvane Key Vault");
    context.platform = QStringLiteral("Azure Key Vault");
    context.dialect = QStringLiteral("Azure CLI");
    context.signedInAs = account()->userNameValue();
    context.selection = selectionText();
    context.objects = objectsText();
    context.differences = differencesText();
    context.rules = KeyVaultActions::rulesText(*m_services);
    return context;
}

// The Compare tab with ticked columns wins, e.g. "comparing dev, prod". Otherwise the open vault
// is used, e.g. "vault kv-a, filtered to db". None is returned when no editor is open.
std::optional<QString> MainViewModel::selectionText() const
{
    if (m_selectedTab == CompareTab && !m_compare->columns().isEmpty())
        return QStringLiteral("comparing ") + m_compare->columns().join(QStringLiteral(", "));
    if (!m_editor)
        return std::nullopt;
    const QString filter = m_editor->filter().trimmed();
    if (filter.isEmpty())
        return QStringLiteral("vault ") + m_editor->vault().name;
    return QStringLiteral("vault ") + m_editor->vault().name + QStringLiteral(", filtered to ") + filter;
}

// One line per secret row, e.g. "DbPassword: updated 2024-05-01, rotate". The part after the comma
// appears only when the row has a tag; there is nothing when no editor is open or it has no rows.
std::optional<QString> MainViewModel::objectsText() const
{
    if (!m_editor || m_editor->secrets()->count() == 0)
        return std::nullopt;
    QStringList lines;
    for (const auto &row : m_editor->secrets()->rowsAs<SecretRowViewModel>())
        lines.append(row->name() + QStringLiteral(": updated ") + row->updated()
                     + (row->hasTag() ? QStringLiteral(", ") + row->tag() : QString()));
    return lines.join(QLatin1Char('\n'));
}

// Given whenever columns and rows exist, whatever tab is selected.
std::optional<QString> MainViewModel::differencesText() const
{
    const QStringList &columns = m_compare->columns();
    if (columns.isEmpty() || m_compare->rows()->count() == 0)
        return std::nullopt;
    QStringList lines;
    for (const auto &row : m_compare->rows()->rowsAs<CompareRowViewModel>()) {
        QStringList cells;
        // Pairs columns and cells up to the shorter of the two, e.g. "DbPassword: dev A, prod B
        // (expected to differ)".
        for (qsizetype i = 0; i < columns.size() && i < row->cells().size(); ++i)
            cells.append(columns[i] + QLatin1Char(' ') + row->cells()[i].text());
        lines.append(row->name() + QStringLiteral(": ") + cells.join(QStringLiteral(", "))
                     + (row->expectedToDiffer() ? QStringLiteral(" (expected to differ)") : QString()));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace CorvaneKeyVault::ViewModels
