/*
 * Drives the settings dialog through its real QML window as a user would, and checks what reaches
 * a SettingsStore kept in a fresh temporary folder. initTestCase builds one main window that
 * parents every dialog for the whole run, and it sends file URLs opened through QDesktopServices
 * to openedUrl so that they are recorded and never launched. Each test opens the dialog with
 * open(), then acts through clickOn and type, which find controls by object name. cleanup closes
 * any dialog still open, waits for it to go, and resets the store and the app-wide theme so the
 * next test starts clean.
 */
#include <Corvane.Desktop/Diagnostics/LogsFolder.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/Themes/ThemeSwitcher.h>
#include <Corvane.Desktop/Views/SettingsWindow.h>
#include <support/Accessibility.h>
#include <support/DeclaredSize.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>
#include <support/Wait.h>

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;
using Corvane::Desktop::Diagnostics::LogsFolder;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Settings::SettingsStore;
using Corvane::Desktop::Settings::ThemeChoice;
using Corvane::Desktop::Themes::Theme;
using Corvane::Desktop::Themes::ThemeSwitcher;
using Corvane::Desktop::Views::SettingsWindow;

namespace {

// Finds a control by object name; a closed dialog leaves m_window null, and that gives null here
// rather than a dereference.
QQuickItem *part(QQuickWindow *window, const QString &name)
{
    return window ? window->findChild<QQuickItem *>(name) : nullptr;
}

} // namespace

// The settings dialog driven as a user does: clicks, typing, Enter and Escape.
class SettingsWindowTest : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Registered by name in setUrlHandler, so it has to stay a public slot; it records each URL
    // instead of opening it.
    void openedUrl(const QUrl &url) { m_opened << url; }

private Q_SLOTS:
    void initTestCase()
    {
        // The engine outlives every window made from it: cleanupTestCase drops the main window
        // first and the engine last.
        m_engine = CorvaneTest::makeEngine();
        m_main.reset(CorvaneTest::createFromQml<QQuickWindow>(
            *m_engine, "import QtQuick\nWindow { width: 900; height: 760; title: \"Main\" }"));
        QVERIFY(m_main);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // From here on, a file URL opened through QDesktopServices calls openedUrl;
        // cleanupTestCase undoes this.
        QDesktopServices::setUrlHandler(u"file"_s, this, "openedUrl");
    }

    void init()
    {
        // A new folder per test means no desktop.json exists at the start, which
        // cancelAndEscapeKeepTheSettings relies on when it checks that no file was written.
        m_folder = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<SettingsStore>(m_folder->filePath(u"desktop.json"_s));
        m_rules = m_folder->filePath(u"corvane.json"_s);
        // Creates an empty corvane.json so a save pointing at m_rules finds an existing file; the
        // file closes when it goes out of scope.
        QFile rules(m_rules);
        QVERIFY(rules.open(QIODevice::WriteOnly));
    }

    void cleanup()
    {
        if (m_window)
            m_window->close();
        // The QPointer goes null only once the dialog is deleted, so QTRY polls until then.
        QTRY_VERIFY(!m_window); // deleted once closed
        m_store.reset();
        // useTheme and the Dark-theme test change the shared Theme singleton, which outlives each
        // test.
        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
    }

    void looksRightAndEveryControlHasAName()
    {
        // Saved before opening: a tenant, Azure CLI and diagnostics on, and the theme following
        // the system, which the theme box must then show as "System".
        m_store->save(DesktopSettings{u"contoso.onmicrosoft.com"_s, {}, true, ThemeChoice::System, true});
        open();
        // A missing rules file makes the save fail, so the screenshots and accessibility checks
        // also cover the error line.
        type(u"rulesFileBox"_s, u"/home/jane/missing.json"_s);
        clickOn(u"saveButton"_s);
        QVERIFY(part(m_window, u"errorLine"_s)->isVisible());
        // The dialog grows to show the error.
        QTRY_VERIFY(CorvaneTest::cutContent(m_window.data()).isEmpty());

        QCOMPARE(m_window->title(), u"Settings"_s);
        QCOMPARE(m_window->width(), 560);
        // Parented to the main window and window-modal, so it blocks only that window.
        QCOMPARE(m_window->transientParent(), m_main.get());
        QCOMPARE(m_window->modality(), Qt::WindowModal);
        QCOMPARE(part(m_window, u"themeBox"_s)->property("displayText").toString(), u"System"_s);
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.data(), u"settings-window"_s));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.data()));

        // The picker is looked up as a plain QObject because it need not be a visual item.
        QObject *picker = m_window->findChild<QObject *>(u"rulesFilePicker"_s);
        QVERIFY(picker);
        QCOMPARE(picker->property("title").toString(), u"Choose a corvane.json rules file"_s);
        QCOMPARE(picker->property("nameFilters").toStringList(), QStringList{u"Rules file (*.json)"_s});
    }

    // A window manager keeps the dialog within the size it declares, and may
    // hand it another size while its texts settle: the declaration follows the
    // content, the longest error included, never the window's own size.
    void theDeclaredSizeHoldsTheContent_data()
    {
        // Adds one row per theme, giving the bool "dark" column fetched below.
        CorvaneTest::addThemeRows();
    }

    void theDeclaredSizeHoldsTheContent()
    {
        QFETCH(bool, dark);
        CorvaneTest::useTheme(dark);
        open();
        // A long path makes the error line as long as it gets, which is the worst case the
        // declared size must hold.
        type(u"rulesFileBox"_s, u"/home/jane/projects/platform/configuration/key-vault/rules/corvane.json"_s);
        clickOn(u"saveButton"_s);
        QVERIFY(part(m_window, u"errorLine"_s)->isVisible());
        CORVANE_VERIFY_EMPTY(CorvaneTest::cutAtDeclaredSize(m_window.data()));
    }

    void enterInTheTenantBoxSaves()
    {
        open();
        // Leading and trailing spaces are typed on purpose: the stored tenant comes out trimmed.
        type(u"tenantBox"_s, u"  fabrikam.onmicrosoft.com "_s);
        QTest::keyClick(m_window.data(), Qt::Key_Return);
        QTRY_VERIFY(!m_window);
        QCOMPARE(m_store->current().tenantId, u"fabrikam.onmicrosoft.com"_s);
    }

    // A screen reader (or anything driving the window over AT-SPI) ticks a box
    // through its press action; the new state must reach the settings like a click.
    void pressingTheTickBoxesThroughAccessibilitySaves()
    {
        // Without an active accessibility layer, queryAccessibleInterface would give no action
        // interface to press.
        QVERIFY(CorvaneTest::accessibilityIsActive());
        m_store->save(DesktopSettings{{}, {}, false, ThemeChoice::System, false});
        open();
        // Both boxes start unticked from the settings saved above, so one press must tick each.
        for (const auto &name : {u"azureCliBox"_s, u"diagnosticsBox"_s}) {
            QQuickItem *box = part(m_window, name);
            QVERIFY2(box, qPrintable(name));
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // The press takes effect at once, with no event loop turn before the check.
            QVERIFY(box->property("checked").toBool());
        }
        clickOn(u"saveButton"_s);
        QTRY_VERIFY(!m_window);
        QVERIFY(m_store->current().useAzureCli);
        QVERIFY(m_store->current().diagnostics);
    }

    void cancelAndEscapeKeepTheSettings_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelAndEscapeKeepTheSettings()
    {
        QFETCH(bool, byKey);
        open();
        type(u"tenantBox"_s, u"fabrikam"_s);
        clickOn(u"diagnosticsBox"_s);
        if (byKey)
            QTest::keyClick(m_window.data(), Qt::Key_Escape);
        else
            clickOn(u"cancelButton"_s);
        // Nothing is saved: the store still holds the defaults, and no settings file was written
        // to the fresh folder.
        QTRY_VERIFY(!m_window);
        QCOMPARE(m_store->current(), DesktopSettings());
        QVERIFY(!QFile::exists(m_store->path()));

        // The next opening starts again from the settings in force.
        open();
        // A new dialog reads the store again, so the "fabrikam" typed earlier is gone.
        QCOMPARE(part(m_window, u"tenantBox"_s)->property("text").toString(), QString());
    }

    // Choosing Dark and saving turns the app dark at once, before the dialog closes.
    void aNewThemeAppliesBeforeTheDialogCloses()
    {
        // Links the theme to the store, so a saved theme choice changes Theme at once.
        ThemeSwitcher::follow(Theme::instance(), *m_store);
        bool darkWhileOpen = false;
        // The callback runs when the store changes, and records whether the app was already dark
        // while the dialog was still on screen.
        m_store->onChanged(nullptr, [&](const SettingsStore &) {
            darkWhileOpen = Theme::instance()->isDark() && m_window && m_window->isVisible();
        });
        open();
        QQuickItem *themeBox = part(m_window, u"themeBox"_s);
        themeBox->forceActiveFocus();
        QTest::keyClick(m_window.data(), Qt::Key_Up); // from System to Dark
        QCOMPARE(themeBox->property("displayText").toString(), u"Dark"_s);
        // Ticking Azure CLI as well shows that the whole set of settings is saved, not just the
        // theme.
        clickOn(u"azureCliBox"_s);
        clickOn(u"saveButton"_s);
        QTRY_VERIFY(!m_window);
        QVERIFY(darkWhileOpen);
        // Tenant and rules file empty, Azure CLI on, Dark, diagnostics off.
        QCOMPARE(m_store->current(), (DesktopSettings{{}, {}, true, ThemeChoice::Dark, false}));
    }

    void aMissingRulesFileKeepsTheDialogOpen()
    {
        open();
        // A path inside the temporary folder that was never created.
        const QString missing = m_folder->filePath(u"nowhere.json"_s);
        type(u"rulesFileBox"_s, missing);
        clickOn(u"saveButton"_s);
        QQuickItem *error = part(m_window, u"errorLine"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), u"Rules file not found: "_s + missing);
        QVERIFY(m_window->isVisible());

        // Put right, the save goes through.
        QQuickItem *box = part(m_window, u"rulesFileBox"_s);
        // type() adds characters to what is already there, so the bad path is cleared first or the
        // good one would be appended to it.
        box->setProperty("text", QString());
        type(u"rulesFileBox"_s, m_rules);
        clickOn(u"saveButton"_s);
        QTRY_VERIFY(!m_window);
        QCOMPARE(m_store->current().rulesFile, m_rules);
    }

    void openLogsFolderMakesItFirst()
    {
        // Removing the folder first shows that the button creates it before asking for it to be
        // opened.
        QDir(LogsFolder::path()).removeRecursively();
        open();
        QCOMPARE(part(m_window, u"logsFolderText"_s)->property("text").toString(), LogsFolder::path());
        m_opened.clear();
        clickOn(u"logsButton"_s);
        // The open can land after the click returns, so QTRY waits for exactly one recorded URL.
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(LogsFolder::path()));
        QVERIFY(QFileInfo(LogsFolder::path()).isDir());
        QVERIFY(m_window->isVisible());
    }

    void withoutAWindowTheLogsFolderIsNotOpened()
    {
        QDir(LogsFolder::path()).removeRecursively();
        m_opened.clear();
        // With no window the task is ready at once, and no folder is made and no URL opened;
        // settle gives any late open a chance to show up.
        auto task = LogsFolder::openAsync(nullptr);
        QVERIFY(task.isReady());
        CorvaneTest::settle();
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!QFileInfo::exists(LogsFolder::path()));
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"file"_s);
        m_main.reset();
        CorvaneTest::settle();
        m_engine.reset();
    }

private:
    void open()
    {
        // Waiting for focus matters because the key clicks that follow go to whichever window
        // holds focus.
        m_window = SettingsWindow::show(m_main.get(), *m_store);
        QVERIFY(m_window);
        QVERIFY(CorvaneTest::waitForFocus(m_window.data()));
    }

    void clickOn(const QString &name)
    {
        QQuickItem *item = part(m_window, name);
        // Naming the control in the failure message shows which lookup failed.
        QVERIFY2(item, qPrintable(name));
        QVERIFY(CorvaneTest::click(item));
    }

    void type(const QString &box, const QString &text)
    {
        // Clicking the box gives it focus; each character is then sent as one key click through
        // its Latin-1 code.
        clickOn(box);
        QTRY_VERIFY(part(m_window, box)->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(m_window.data(), c.toLatin1());
    }

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_main;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SettingsStore> m_store;
    QString m_rules;
    // Goes null by itself when the dialog is deleted, and the tests use that to tell that the
    // dialog closed.
    QPointer<QQuickWindow> m_window;
    QList<QUrl> m_opened;
};

CORVANE_DESKTOP_TEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
