/*
 * Edits a copy of the stored settings and writes it back on save. The constructor reads each field
 * from the store's current settings, turning absent texts into "" and the theme into an index into
 * ThemeOrder. save reverses this, turning blank texts back into none and a bad index into System,
 * and checks the rules file. It then either sets error or emits saved. The save command is made on
 * first request and owned by this object.
 */
#include "SettingsViewModel.h"

#include <Corvane.Core/IOException.h>
#include <Corvane.Desktop/Diagnostics/LogsFolder.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>

#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Settings::ThemeChoice;

namespace Corvane::Desktop::ViewModels {

namespace {

// The dialog's list order: the default, System, comes last.
constexpr std::array ThemeOrder{ThemeChoice::Light, ThemeChoice::Dark, ThemeChoice::System};

// Linear search over ThemeOrder: Dark gives 1, and a theme not listed gives -1.
int indexOf(ThemeChoice theme)
{
    for (size_t i = 0; i < ThemeOrder.size(); ++i)
        if (ThemeOrder[i] == theme)
            return static_cast<int>(i);
    return -1;
}

} // namespace

SettingsViewModel::SettingsViewModel(Settings::SettingsStore &store, QObject *parent)
    : ViewModelBase(parent)
    , m_store(store)
    , m_tenantId(store.current().tenantId.value_or(QString()))
    , m_rulesFile(store.current().rulesFile.value_or(QString()))
    , m_useAzureCli(store.current().useAzureCli)
    , m_themeIndex(indexOf(store.current().theme))
    , m_diagnostics(store.current().diagnostics)
{
}

SettingsViewModel::~SettingsViewModel() = default;

QStringList SettingsViewModel::themeNames()
{
    return {u"Light"_s, u"Dark"_s, u"System"_s};
}

QString SettingsViewModel::logsFolder()
{
    return Diagnostics::LogsFolder::path();
}

RelayCommand *SettingsViewModel::saveCommand()
{
    if (!m_saveCommand)
        m_saveCommand = new RelayCommand([this] { save(); }, {}, u"Saving the settings"_s, this);
    return m_saveCommand;
}

void SettingsViewModel::save()
{
    // The previous reason stays until a new one replaces it: a good save closes
    // the dialog anyway.
    const QString rules = m_rulesFile.trimmed();
    // A blank path means no rules file and is allowed. A path naming a folder fails, since
    // isFile() accepts only a file.
    if (!rules.isEmpty() && !QFileInfo(rules).isFile()) {
        setError(u"Rules file not found: "_s + rules);
        return;
    }
    const QString tenant = m_tenantId.trimmed();
    // Index 1 gives Dark. Index -1, a theme the dialog could not show, saves as System.
    const ThemeChoice theme =
        m_themeIndex >= 0 && m_themeIndex < int(ThemeOrder.size()) ? ThemeOrder[m_themeIndex] : ThemeChoice::System;
    try {
        m_store.save(DesktopSettings{tenant.isEmpty() ? std::nullopt : std::optional(tenant),
                                     rules.isEmpty() ? std::nullopt : std::optional(rules), m_useAzureCli, theme,
                                     m_diagnostics});
    } catch (const Core::IOException &failure) {
        // The file system's own words; when a follower failed, the file and the
        // settings in force already hold the new values.
        setError(u"Could not save the settings: "_s + failure.message());
        return;
    }
    // Exceptions other than IOException leave here and reach the save command's error report.
    Q_EMIT saved();
}

void SettingsViewModel::chooseRulesFile(const QUrl &file)
{
    if (file.isLocalFile() && !file.toLocalFile().isEmpty())
        setRulesFile(file.toLocalFile());
}

} // namespace Corvane::Desktop::ViewModels
