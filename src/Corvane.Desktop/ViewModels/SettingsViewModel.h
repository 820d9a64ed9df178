#pragma once

#include "RelayCommand.h"
#include "ViewModelBase.h"

#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Corvane::Desktop::Settings {
class SettingsStore;
}

namespace Corvane::Desktop::ViewModels {

// The settings dialog: a copy of the settings in force, taken when the dialog
// opens and written back only by a save. A refused or failed save keeps the
// dialog open with the reason in `error`; a good one raises `saved`.
class SettingsViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window.")
    Q_PROPERTY(QStringList themeNames READ themeNames CONSTANT)
    Q_PROPERTY(QString tenantId READ tenantId WRITE setTenantId NOTIFY tenantIdChanged)
    Q_PROPERTY(QString rulesFile READ rulesFile WRITE setRulesFile NOTIFY rulesFileChanged)
    Q_PROPERTY(bool useAzureCli READ useAzureCli WRITE setUseAzureCli NOTIFY useAzureCliChanged)
    Q_PROPERTY(int themeIndex READ themeIndex WRITE setThemeIndex NOTIFY themeIndexChanged)
    Q_PROPERTY(bool diagnostics READ diagnostics WRITE setDiagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString logsFolder READ logsFolder CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *saveCommand READ saveCommand CONSTANT)

public:
    // The store outlives the dialog (it lives as long as the application).
    explicit SettingsViewModel(Settings::SettingsStore &store, QObject *parent = nullptr);
    ~SettingsViewModel() override;

    // "Light", "Dark", "System": the order the dialog lists them in.
    static QStringList themeNames();

    const QString &tenantId() const { return m_tenantId; }
    void setTenantId(QString value) { assign(m_tenantId, std::move(value), &SettingsViewModel::tenantIdChanged); }
    const QString &rulesFile() const { return m_rulesFile; }
    void setRulesFile(QString value) { assign(m_rulesFile, std::move(value), &SettingsViewModel::rulesFileChanged); }
    bool useAzureCli() const { return m_useAzureCli; }
    void setUseAzureCli(bool value) { assign(m_useAzureCli, value, &SettingsViewModel::useAzureCliChanged); }
    // -1 when the settings hold a theme that is none of the three.
    int themeIndex() const { return m_themeIndex; }
    void setThemeIndex(int value) { assign(m_themeIndex, value, &SettingsViewModel::themeIndexChanged); }
    bool diagnostics() const { return m_diagnostics; }
    void setDiagnostics(bool value) { assign(m_diagnostics, value, &SettingsViewModel::diagnosticsChanged); }
    QString error() const { return textOf(m_error); }
    bool hasError() const { return m_error.has_value(); }
    static QString logsFolder();

    RelayCommand *saveCommand();

    // Checks and saves; see the dialog's texts in the source.
    void save();

    // The file the picker chose: its local path becomes the rules file; a file
    // with no local path changes nothing.
    Q_INVOKABLE void chooseRulesFile(const QUrl &file);

Q_SIGNALS:
    void tenantIdChanged();
    void rulesFileChanged();
    void useAzureCliChanged();
    void themeIndexChanged();
    void diagnosticsChanged();
    void errorChanged();
    // After a good save: the dialog closes.
    void saved();

private:
    void setError(QString text) { assign(m_error, std::optional(std::move(text)), &SettingsViewModel::errorChanged); }

    Settings::SettingsStore &m_store;
    QString m_tenantId;
    QString m_rulesFile;
    bool m_useAzureCli;
    int m_themeIndex;
    bool m_diagnostics;
    std::optional<QString> m_error;
    RelayCommand *m_saveCommand = nullptr;
};

} // namespace Corvane::Desktop::ViewModels
