/*
 * Tests how ThemeSwitcher and DiagnosticsSwitch follow a SettingsStore: each applies the current
 * settings as soon as it starts following, and again on every save. The store's handlers run in
 * the order they were registered, so a later follower sees state the earlier ones already
 * switched. Each test gets a fresh temporary folder, a store whose file lives there, and a Theme
 * with no parent. Cleanup turns the process-wide log off and clears CORVANE_DIAGNOSTICS, so no log
 * state carries into the next test.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/Diagnostics/DiagnosticsSwitch.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/Themes/Theme.h>
#include <Corvane.Desktop/Themes/ThemeSwitcher.h>
#include <support/TestMain.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Desktop::Diagnostics::DiagnosticsSwitch;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Settings::SettingsStore;
using Corvane::Desktop::Settings::ThemeChoice;
using Corvane::Desktop::Themes::Theme;
using Corvane::Desktop::Themes::ThemeSwitcher;

// Both enums are used as data-table column types, which needs them registered with the meta-type
// system.
Q_DECLARE_METATYPE(ThemeChoice)
Q_DECLARE_METATYPE(Theme::Variant)

namespace {

// Builds default settings that differ only in the theme, so a save changes just that member.
DesktopSettings withTheme(ThemeChoice theme)
{
    DesktopSettings settings;
    settings.theme = theme;
    return settings;
}

DesktopSettings withDiagnostics(bool on)
{
    DesktopSettings settings;
    settings.diagnostics = on;
    return settings;
}

} // namespace

// The theme and the diagnostics log follow the settings: at once, and after each
// save, before anyone who follows after them.
class SettingsFollowersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The variable is cleared before each test because it can keep the log on whatever the setting
    // says, as theEnvironmentKeepsTheLogOn shows.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<SettingsStore>(m_folder->filePath(u"desktop.json"_s));
        m_theme = std::make_unique<Theme>(nullptr);
        qunsetenv("CORVANE_DIAGNOSTICS");
    }

    void cleanup()
    {
        m_store.reset();
        m_theme.reset();
        // DiagnosticLog is global to the process, so a log one test turned on would otherwise
        // still be on in the next.
        DiagnosticLog::turnOff();
        qunsetenv("CORVANE_DIAGNOSTICS");
    }

    void eachChoiceHasItsVariant_data()
    {
        QTest::addColumn<ThemeChoice>("choice");
        QTest::addColumn<Theme::Variant>("variant");
        QTest::newRow("System") << ThemeChoice::System << Theme::Variant::Default;
        QTest::newRow("Light") << ThemeChoice::Light << Theme::Variant::Light;
        QTest::newRow("Dark") << ThemeChoice::Dark << Theme::Variant::Dark;
        // A value outside the enum maps to Default, the same as System, rather than failing.
        QTest::newRow("no such choice") << static_cast<ThemeChoice>(-3) << Theme::Variant::Default;
    }

    void eachChoiceHasItsVariant()
    {
        QFETCH(ThemeChoice, choice);
        QFETCH(Theme::Variant, variant);
        QCOMPARE(ThemeSwitcher::toVariant(choice), variant);
    }

    void theThemeFollowsAtOnceAndOnEverySave()
    {
        m_store->save(withTheme(ThemeChoice::Dark));
        // Following applies the already saved Dark choice at once, before any further save.
        ThemeSwitcher::follow(m_theme.get(), *m_store);
        QCOMPARE(m_theme->requestedVariant(), Theme::Variant::Dark);
        QVERIFY(m_theme->isDark());

        m_store->save(withTheme(ThemeChoice::Light));
        QCOMPARE(m_theme->requestedVariant(), Theme::Variant::Light);
        m_store->save(withTheme(ThemeChoice::System));
        QCOMPARE(m_theme->requestedVariant(), Theme::Variant::Default);
    }

    void theLogFollowsTheSetting()
    {
        // With the setting off, the log stays off. The folder passed here is where the log file is
        // created, as the path check below shows.
        DiagnosticsSwitch::follow(*m_store, m_folder->path());
        QVERIFY(!DiagnosticLog::isOn());

        m_store->save(withDiagnostics(true));
        QVERIFY(DiagnosticLog::isOn());
        const std::optional<QString> first = DiagnosticLog::path();
        QVERIFY(first && first->startsWith(m_folder->path()));

        // Saving again with the log on keeps the same file.
        m_store->save(withDiagnostics(true));
        QCOMPARE(DiagnosticLog::path(), first);
        // Exactly one .log file in the folder shows the second save reused the file instead of
        // opening another.
        QCOMPARE(QDir(m_folder->path()).entryList({u"*.log"_s}, QDir::Files).size(), 1);

        m_store->save(withDiagnostics(false));
        QVERIFY(!DiagnosticLog::isOn());
    }

    // A log the environment asked for stays on while the setting is off.
    void theEnvironmentKeepsTheLogOn_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("staysOn");
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("true") << u"true"_s << true;
        QTest::newRow(" Yes ") << u" Yes "_s << true;
        QTest::newRow("ON") << u"ON"_s << true;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("off") << u"off"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void theEnvironmentKeepsTheLogOn()
    {
        QFETCH(QString, value);
        QFETCH(bool, staysOn);
        // The log is first turned on directly, as the environment would at start-up. Following,
        // then saving on and off, leaves it on only for values read as true, which ignore case and
        // surrounding spaces.
        qputenv("CORVANE_DIAGNOSTICS", value.toUtf8());
        QVERIFY(DiagnosticLog::turnOn(m_folder->path()));
        DiagnosticsSwitch::follow(*m_store, m_folder->path());
        QCOMPARE(DiagnosticLog::isOn(), staysOn);
        m_store->save(withDiagnostics(true));
        m_store->save(withDiagnostics(false));
        QCOMPARE(DiagnosticLog::isOn(), staysOn);
    }

    // Start-up adds the theme, then the diagnostics log, then the main view model:
    // the last sees the theme and the log already switched.
    void followersRunInTheOrderTheyWereAdded()
    {
        ThemeSwitcher::follow(m_theme.get(), *m_store);
        DiagnosticsSwitch::follow(*m_store, m_folder->path());
        QStringList seen;
        // Registered last, this handler sees the changes both followers made during the same save.
        m_store->onChanged(nullptr, [&](const SettingsStore &) {
            seen << (m_theme->isDark() ? u"dark"_s : u"light"_s)
                 << (DiagnosticLog::isOn() ? u"log on"_s : u"log off"_s);
        });
        DesktopSettings settings;
        settings.theme = ThemeChoice::Dark;
        settings.diagnostics = true;
        m_store->save(settings);
        QCOMPARE(seen, (QStringList{u"dark"_s, u"log on"_s}));
        settings.theme = ThemeChoice::Light;
        settings.diagnostics = false;
        m_store->save(settings);
        QCOMPARE(seen, (QStringList{u"dark"_s, u"log on"_s, u"light"_s, u"log off"_s}));
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<Theme> m_theme;
};

CORVANE_GUI_TEST_MAIN(SettingsFollowersTest)
#include "SettingsFollowersTest.moc"
