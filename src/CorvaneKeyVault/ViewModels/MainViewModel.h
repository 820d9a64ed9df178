#pragma once

#include "AppsViewModel.h"
#include "RestartWaits.h"
#include "CompareViewModel.h"
#include "FindViewModel.h"
#include "RulesCheckViewModel.h"
#include "VaultEditorViewModel.h"
#include "VaultListViewModel.h"

#include <Corvane.Assistant/AssistantContext.h>
#include <Corvane.Desktop/ViewModels/AccountViewModel.h>
#include <Corvane.Desktop/ViewModels/AssistantViewModel.h>
#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The main window's model and the root of every other: the five tabs, the
// open vault's editor and the assistant with its context and vault tools. It
// ties them together: the vault list's selection opens the editor, signing in
// loads the vaults and signing out empties every list, a saved setting
// refreshes the account and reloads, F5 refreshes what the current tab shows,
// and every change of editor first hides every value on screen.
class MainViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main view model is made by the application.")
    Q_PROPERTY(Corvane::Desktop::ViewModels::AccountViewModel *account READ account CONSTANT)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::VaultListViewModel *vaults READ vaults CONSTANT)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::FindViewModel *find READ find CONSTANT)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::CompareViewModel *compare READ compare CONSTANT)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::RulesCheckViewModel *rulesCheck READ rulesCheck CONSTANT)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::AppsViewModel *apps READ apps CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AssistantViewModel *assistant READ assistant CONSTANT)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::VaultEditorViewModel *editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(bool hasEditor READ hasEditor NOTIFY editorChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool showAssistant READ showAssistant WRITE setShowAssistant NOTIFY showAssistantChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *toggleAssistantCommand READ toggleAssistantCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCurrentCommand READ refreshCurrentCommand
                   CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *showChangesCommand READ showChangesCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *showDeletedCommand READ showDeletedCommand CONSTANT)

public:
    // The tabs, in their order on screen.
    enum Tab { VaultsTab = 0, FindTab = 1, CompareTab = 2, RulesCheckTab = 3, AppsTab = 4 };
    Q_ENUM(Tab)

    // Loads nothing: startAsync() refreshes the account, whose sign-in then
    // loads the vaults.
    explicit MainViewModel(std::shared_ptr<Services::KeyVaultServices> services, RestartWaits restartWaits = {},
                           QObject *parent = nullptr);
    ~MainViewModel() override;

    // The hub it was made over; the main window opens the settings dialog on its store.
    const std::shared_ptr<Services::KeyVaultServices> &services() const noexcept { return m_services; }
    Corvane::Desktop::ViewModels::AccountViewModel *account() const;
    VaultListViewModel *vaults() const noexcept { return m_vaults; }
    FindViewModel *find() const noexcept { return m_find; }
    CompareViewModel *compare() const noexcept { return m_compare; }
    RulesCheckViewModel *rulesCheck() const noexcept { return m_rulesCheck; }
    AppsViewModel *apps() const noexcept { return m_apps; }
    Corvane::Desktop::ViewModels::AssistantViewModel *assistant() const noexcept { return m_assistant; }
    VaultEditorViewModel *editor() const noexcept { return m_editor.data(); }
    bool hasEditor() const noexcept { return !m_editor.isNull(); }
    int selectedTab() const noexcept { return m_selectedTab; }
    void setSelectedTab(int value);
    bool showAssistant() const noexcept { return m_showAssistant; }
    void setShowAssistant(bool value);

    Corvane::Desktop::ViewModels::RelayCommand *toggleAssistantCommand() const noexcept
    {
        return m_toggleAssistantCommand;
    }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCurrentCommand() const noexcept
    {
        return m_refreshCurrentCommand;
    }
    Corvane::Desktop::ViewModels::RelayCommand *showChangesCommand() const noexcept { return m_showChangesCommand; }
    Corvane::Desktop::ViewModels::RelayCommand *showDeletedCommand() const noexcept { return m_showDeletedCommand; }

    // Refreshes the remembered account; its failure becomes the account's error.
    // Never fails.
    QCoro::Task<void> startAsync();
    // Every value on screen is forgotten: the editor's and every history window's
    // (the main window runs it when minimised).
    Q_INVOKABLE void hideValues();
    // The "Vaults" tab, the vault filter cleared, the vault selected and the
    // editor filtered; a vault not listed stops after the first two.
    void openInEditor(const Corvane::Vault::VaultInfo &vault, const QString &filter);
    // What F5 refreshes: the open editor on the "Vaults" tab, the apps on the
    // "Apps" tab, else the vault list. Nothing while signed out. Never fails.
    QCoro::Task<void> refreshCurrentAsync();
    void showChanges();
    void showDeleted();
    void toggleAssistant();
    // What the user sees, for the assistant: names, dates, tags and letters only.
    Corvane::Assistant::AssistantContext assistantContext() const;

Q_SIGNALS:
    void editorChanged();
    void selectedTabChanged();
    void showAssistantChanged();

private:
    void onVaultsChanged();
    void onVaultsLoaded();
    void onAccountChanged();
    QCoro::Task<void> onSettingsChangedAsync();
    void onSelectedTabChanged(int tab);
    void setEditor(QSharedPointer<VaultEditorViewModel> editor);
    std::optional<QString> selectionText() const;
    std::optional<QString> objectsText() const;
    std::optional<QString> differencesText() const;

    std::shared_ptr<Services::KeyVaultServices> m_services;
    Corvane::Desktop::ViewModels::AssistantViewModel *m_assistant = nullptr;
    VaultListViewModel *m_vaults = nullptr;
    FindViewModel *m_find = nullptr;
    CompareViewModel *m_compare = nullptr;
    RulesCheckViewModel *m_rulesCheck = nullptr;
    AppsViewModel *m_apps = nullptr;
    QSharedPointer<VaultEditorViewModel> m_editor;
    int m_selectedTab = VaultsTab;
    bool m_showAssistant = false;
    Corvane::Desktop::ViewModels::RelayCommand *m_toggleAssistantCommand = nullptr;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_refreshCurrentCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_showChangesCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_showDeletedCommand = nullptr;
};

} // namespace CorvaneKeyVault::ViewModels
