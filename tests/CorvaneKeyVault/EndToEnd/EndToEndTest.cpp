#include "WindowDriver.h"

#include "support/KeyVaultDesktop.h"

#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/Themes/Theme.h>
#include <Corvane.Assistant/AssistantSecrets.h>
#include <Corvane.Assistant/AssistantSettingsStore.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Identity/OsSecretStore.h>
#include <CorvaneKeyVault/App/App.h>
#include <fakes/FakeCredential.h>
#include <fakes/FakeLogAnalytics.h>
#include <fakes/FakeProviders.h>
#include <fakes/FakeResourceGraph.h>
#include <support/Accessibility.h>
#include <fakes/FakeWebApps.h>
#include <support/KeyVaultTestHub.h>
#include <support/AuditLogs.h>
#include <support/SignedInMain.h>
#include <support/Wait.h>
#include <support/WebApps.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDirIterator>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>

using CorvaneKeyVault::App;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Assistant::AssistantProvider;
using Corvane::Fakes::FakeProviders;
using Corvane::Fakes::FakeResponse;

namespace {

// A value that must never leave the vault except where the user asks to see it.
const QString canary = QStringLiteral("cnry-5e1f0c9a-planted-7d2b");

QString dataFile(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Corvane/") + name;
}

QString settingsFile()
{
    return dataFile(QStringLiteral("desktop.json"));
}

const QString assistantKey = QStringLiteral("sk-ant-e2e-0b5d7e");

void writeSettings(const DesktopSettings &settings)
{
    Corvane::Desktop::Settings::SettingsStore(settingsFile()).save(settings);
}

// What the display's clipboard or primary selection holds, read by the X tool a
// user's other programs would read it with; empty when it holds nothing. The
// events go on meanwhile: when this process owns the selection, it answers it.
QString selectionText(const char *selection)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QLatin1String(selection)});
    if (!QTest::qWaitFor([&xclip] { return xclip.state() == QProcess::NotRunning; }, 5000)) {
        xclip.kill();
        xclip.waitForFinished(1000);
        return QStringLiteral("(xclip did not answer)");
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

// The real application, composed as main() composes it, against the loopback
// test cloud with the stand-in `az` on PATH, a real secret service and one data
// folder for the whole run; every flow starts the application anew and drives it
// only through its windows: items found by what assistive technology reads out,
// real clicks and keys. The last test sweeps everything the run left behind for
// the canary value planted in a vault.
class EndToEndTest : public QObject
{
    Q_OBJECT

    std::optional<CorvaneTest::KeyVaultTestHub> m_cloud;
    std::optional<CorvaneTest::WebApps> m_web;
    std::optional<FakeProviders> m_providers;
    // Over the web apps' Resource Manager: the cloud has one for every path.
    std::optional<Corvane::Fakes::FakeLogAnalytics> m_logs;
    std::unique_ptr<App> m_app;
    Corvane::Fakes::FakeKeyVault *m_dev = nullptr;
    Corvane::Fakes::FakeKeyVault *m_prod = nullptr;
    QList<QUrl> m_browsed;

    // Starts the application; its main window once exposed.
    QQuickWindow *startApp(CorvaneKeyVault::ViewModels::RestartWaits restartWaits = {})
    {
        m_app = std::make_unique<App>(restartWaits);
        if (!m_app->start() || !m_app->mainWindow() || !QTest::qWaitForWindowExposed(m_app->mainWindow()))
            return nullptr;
        return m_app->mainWindow();
    }

    // Started with the remembered az login, its vault list read and counted.
    QQuickWindow *startSignedIn(std::optional<QString> rulesFile = std::nullopt,
                                CorvaneKeyVault::ViewModels::RestartWaits restartWaits = {})
    {
        writeSettings({.rulesFile = rulesFile, .useAzureCli = true});
        QQuickWindow *window = startApp(restartWaits);
        if (!window || !vaultRowsListed(window))
            return nullptr;
        return window;
    }

    // Every listed vault's row is on show, the counted ones with their count.
    static bool vaultRowsListed(QQuickWindow *window)
    {
        return QTest::qWaitFor(
            [window] {
                QQuickItem *list = CorvaneTest::accessibleItems(window, QStringLiteral("Vaults"), QAccessible::List).value(0);
                if (!list)
                    return false;
                const auto dev = CorvaneTest::accessibleItems(list, QStringLiteral("kv-e2e-dev"));
                const auto locked = CorvaneTest::accessibleItems(list, QStringLiteral("kv-e2e-locked"));
                return !dev.isEmpty() && !locked.isEmpty()
                    && CorvaneTest::accessibleDescription(dev.first()).contains(QStringLiteral("secrets"));
            },
            20000);
    }

    qsizetype graphListings() const
    {
        return m_cloud->azure.cloud.requests("POST", Corvane::Fakes::FakeResourceGraph::path).size();
    }

    // Opens the vault by a click on its row; the list of its secrets, once shown.
    QQuickItem *openVault(QQuickWindow *window, const QString &name)
    {
        if (!CorvaneTest::clickOn(window, vaultRow(window, name)))
            return nullptr;
        return CorvaneTest::waitForAccessible(window, QStringLiteral("Secrets"), QAccessible::List);
    }

    // Searches every vault on the Find tab with the text and Enter; the result list.
    static QQuickItem *findSecrets(QQuickWindow *window, const QString &text)
    {
        if (!CorvaneTest::clickNamed(window, QStringLiteral("Find"), QAccessible::PageTab))
            return nullptr;
        QQuickItem *box = CorvaneTest::waitForAccessible(window, QStringLiteral("Find secrets by name"));
        if (!CorvaneTest::typeInto(window, box, text))
            return nullptr;
        QTest::keyClick(window, Qt::Key_Return);
        return CorvaneTest::waitForAccessible(window, QStringLiteral("Secrets found"), QAccessible::List);
    }

    // The open vault's window of that menu entry of the Vault menu.
    static QPointer<QQuickWindow> openFromVaultMenu(QQuickWindow *window, const QString &entry, const char *windowName)
    {
        if (!CorvaneTest::clickNamed(window, QStringLiteral("Vault"), QAccessible::Button)
            || !CorvaneTest::clickNamed(window, entry, QAccessible::MenuItem))
            return nullptr;
        return CorvaneTest::waitForWindow(windowName);
    }

    // Answers Yes in the confirmation (that asks the question, when given); false
    // when none came.
    static bool answerYes(const std::optional<QString> &question = std::nullopt)
    {
        QPointer<QQuickWindow> confirm = CorvaneTest::waitForWindow("ConfirmWindow");
        return confirm && (!question || CorvaneTest::waitForAccessible(confirm.data(), *question))
            && CorvaneTest::clickNamed(confirm, QStringLiteral("Yes"), QAccessible::Button);
    }

    // The row's open edit box, once there is one.
    static QQuickItem *editBox(QQuickItem *rows)
    {
        QQuickItem *box = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QQuickItem *item : CorvaneTest::accessibleItems(rows, QStringLiteral("Value")))
                    if (item->inherits("QQuickTextEdit") && !item->property("readOnly").toBool())
                        box = item;
                return box != nullptr;
            },
            20000);
        return box;
    }

    QQuickItem *vaultRow(QQuickWindow *window, const QString &name)
    {
        QQuickItem *list = CorvaneTest::waitForAccessible(window, QStringLiteral("Vaults"), QAccessible::List);
        return list ? CorvaneTest::waitForAccessible(list, name) : nullptr;
    }

public Q_SLOTS:
    void browse(const QUrl &url) { m_browsed.append(url); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(CorvaneTest::accessibilityIsActive());
        const QByteArray fakes = QByteArrayLiteral(CORVANE_TEST_SOURCE_DIR "/fakes/az");
        qputenv("PATH", fakes + ':' + qgetenv("PATH"));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "browse");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "browse");

        m_cloud.emplace();
        auto &dev = m_cloud->addVault(QStringLiteral("kv-e2e-dev"));
        m_dev = &dev;
        // A day apart: versions made within one second are in no telling order.
        dev.setSecret(QStringLiteral("Api--Key"), QStringLiteral("dev-api-key-first"),
                      {.created = QDateTime::currentDateTimeUtc().addDays(-1)});
        dev.setSecret(QStringLiteral("Api--Key"), QStringLiteral("dev-api-key"));
        dev.setSecret(QStringLiteral("Payments--Token"), canary);
        dev.setSecret(QStringLiteral("Db--Password"), QStringLiteral("dev-db-password"));
        dev.setSecret(QStringLiteral("Feature--Flag"), QStringLiteral("flag-dev-value"));
        auto &prod = m_cloud->addVault(QStringLiteral("kv-e2e-prod"));
        m_prod = &prod;
        prod.setSecret(QStringLiteral("Api--Key"), QStringLiteral("prod-api-key"), {.contentType = QStringLiteral("text/plain")});
        // One value switched off, one the signed-in user may not read.
        prod.setSecret(QStringLiteral("Legacy--Key"), QStringLiteral("prod-legacy-key"), {.enabled = false});
        prod.setSecret(QStringLiteral("Payroll--Key"), QStringLiteral("prod-payroll-key"));
        prod.forbid(QStringLiteral("Payroll--Key"));
        prod.setSecret(QStringLiteral("Feature--Flag"), QStringLiteral("flag-prod-value"));
        // Its firewall refuses every request: it is listed, its secrets are not.
        m_cloud->addVault(QStringLiteral("kv-e2e-locked"), QStringLiteral("northeurope")).setFirewall(true);
        m_web.emplace(*m_cloud);
        m_web->apps.add(QStringLiteral("rg-web"), QStringLiteral("app-e2e-web"));
        // Restarted, it never gets healthy again.
        m_web->apps.add(QStringLiteral("rg-web"), QStringLiteral("app-e2e-down"));
        m_web->apps.setHealth(QStringLiteral("app-e2e-down"), {FakeResponse::empty(503)});
        m_providers.emplace(m_cloud->azure.cloud);

        // The dev vault sends its audit logs to a workspace: who set each secret.
        m_logs.emplace(m_cloud->azure.cloud, m_web->manager);
        const Corvane::Vault::VaultInfo devInfo = m_cloud->info(dev);
        const QString workspace = QStringLiteral("/subscriptions/s1/resourceGroups/rg-logs/providers/"
                                                 "Microsoft.OperationalInsights/workspaces/logs-e2e");
        m_logs->addDiagnosticSetting(devInfo.resourceId, QStringLiteral("to-workspace"), {{"workspaceId", workspace}});
        const QString customer = CorvaneTest::AuditLogs::customerId(devInfo);
        m_logs->addWorkspace(workspace, customer);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_logs->setTable(customer,
                         Corvane::Fakes::FakeLogAnalytics::columns({QStringLiteral("TimeGenerated"), QStringLiteral("Who"),
                                                                    QStringLiteral("OperationName"),
                                                                    QStringLiteral("SecretName")}),
                         nlohmann::ordered_json::array(
                             {CorvaneTest::AuditLogs::row(now, QStringLiteral("ana@contoso.com"), QStringLiteral("SecretSet"),
                                                          QStringLiteral("Db--Password")),
                              CorvaneTest::AuditLogs::row(now.addSecs(-60), QStringLiteral("ana@contoso.com"),
                                                          QStringLiteral("SecretSet"), QStringLiteral("Api--Key"))}));

        // A secret deleted before the run, to recover.
        dev.setSecret(QStringLiteral("Old--Setting"), QStringLiteral("old-setting"));
        Corvane::Vault::VaultService admin(std::make_shared<Corvane::Fakes::FakeCredential>(), m_cloud->azure.http(),
                                           m_cloud->azure.endpoints());
        CorvaneTest::wait(admin.deleteSecretAsync({CorvaneKeyVault::Services::KeyVaultServices::toReference(devInfo)}, QStringLiteral("Old--Setting")));
        QVERIFY(dev.isDeleted(QStringLiteral("Old--Setting")));
        qputenv(Corvane::Core::AzureEndpoints::testCloudVariable, m_cloud->azure.cloud.url().toString().toUtf8());
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        m_providers.reset();
        m_logs.reset();
        m_web.reset();
        m_cloud.reset();
    }

    void cleanup()
    {
        // What the flow set going ends first (a reload after a recovery, the
        // counting of the vaults): a request cut off by the end of the run would
        // leave its work suspended for good. A request is open from the moment
        // the application asks for it, while the network's own thread may not
        // have sent it yet; what an answer sets going next is posted, and then
        // asks in turn.
        if (m_app && m_app->mainViewModel()) {
            const auto quiet = [this] {
                const auto replies = m_app->network().findChildren<QNetworkReply *>();
                return CorvaneTest::settled(*m_app->mainViewModel()) && m_cloud->azure.cloud.inFlight() == 0
                    && std::none_of(replies.begin(), replies.end(),
                                    [](const QNetworkReply *reply) { return !reply->isFinished(); });
            };
            QVERIFY(QTest::qWaitFor(quiet, 60000));
            CorvaneTest::settle();
            QVERIFY(QTest::qWaitFor(quiet, 60000));
        }
        if (m_app && m_app->mainWindow())
            m_app->mainWindow()->close();
        m_app.reset();
        Corvane::Desktop::Diagnostics::ScreenErrors::setHandler({});
    }

    // Signed out at first; turning on "Use az login" in the settings signs in
    // through the Azure CLI and lists the vaults, the one whose firewall refuses
    // its listing without a count. No browser opens.
    void signInThroughAzLoginListsTheVaults()
    {
        QFile::remove(settingsFile());
        QQuickWindow *window = startApp();
        QVERIFY(window);
        QVERIFY(CorvaneTest::waitForAccessible(window, QStringLiteral("Sign in with browser"), QAccessible::Button));

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("File"), QAccessible::Button));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Settings..."), QAccessible::MenuItem));
        QPointer<QQuickWindow> settings = CorvaneTest::waitForWindow("SettingsWindow");
        QVERIFY(settings);
        QVERIFY(CorvaneTest::clickNamed(settings, QStringLiteral("Use az login"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(settings, QStringLiteral("Save"), QAccessible::Button));
        QTRY_VERIFY(!settings || !settings->isVisible());

        QVERIFY(vaultRowsListed(window));
        QVERIFY(CorvaneTest::accessibleItems(window, QStringLiteral("Sign in with browser")).isEmpty());
        QCOMPARE(CorvaneTest::accessibleDescription(vaultRow(window, QStringLiteral("kv-e2e-dev"))),
                 QStringLiteral("West Europe · 4 secrets"));
        QCOMPARE(CorvaneTest::accessibleDescription(vaultRow(window, QStringLiteral("kv-e2e-prod"))),
                 QStringLiteral("West Europe · 4 secrets"));
        // Refused: said as such, never left looking as if it were still counting.
        QCOMPARE(CorvaneTest::accessibleDescription(vaultRow(window, QStringLiteral("kv-e2e-locked"))),
                 QStringLiteral("North Europe · Could not be listed"));
        QVERIFY(m_browsed.isEmpty());
    }

    // In the open vault, Show beside one secret reads and shows that value only;
    // "Show values" reads the rest in one go, a disabled value and one the user
    // may not read shown as such. Turning it off hides every value again, and the
    // primary selection no longer holds a value selected while it was shown.
    void revealOneValueAndShowValues()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QQuickItem *rows = openVault(window, QStringLiteral("kv-e2e-prod"));
        QVERIFY(rows);
        QQuickItem *apiName = CorvaneTest::waitForAccessible(rows, QStringLiteral("Api--Key"));
        QVERIFY(apiName);
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(apiName, QStringLiteral("Show"))));
        QVERIFY2(QTest::qWaitFor([window] { return CorvaneTest::readOut(window).contains(QStringLiteral("prod-api-key")); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QVERIFY(!CorvaneTest::readOut(window).contains(QStringLiteral("prod-legacy-key")));
        QVERIFY(CorvaneTest::besideIn(apiName, QStringLiteral("Hide")));

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Show values")));
        QVERIFY(CorvaneTest::waitForAccessible(rows, QStringLiteral("Disabled")));
        QVERIFY(CorvaneTest::waitForAccessible(rows, QStringLiteral("Not readable with your access")));
        const QString shown = CorvaneTest::readOut(window);
        QVERIFY(!shown.contains(QStringLiteral("prod-legacy-key")));
        QVERIFY(!shown.contains(QStringLiteral("prod-payroll-key")));

        // A shown value selected with the keyboard goes to the primary selection.
        QQuickItem *value = CorvaneTest::besideIn(apiName, QStringLiteral("Value"));
        QVERIFY(value);
        QVERIFY(CorvaneTest::clickOn(window, value));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(selectionText("primary"), QStringLiteral("prod-api-key"));

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Show values")));
        QTRY_VERIFY(!CorvaneTest::readOut(window).contains(QStringLiteral("prod-api-key")));
        QTRY_VERIFY(!selectionText("primary").contains(QStringLiteral("prod-api-key")));
    }

    // Copy in the open vault puts the value on the desktop clipboard without
    // showing it; "Clear clipboard" empties the clipboard again.
    void copyAValueAndClearTheClipboard()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QQuickItem *rows = openVault(window, QStringLiteral("kv-e2e-dev"));
        QVERIFY(rows);
        QQuickItem *name = CorvaneTest::waitForAccessible(rows, QStringLiteral("Payments--Token"));
        QVERIFY(name);
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(name, QStringLiteral("Copy"))));
        // Where the user asked for it, the planted value is allowed.
        QTRY_COMPARE(selectionText("clipboard"), canary);
        QVERIFY(!CorvaneTest::readOut(window).contains(canary));
        QVERIFY2(CorvaneTest::clickNamed(window, QStringLiteral("Clear clipboard")), qPrintable(CorvaneTest::readOut(window)));
        QTRY_VERIFY(!selectionText("clipboard").contains(canary));
    }

    // Edit reads the value into the row's box; Ctrl+Enter asks, then saves a new
    // version with the same content type. Saved again unchanged, the vault
    // already holds it and nothing is written. A value the rules file does not
    // allow is refused before anything is asked or written.
    void editAndSaveKeepingTheContentType()
    {
        const QString rules = dataFile(QStringLiteral("corvane.json"));
        QFile rulesFile(rules);
        QVERIFY(rulesFile.open(QIODevice::WriteOnly));
        rulesFile.write("{\"vault\": {\"secrets\": {\"Api--Key\": {\"allowed\": [\"prod-api-key\", \"prod-api-key-2\"]}}}}");
        rulesFile.close();
        QQuickWindow *window = startSignedIn(rules);
        QVERIFY(window);
        QQuickItem *rows = openVault(window, QStringLiteral("kv-e2e-prod"));
        QVERIFY(rows);
        QQuickItem *name = CorvaneTest::waitForAccessible(rows, QStringLiteral("Api--Key"));
        QVERIFY(name);
        const auto save = [&](const std::optional<QString> &typed) {
            QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(name, QStringLiteral("Edit"))));
            QQuickItem *box = editBox(rows);
            QVERIFY(box);
            QTRY_COMPARE(box->property("text").toString(), m_prod->latestValue(QStringLiteral("Api--Key")).value_or(QString()));
            if (typed)
                QVERIFY(CorvaneTest::typeInto(window, box, *typed));
            else
                QVERIFY(CorvaneTest::clickOn(window, box));
            QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
            QVERIFY(answerYes(QStringLiteral("Save Api--Key in kv-e2e-prod?")));
        };
        save(QStringLiteral("prod-api-key-2"));
        QVERIFY2(QTest::qWaitFor([window] { return CorvaneTest::readOut(window).contains(QStringLiteral("Saved Api--Key as a new version.")); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QCOMPARE(m_prod->latestValue(QStringLiteral("Api--Key")), std::optional<QString>(QStringLiteral("prod-api-key-2")));
        const auto puts = m_cloud->azure.cloud.requests("PUT", QStringLiteral("/secrets/{name}"), QStringLiteral("kv-e2e-prod"));
        QVERIFY(!puts.isEmpty());
        QCOMPARE(QString::fromStdString(puts.last().json().value("contentType", std::string())), QStringLiteral("text/plain"));
        const int versions = m_prod->versions(QStringLiteral("Api--Key")).size();

        save(std::nullopt);
        QVERIFY2(QTest::qWaitFor([window] { return CorvaneTest::readOut(window).contains(
                                                QStringLiteral("Api--Key already holds this value. Nothing was written.")); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QCOMPARE(m_prod->versions(QStringLiteral("Api--Key")).size(), versions);

        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(name, QStringLiteral("Edit"))));
        QQuickItem *box = editBox(rows);
        QVERIFY(box);
        QTRY_VERIFY(!box->property("text").toString().isEmpty());
        QVERIFY(CorvaneTest::typeInto(window, box, QStringLiteral("not-allowed")));
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([window] { return CorvaneTest::readOut(window).contains(QStringLiteral("Nothing was changed.")); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QVERIFY(!CorvaneTest::waitForWindow("ConfirmWindow", 500));
        QCOMPARE(m_prod->versions(QStringLiteral("Api--Key")).size(), versions);
        QTest::keyClick(window, Qt::Key_Escape);
    }

    // Delete from a secret's context menu asks, then deletes it and offers Undo,
    // which recovers it with its versions.
    void deleteAndUndo()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QQuickItem *rows = openVault(window, QStringLiteral("kv-e2e-prod"));
        QVERIFY(rows);
        QQuickItem *name = CorvaneTest::waitForAccessible(rows, QStringLiteral("Legacy--Key"));
        QVERIFY(name);
        QVERIFY(CorvaneTest::clickOn(window, name, Qt::RightButton));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Delete..."), QAccessible::MenuItem));
        QVERIFY(answerYes(QStringLiteral("Delete Legacy--Key from kv-e2e-prod?")));
        QTRY_VERIFY_WITH_TIMEOUT(m_prod->isDeleted(QStringLiteral("Legacy--Key")), 20000);
        QTRY_VERIFY(CorvaneTest::accessibleItems(rows, QStringLiteral("Legacy--Key")).isEmpty());
        QVERIFY2(QTest::qWaitFor([window] { return CorvaneTest::readOut(window).contains(QStringLiteral("Deleted Legacy--Key.")); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Undo")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_prod->isDeleted(QStringLiteral("Legacy--Key")), 20000);
        QVERIFY(CorvaneTest::waitForAccessible(rows, QStringLiteral("Legacy--Key")));
    }

    // Copy beside a secret found in all vaults puts its value on the desktop's
    // clipboard through the clipboard tool, where another program reads it, and
    // never on show; the status line says where it came from.
    void copyAValueToTheClipboard()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QQuickItem *results = findSecrets(window, QStringLiteral("Db--Password"));
        QQuickItem *name = CorvaneTest::waitForAccessible(results, QStringLiteral("Db--Password"));
        QVERIFY(name);
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(name, QStringLiteral("Copy"))));
        QVERIFY(CorvaneTest::waitForAccessible(
            window, QStringLiteral("Copied Db--Password from kv-e2e-dev. Clear the clipboard when you are done.")));
        QTRY_COMPARE(selectionText("clipboard"), QStringLiteral("dev-db-password"));
        QVERIFY(CorvaneTest::accessibleItems(window, QStringLiteral("dev-db-password")).isEmpty());
    }

    // The History button of a secret found in the dev vault opens its versions;
    // "Show who" names who set it from the vault's audit logs; "Roll back" on the
    // older version asks, then makes its value the latest again.
    void historyWithWhoAndRollBack()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QQuickItem *results = findSecrets(window, QStringLiteral("Api--Key"));
        QQuickItem *devCell = CorvaneTest::waitForAccessible(results, QStringLiteral("kv-e2e-dev"));
        QVERIFY(devCell);
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(devCell, QStringLiteral("History"))));

        QPointer<QQuickWindow> history = CorvaneTest::waitForWindow("HistoryWindow");
        QVERIFY(history);
        QVERIFY(CorvaneTest::waitForAccessible(history.data(), QStringLiteral("current")));
        QVERIFY(CorvaneTest::clickNamed(history, QStringLiteral("Show who")));
        QVERIFY(CorvaneTest::waitForAccessible(history.data(), QStringLiteral("ana@contoso.com")));

        QVERIFY(CorvaneTest::clickNamed(history, QStringLiteral("Roll back"), QAccessible::Button));
        // It names the version by its creation time, in local time.
        QVERIFY(answerYes());
        QVERIFY2(QTest::qWaitFor([this] { return m_dev->latestValue(QStringLiteral("Api--Key"))
                                                  == QStringLiteral("dev-api-key-first"); }, 20000),
                 qPrintable(CorvaneTest::readOut(history)));
        QCOMPARE(m_dev->versions(QStringLiteral("Api--Key")).size(), 3);
        if (history)
            history->close();
    }

    // Recent changes of the open vault, from its audit logs: who changed which secret.
    void recentChanges()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QVERIFY(CorvaneTest::clickOn(window, vaultRow(window, QStringLiteral("kv-e2e-dev"))));
        QPointer<QQuickWindow> changes = openFromVaultMenu(window, QStringLiteral("Recent changes"), "RecentChangesWindow");
        QVERIFY(changes);
        QVERIFY(CorvaneTest::waitForAccessible(changes.data(), QStringLiteral("Db--Password")));
        QVERIFY(!CorvaneTest::accessibleItems(changes.data(), QStringLiteral("ana@contoso.com")).isEmpty());
        if (changes)
            changes->close();
    }

    // The open vault's deleted secrets: Recover asks, then brings the secret back.
    void deletedSecretsAndRecover()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QVERIFY(CorvaneTest::clickOn(window, vaultRow(window, QStringLiteral("kv-e2e-dev"))));
        QPointer<QQuickWindow> deleted = openFromVaultMenu(window, QStringLiteral("Deleted secrets"), "DeletedSecretsWindow");
        QVERIFY(deleted);
        QQuickItem *name = CorvaneTest::waitForAccessible(deleted.data(), QStringLiteral("Old--Setting"));
        QVERIFY(name);
        QVERIFY(CorvaneTest::clickOn(deleted, CorvaneTest::besideIn(name, QStringLiteral("Recover"))));
        QVERIFY(answerYes(QStringLiteral("Recover Old--Setting in kv-e2e-dev?")));
        QVERIFY(CorvaneTest::waitForAccessible(deleted.data(), QStringLiteral("Recovered Old--Setting with all its versions.")));
        QVERIFY(!m_dev->isDeleted(QStringLiteral("Old--Setting")));
        if (deleted)
            deleted->close();
    }

    // "Copy to other vaults..." from a secret's More menu: the vaults ticked get
    // the value, copied inside the app and never shown; the vault whose firewall
    // refuses says so on its own line, and the status line counts both.
    void copyToVaultsWithOneRefusing()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QQuickItem *rows = openVault(window, QStringLiteral("kv-e2e-dev"));
        QVERIFY(rows);
        QQuickItem *name = CorvaneTest::waitForAccessible(rows, QStringLiteral("Db--Password"));
        QVERIFY(name);
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(name, QStringLiteral("More"))));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Copy to other vaults..."), QAccessible::MenuItem));
        QPointer<QQuickWindow> copy = CorvaneTest::waitForWindow("CopyToVaultsWindow");
        QVERIFY(copy);
        QVERIFY(CorvaneTest::clickNamed(copy, QStringLiteral("kv-e2e-prod"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(copy, QStringLiteral("kv-e2e-locked"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(copy, QStringLiteral("Copy..."), QAccessible::Button));
        QVERIFY(answerYes());
        QVERIFY2(QTest::qWaitFor([copy] { return copy && CorvaneTest::readOut(copy).contains(
                     QStringLiteral("Copied Db--Password to 1 vault, 0 already the same, 1 failed.")); }, 20000),
                 qPrintable(CorvaneTest::readOut(copy)));
        QVERIFY(CorvaneTest::readOut(copy).contains(QStringLiteral("copied")));
        QVERIFY(CorvaneTest::readOut(copy).contains(QStringLiteral("failed: ")));
        QVERIFY(!CorvaneTest::readOut(copy).contains(QStringLiteral("dev-db-password")));
        QCOMPARE(m_prod->latestValue(QStringLiteral("Db--Password")), std::optional<QString>(QStringLiteral("dev-db-password")));
        QVERIFY(CorvaneTest::clickNamed(copy, QStringLiteral("Close"), QAccessible::Button));
    }

    // Find in all vaults from the Vault menu: a name typed and Enter lists the
    // secret in each vault that holds it, and never the refused vault's.
    void findListsASecretInEveryVault()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Vault"), QAccessible::Button));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Find in all vaults..."), QAccessible::MenuItem));
        QQuickItem *box = CorvaneTest::waitForAccessible(window, QStringLiteral("Find secrets by name"));
        QVERIFY(box);
        QTRY_VERIFY(box->hasActiveFocus());
        CorvaneTest::typeText(window, QStringLiteral("api:key"));
        QTest::keyClick(window, Qt::Key_Return);

        QQuickItem *results = CorvaneTest::waitForAccessible(window, QStringLiteral("Secrets found"), QAccessible::List);
        QVERIFY(results);
        QTRY_COMPARE_WITH_TIMEOUT(CorvaneTest::accessibleItems(results, QStringLiteral("Api--Key")).size(), 2, 20000);
        QVERIFY(!CorvaneTest::accessibleItems(results, QStringLiteral("kv-e2e-dev")).isEmpty());
        QVERIFY(!CorvaneTest::accessibleItems(results, QStringLiteral("kv-e2e-prod")).isEmpty());
        QVERIFY(CorvaneTest::accessibleItems(results, QStringLiteral("Payments--Token")).isEmpty());

        // Empty lists every secret it could read, the canary's name among them,
        // never its value.
        QQuickItem *search = CorvaneTest::waitForAccessible(window, QStringLiteral("Search"), QAccessible::Button);
        QVERIFY(CorvaneTest::typeInto(window, box, QString()));
        QTest::keyClick(window, Qt::Key_Backspace);
        QVERIFY(CorvaneTest::clickOn(window, search));
        QTRY_COMPARE_WITH_TIMEOUT(CorvaneTest::accessibleItems(results, QStringLiteral("Payments--Token")).size(), 1, 20000);
        // Copied to the prod vault by an earlier flow.
        QTRY_COMPARE_WITH_TIMEOUT(CorvaneTest::accessibleItems(results, QStringLiteral("Db--Password")).size(), 2, 20000);
    }

    // Compare ticks two vaults: by name, the secrets not in both read "yes" where
    // they are and "-" where not; by value, letters stand for values that are
    // never shown, "off" for a disabled one and "?" for one the user may not
    // read. A ticked secret is copied from the source chosen in the list to the
    // other vault, and the vaults read the same again.
    void compareByNameAndByValueAndSync()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Compare"), QAccessible::PageTab));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("kv-e2e-dev"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("kv-e2e-prod"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Compare"), QAccessible::Button));

        QQuickItem *rows = CorvaneTest::waitForAccessible(window, QStringLiteral("Compared secrets"), QAccessible::List);
        QVERIFY(rows);
        // The row of a secret: its tick box is named after it, its cells follow.
        const auto cells = [rows](const QString &name) {
            QQuickItem *tick = CorvaneTest::accessibleItems(rows, name, QAccessible::CheckBox).value(0);
            return tick ? CorvaneTest::readOut(tick->parentItem()).split(u'\n').mid(1).join(u' ') : QString();
        };
        QVERIFY2(QTest::qWaitFor([&] { return cells(QStringLiteral("Payments--Token")) == QStringLiteral("Payments--Token yes -"); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QCOMPARE(cells(QStringLiteral("Legacy--Key")), QStringLiteral("Legacy--Key - yes"));
        // Both vaults hold it: by name it is no difference.
        QCOMPARE(cells(QStringLiteral("Feature--Flag")), QString());

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Compare values")));
        QVERIFY2(QTest::qWaitFor([&] { return cells(QStringLiteral("Feature--Flag")) == QStringLiteral("Feature--Flag A B"); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QCOMPARE(cells(QStringLiteral("Legacy--Key")), QStringLiteral("Legacy--Key - off"));
        QCOMPARE(cells(QStringLiteral("Payroll--Key")), QStringLiteral("Payroll--Key - ?"));
        for (const QString &value : {QStringLiteral("flag-dev-value"), QStringLiteral("flag-prod-value"), canary})
            QVERIFY(!CorvaneTest::readOut(window).contains(value));

        // Ticked, copied from prod (chosen in the list) to dev.
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::accessibleItems(rows, QStringLiteral("Feature--Flag"), QAccessible::CheckBox).value(0)));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Copy from"), QAccessible::ComboBox));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("kv-e2e-prod"), QAccessible::ListItem));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Copy to the other vaults..."), QAccessible::Button));
        QVERIFY(answerYes(QStringLiteral("Copy 1 secret from kv-e2e-prod to kv-e2e-dev?")));
        QVERIFY2(QTest::qWaitFor([window] { return CorvaneTest::readOut(window).contains(QStringLiteral(
                     "Copied 1 secret from kv-e2e-prod: 1 written, 0 already the same, 0 failed.")); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QCOMPARE(m_dev->latestValue(QStringLiteral("Feature--Flag")), std::optional<QString>(QStringLiteral("flag-prod-value")));
        // Compared again after the copy: the same value in both, no longer a difference.
        QTRY_COMPARE_WITH_TIMEOUT(cells(QStringLiteral("Feature--Flag")), QString(), 20000);
        QVERIFY(!CorvaneTest::readOut(window).contains(QStringLiteral("flag-prod-value")));
    }

    // Rules check of two vaults against the rules file in the settings: a
    // required secret missing in each, a value breaking its pattern (the message
    // names the rule, never the value) and one the user may not read, left
    // unchecked. Open on a problem shows that secret in the vault editor.
    void rulesCheckAndOpen()
    {
        const QString rules = dataFile(QStringLiteral("rules-e2e.json"));
        QFile rulesFile(rules);
        QVERIFY(rulesFile.open(QIODevice::WriteOnly));
        rulesFile.write("{\"vault\": {\"secrets\": {\"Required--Setting\": {\"required\": true},"
                        " \"Payments--Token\": {\"pattern\": \"^tok-\"}, \"Payroll--Key\": {\"allowed\": [\"x\"]}}}}");
        rulesFile.close();
        QQuickWindow *window = startSignedIn(rules);
        QVERIFY(window);
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Rules check"), QAccessible::PageTab));
        QTRY_VERIFY(CorvaneTest::readOut(window).contains(rules));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("kv-e2e-dev"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("kv-e2e-prod"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Check"), QAccessible::Button));

        QVERIFY2(QTest::qWaitFor([window] { return CorvaneTest::readOut(window).contains(
                     QStringLiteral("3 problems and 1 not checked in 2 vaults.")); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QQuickItem *problems = CorvaneTest::waitForAccessible(window, QStringLiteral("Problems"), QAccessible::List);
        QVERIFY(problems);
        const QString shown = CorvaneTest::readOut(window);
        QCOMPARE(shown.count(QStringLiteral("Required--Setting is required but missing.")), 2);
        QVERIFY(shown.contains(QStringLiteral("Payments--Token does not match the pattern ^tok-.")));
        QVERIFY(shown.contains(QStringLiteral("no permission to read the value.")));
        QVERIFY(!shown.contains(canary));

        QQuickItem *token = CorvaneTest::accessibleItems(problems, QStringLiteral("Payments--Token")).value(0);
        QVERIFY(token);
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(token, QStringLiteral("Open"))));
        QQuickItem *secrets = CorvaneTest::waitForAccessible(window, QStringLiteral("Secrets"), QAccessible::List);
        QVERIFY(secrets);
        QVERIFY(CorvaneTest::waitForAccessible(secrets, QStringLiteral("Payments--Token")));
        QTRY_VERIFY(CorvaneTest::accessibleItems(secrets, QStringLiteral("Api--Key")).isEmpty());
        QVERIFY(!CorvaneTest::readOut(window).contains(canary));
    }

    // The Apps tab lists the app; Restart asks first, then waits for its health
    // check and reports it healthy.
    void appsRestartHealthy()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Apps"), QAccessible::PageTab));
        QQuickItem *app = CorvaneTest::waitForAccessible(window, QStringLiteral("app-e2e-web"));
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(app, QStringLiteral("Restart Production"))));

        QVERIFY(answerYes(QStringLiteral("Restart app-e2e-web in production?")));

        const auto healthy = [window] {
            return CorvaneTest::readOut(window).contains(QStringLiteral("Restarted app-e2e-web. Healthy: status 200 after"));
        };
        QVERIFY2(QTest::qWaitFor(healthy, 30000), qPrintable(CorvaneTest::readOut(window)));
        QCOMPARE(m_cloud->azure.cloud
                     .requests("POST", Corvane::Fakes::FakeWebApps::resourceId(QStringLiteral("rg-web"),
                                                                               QStringLiteral("app-e2e-web"))
                                           + "/restart")
                     .size(),
                 1);
    }

    // An app that answers its health check with 503 until the wait is over: the
    // restart is reported as not healthy, in the error colour, with its last status.
    // (The wait is cut from minutes to seconds for the run.)
    void appsRestartTimedOut()
    {
        using namespace std::chrono_literals;
        QQuickWindow *window = startSignedIn(std::nullopt, {.firstWait = 100ms, .pollInterval = 200ms, .healthTimeout = 2s});
        QVERIFY(window);
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Apps"), QAccessible::PageTab));
        QQuickItem *app = CorvaneTest::waitForAccessible(window, QStringLiteral("app-e2e-down"));
        QVERIFY(app);
        QVERIFY(CorvaneTest::clickOn(window, CorvaneTest::besideIn(app, QStringLiteral("Restart Production"))));
        QVERIFY(answerYes(QStringLiteral("Restart app-e2e-down in production?")));

        const QRegularExpression timedOut(
            QStringLiteral("^Restarted app-e2e-down, but it was not healthy after \\d+ seconds: last status 503\\.$"));
        QQuickItem *result = nullptr;
        QVERIFY2(QTest::qWaitFor([&] { return (result = CorvaneTest::besideInMatching(app, timedOut)) != nullptr; }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        QCOMPARE(result->property("color").value<QColor>(), Corvane::Desktop::Themes::Theme::instance()->errorTextColor());
        const QString downPath = Corvane::Fakes::FakeWebApps::resourceId(QStringLiteral("rg-web"), QStringLiteral("app-e2e-down"));
        QCOMPARE(m_cloud->azure.cloud.requests("POST", downPath + "/restart").size(), 1);
        // The other app was not touched.
        QVERIFY(!CorvaneTest::readOut(window).contains(QStringLiteral("Restarted app-e2e-web")));
    }

    // Saving the settings reloads the vault list. Sign out, while the app signs
    // in through az login, says how to sign out of the Azure CLI instead; turning
    // az login off in the settings signs the app out (nobody signed in through the
    // browser): the vault list is cleared and the sign-in panel shows.
    void settingsSaveReloadsAndSignOutClears()
    {
        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        const qsizetype listingsBefore = graphListings();

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Account"), QAccessible::Button));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Settings..."), QAccessible::MenuItem));
        QPointer<QQuickWindow> settings = CorvaneTest::waitForWindow("SettingsWindow");
        QVERIFY(settings);
        QVERIFY(CorvaneTest::clickNamed(settings, QStringLiteral("Save"), QAccessible::Button));
        QTRY_VERIFY(!settings || !settings->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(graphListings() > listingsBefore, 20000);
        QVERIFY(vaultRowsListed(window));

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Account"), QAccessible::Button));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Sign out"), QAccessible::MenuItem));
        QVERIFY(CorvaneTest::waitForAccessible(
            window, QStringLiteral("Corvane is set to use az login. Run az logout in a terminal to sign out.")));
        QVERIFY(!CorvaneTest::accessibleItems(window, QStringLiteral("kv-e2e-dev")).isEmpty());

        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("File"), QAccessible::Button));
        QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("Settings..."), QAccessible::MenuItem));
        settings = CorvaneTest::waitForWindow("SettingsWindow");
        QVERIFY(settings);
        QVERIFY(CorvaneTest::clickNamed(settings, QStringLiteral("Use az login"), QAccessible::CheckBox));
        QVERIFY(CorvaneTest::clickNamed(settings, QStringLiteral("Save"), QAccessible::Button));
        QTRY_VERIFY(!settings || !settings->isVisible());
        QVERIFY(CorvaneTest::waitForAccessible(window, QStringLiteral("Sign in with browser"), QAccessible::Button));
        QVERIFY(CorvaneTest::accessibleItems(window, QStringLiteral("kv-e2e-dev")).isEmpty());
        QVERIFY(!Corvane::Desktop::Settings::SettingsStore(settingsFile()).load().useAzureCli);
        QVERIFY(m_browsed.isEmpty());
    }

    // The assistant, set up with a key in the secret service and the test cloud's
    // Anthropic origin, answers a question in two rounds: the model asks for the
    // dev vault's secrets (run: their names go back to it, never a value) and for
    // an action the app does not offer (not run: the model is told so), then answers.
    void assistantAnswersThroughTheTestCloud()
    {
        Corvane::Core::Identity::OsSecretStore store;
        Corvane::Assistant::AssistantSecrets secrets(store);
        secrets.set(AssistantProvider::Anthropic, assistantKey);
        Corvane::Assistant::AssistantSettingsStore(dataFile(QStringLiteral("assistant.json")))
            .save({.provider = AssistantProvider::Anthropic,
                   .endpoint = m_providers->url(FakeProviders::Vendor::Anthropic).toString(),
                   .model = QStringLiteral("claude-e2e")});
        m_providers->setKey(FakeProviders::Vendor::Anthropic, assistantKey);
        std::vector<nlohmann::ordered_json> calls{FakeProviders::anthropicStart()};
        for (const auto &event : FakeProviders::anthropicToolUse(0, QStringLiteral("toolu_1"), QStringLiteral("list_secrets"),
                                                                 {QStringLiteral("{\"vault\":\"kv-e2e-dev\"}")}))
            calls.push_back(event);
        for (const auto &event : FakeProviders::anthropicToolUse(1, QStringLiteral("toolu_2"), QStringLiteral("purge_vault"),
                                                                 {QStringLiteral("{\"vault\":\"kv-e2e-dev\"}")}))
            calls.push_back(event);
        for (const auto &event : FakeProviders::anthropicEnd())
            calls.push_back(event);
        m_providers->scriptAnswer(FakeProviders::Vendor::Anthropic, FakeProviders::anthropicEvents(calls));
        const QString answer = QStringLiteral("kv-e2e-dev holds three secrets; nothing was purged.");
        m_providers->scriptAnswer(FakeProviders::Vendor::Anthropic,
                                  FakeProviders::anthropicEvents(FakeProviders::anthropicText({answer})));

        QQuickWindow *window = startSignedIn();
        QVERIFY(window);
        if (CorvaneTest::accessibleItems(window, QStringLiteral("Question")).isEmpty())
            QVERIFY(CorvaneTest::clickNamed(window, QStringLiteral("AI Assistant")));
        QQuickItem *question = CorvaneTest::waitForAccessible(window, QStringLiteral("Question"));
        QVERIFY(question);
        QTRY_VERIFY(question->isEnabled());
        QVERIFY(CorvaneTest::typeInto(window, question, QStringLiteral("What does kv-e2e-dev hold?")));
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);

        QVERIFY2(QTest::qWaitFor([window, answer] { return CorvaneTest::readOut(window).contains(answer); }, 20000),
                 qPrintable(CorvaneTest::readOut(window)));
        const auto requests = m_providers->answerRequests(FakeProviders::Vendor::Anthropic);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].header("x-api-key"), std::optional<QByteArray>(assistantKey.toUtf8()));
        const QByteArray results = requests[1].body;
        QVERIFY2(results.contains("Payments--Token"), results.constData());
        QVERIFY2(results.contains("There is no action called purge_vault."), results.constData());
        QVERIFY(!results.contains("dev-api-key"));
        QVERIFY(secrets.remove(AssistantProvider::Anthropic));
    }

    // After every flow: the planted value is nowhere but in the vault. Not in any
    // file the run left in the home folder (the data folder with its settings,
    // diagnostics logs and crash reports, the configuration and cache folders),
    // not in any request the test cloud recorded other than the vault's own
    // answers, not in the primary selection nor the clipboard.
    void canaryIsNowhere()
    {
        QStringList found;
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        QDirIterator files(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        int swept = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++swept;
            if (file.readAll().contains(canary.toUtf8()))
                found << path;
        }
        QVERIFY2(swept > 0, "the run left no file to sweep");
        QVERIFY(QFile::exists(settingsFile()));
        // The diagnostics log was on all along, and is among the files swept.
        const auto log = Corvane::Core::Diagnostics::DiagnosticLog::path();
        QVERIFY(log && QFile::exists(*log) && log->startsWith(home));
        // The assistant's requests are in the same journal as every other request.
        QVERIFY(!m_providers->answerRequests(FakeProviders::Vendor::Anthropic).isEmpty());
        for (const auto &request : m_cloud->azure.cloud.journal())
            if (request.body.contains(canary.toUtf8()) || request.path.contains(canary) || request.query.contains(canary))
                found << QStringLiteral("a request to ") + request.origin + request.path;
        if (selectionText("primary").contains(canary))
            found << QStringLiteral("the primary selection");
        if (selectionText("clipboard").contains(canary))
            found << QStringLiteral("the clipboard");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

// The diagnostics log is on for the whole run, so the sweep reads it too.
CORVANE_DESKTOP_TEST_MAIN_LOGGED(EndToEndTest)

#include "EndToEndTest.moc"
