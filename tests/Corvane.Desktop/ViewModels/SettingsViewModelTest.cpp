/*
 * Tests SettingsViewModel, the settings dialog's view model, against a real SettingsStore that
 * writes desktop.json in a fresh temporary folder for each test. Tests either seed the store and
 * open a view model on it, or edit the view model's fields and then call save() or saveCommand.
 * They read back current(), load(), error() and the saved signal. Saving trims text fields, turns
 * a blank one into none, requires the rules file to exist as a file, and maps the theme index back
 * to a ThemeChoice. A refused or failed save leaves the store and the disk as they were and
 * records the reason in error().
 */
#include <Corvane.Desktop/Diagnostics/LogsFolder.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/ViewModels/SettingsViewModel.h>
#include <support/TestMain.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Settings::SettingsStore;
using Corvane::Desktop::Settings::ThemeChoice;
using Corvane::Desktop::ViewModels::SettingsViewModel;

// These declarations let QTest columns and QFETCH carry these types.
Q_DECLARE_METATYPE(ThemeChoice)
Q_DECLARE_METATYPE(std::optional<QString>)

class SettingsViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new folder per test, so no test ever sees a file saved by an earlier one.
        m_folder = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<SettingsStore>(m_folder->filePath(u"desktop.json"_s));
    }

    void opensWithTheSettingsInForce()
    {
        // Going by the getters checked below, the fields are tenant, rules file, a flag, theme and
        // diagnostics.
        m_store->save(DesktopSettings{u"contoso"_s, u"/srv/corvane.json"_s, true, ThemeChoice::Dark, true});
        const SettingsViewModel vm(*m_store);
        QCOMPARE(vm.tenantId(), u"contoso"_s);
        QCOMPARE(vm.rulesFile(), u"/srv/corvane.json"_s);
        QCOMPARE(vm.useAzureCli(), true);
        // Dark appears at index 1 of the theme list Light, Dark, System.
        QCOMPARE(vm.themeIndex(), 1);
        QCOMPARE(vm.diagnostics(), true);
        QVERIFY(!vm.hasError());
        QCOMPARE(SettingsViewModel::themeNames(), (QStringList{u"Light"_s, u"Dark"_s, u"System"_s}));
        // The view model reports the same folder that LogsFolder::path gives.
        QCOMPARE(vm.logsFolder(), Corvane::Desktop::Diagnostics::LogsFolder::path());
    }

    void theThemeShowsAtItsPlaceInTheList_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("index");
        QTest::addColumn<ThemeChoice>("saved");
        QTest::newRow("System is the third entry") << int(ThemeChoice::System) << 2 << ThemeChoice::System;
        QTest::newRow("Light") << int(ThemeChoice::Light) << 0 << ThemeChoice::Light;
        QTest::newRow("Dark") << int(ThemeChoice::Dark) << 1 << ThemeChoice::Dark;
        // A stored value outside the enum, 7, selects nothing (index -1), and saving then writes
        // System.
        QTest::newRow("no such theme: none selected, saved as System") << 7 << -1 << ThemeChoice::System;
    }

    void theThemeShowsAtItsPlaceInTheList()
    {
        QFETCH(int, theme);
        QFETCH(int, index);
        QFETCH(ThemeChoice, saved);
        // The cast from int lets a row store a theme value outside the enum.
        m_store->save(DesktopSettings{{}, {}, false, static_cast<ThemeChoice>(theme), false});
        SettingsViewModel vm(*m_store);
        QCOMPARE(vm.themeIndex(), index);
        // Saving without any edits writes back the theme read from the selected index.
        vm.save();
        QCOMPARE(m_store->current().theme, saved);
    }

    void blanksAreTrimmedAndEmptyMeansNone_data()
    {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<std::optional<QString>>("savedTenant");
        QTest::newRow("empty") << QString() << std::optional<QString>();
        // Whitespace alone counts as none; padded text is saved trimmed.
        QTest::newRow("blank") << u"  \t "_s << std::optional<QString>();
        QTest::newRow("padded") << u"  contoso.onmicrosoft.com "_s << std::optional(u"contoso.onmicrosoft.com"_s);
    }

    void blanksAreTrimmedAndEmptyMeansNone()
    {
        QFETCH(QString, tenant);
        QFETCH(std::optional<QString>, savedTenant);
        SettingsViewModel vm(*m_store);
        vm.setTenantId(tenant);
        // A rules file made only of whitespace becomes none, is not checked for existence and
        // raises no error.
        vm.setRulesFile(u"   "_s);
        vm.save();
        QCOMPARE(m_store->current().tenantId, savedTenant);
        QCOMPARE(m_store->current().rulesFile, std::nullopt);
        QVERIFY(!vm.hasError());
    }

    void anExistingRulesFileIsSavedTrimmed()
    {
        const QString rules = m_folder->filePath(u"corvane.json"_s);
        QFile file(rules);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file is enough to pass the existence check.
        file.close();

        SettingsViewModel vm(*m_store);
        QSignalSpy saved(&vm, &SettingsViewModel::saved);
        vm.setRulesFile(u"  "_s + rules + u"\t"_s);
        vm.setUseAzureCli(true);
        vm.setDiagnostics(false);
        vm.setThemeIndex(0);
        vm.saveCommand()->execute();
        QCOMPARE(saved.size(), 1);
        // Tenant none, the rules path trimmed, index 0 saved as Light, and the flags as set.
        QCOMPARE(m_store->current(), (DesktopSettings{{}, rules, true, ThemeChoice::Light, false}));
        // Reading the file back gives the same settings, so what was written matches what the
        // store holds in memory.
        QCOMPARE(m_store->load(), m_store->current());
    }

    // A refused save keeps the dialog open and the settings as they were; the
    // reason stays until another replaces it.
    void aMissingRulesFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no such file") << u"missing.json"_s;
        // A folder is refused just as a missing path is.
        QTest::newRow("a folder") << u"folder"_s;
    }

    void aMissingRulesFileIsRefused()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(m_folder->path()).mkdir(u"folder"_s));
        const QString rules = m_folder->filePath(name);
        SettingsViewModel vm(*m_store);
        QSignalSpy saved(&vm, &SettingsViewModel::saved);
        vm.setTenantId(u"contoso"_s);
        vm.setRulesFile(u" "_s + rules + u" "_s);
        vm.save();
        // The message names the trimmed path.
        QCOMPARE(vm.error(), u"Rules file not found: "_s + rules);
        QVERIFY(vm.hasError());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(m_store->current(), DesktopSettings());
        // A refused save writes no file at all.
        QVERIFY(!QFile::exists(m_store->path()));

        // Fixing something else keeps the reason until the next save says otherwise.
        vm.setTenantId(u"fabrikam"_s);
        QCOMPARE(vm.error(), u"Rules file not found: "_s + rules);
        // Clearing the rules file skips the existence check, so this save succeeds and replaces
        // the error.
        vm.setRulesFile(QString());
        vm.save();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(m_store->current().tenantId, u"fabrikam"_s);
    }

    void aFailedWriteSaysWhy()
    {
        // The settings' folder is a file: nothing can be written under it.
        const QString blocker = m_folder->filePath(u"blocker"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The store's path lies under a regular file, so the write fails.
        SettingsStore store(blocker + u"/desktop.json"_s);

        SettingsViewModel vm(store);
        QSignalSpy saved(&vm, &SettingsViewModel::saved);
        vm.setDiagnostics(true);
        vm.save();
        QVERIFY2(vm.error().startsWith(u"Could not save the settings: "_s), qPrintable(vm.error()));
        // Some reason follows the prefix.
        QVERIFY(vm.error().size() > u"Could not save the settings: "_s.size());
        QCOMPARE(saved.size(), 0);
        // A failed write leaves the store's current settings unchanged.
        QCOMPARE(store.current(), DesktopSettings());
    }

    void thePickersFileBecomesTheRulesFile_data()
    {
        QTest::addColumn<QUrl>("picked");
        QTest::addColumn<QString>("rulesFile");
        QTest::newRow("a local file") << QUrl::fromLocalFile(u"/home/jane/corvane.json"_s)
                                      << u"/home/jane/corvane.json"_s;
        // A URL with no local path and an empty URL both leave the previous rules file in place.
        QTest::newRow("no local path") << QUrl(u"https://example.com/corvane.json"_s) << u"before"_s;
        QTest::newRow("nothing picked") << QUrl() << u"before"_s;
    }

    void thePickersFileBecomesTheRulesFile()
    {
        QFETCH(QUrl, picked);
        QFETCH(QString, rulesFile);
        SettingsViewModel vm(*m_store);
        vm.setRulesFile(u"before"_s);
        // A local file URL becomes its plain path.
        vm.chooseRulesFile(picked);
        QCOMPARE(vm.rulesFile(), rulesFile);
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SettingsStore> m_store;
};

CORVANE_TEST_MAIN(SettingsViewModelTest)
#include "SettingsViewModelTest.moc"
