/*
 * Tests the assistant tools that KeyVaultActions offers (list_secrets, compare_vaults,
 * show_history, check_rules and select_secret) against a MainViewModel over four fake vaults.
 * init() builds a new hub for each test and fills kv-dev, kv-prod and kv-test with secrets whose
 * values all contain canary. It leaves kv-empty empty and then starts the main model; cleanup()
 * settles it and drops both. run() calls runAsync as the assistant would and aborts the whole run
 * if an answer carries the canary, so every call also checks that no value leaks. The tests pin
 * exact answer texts, how loose arguments (blanks, letter case, wrong JSON types) are read, rules
 * files set through the settings, and the static text helpers.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <CorvaneKeyVault/ViewModels/KeyVaultActions.h>
#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <support/Files.h>
#include <support/KeyVaultTestHub.h>
#include <support/SignedInMain.h>
#include <support/TestMain.h>
#include <support/VaultTicks.h>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Assistant::AssistantAction;
using Corvane::Assistant::AssistantCall;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Fakes::FakeKeyVault;
using Corvane::Vault::SecretAttention;

namespace {

// Every secret of the fixture holds this value (or its neighbours in `values`):
// it must never come back in any tool's answer.
const QString canary = QStringLiteral("CANARY-d41d8cd98f00b204");

// 10:00 UTC on the given day, so stored dates have a fixed time.
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(10, 0), Qt::UTC);
}

// Formats as yyyy-MM-dd in UTC, matching the dates in the tools' answers.
QString day(const QDateTime &value)
{
    return value.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class KeyVaultActionsTest : public QObject
{
    Q_OBJECT

    std::optional<CorvaneTest::KeyVaultTestHub> m_hub;
    // Reset before the hub in cleanup(), because it is built on the hub's services.
    std::unique_ptr<MainViewModel> m_main;
    // Points into vaults owned by m_hub; valid only until the hub is reset.
    FakeKeyVault *m_dev = nullptr;
    FakeKeyVault *m_prod = nullptr;
    FakeKeyVault *m_test = nullptr;
    // m_recent is one day ago and m_expiry ten days ahead, both computed in init from now, so
    // "expires soon" and "not changed for a year" depend on the run date only through these
    // offsets.
    QDateTime m_recent;
    QDateTime m_expiry;

    // Runs one call as the assistant does; no answer may carry a value.
    QString run(const QString &name, const QByteArray &arguments = QByteArrayLiteral("{}"),
                std::stop_token cancel = {})
    {
        // The call id is fixed and the arguments are passed as raw text. A parse error or a cancel
        // thrown by runAsync comes out of wait() to the caller.
        const QString answer = CorvaneTest::wait(KeyVaultActions::runAsync(
            m_main.get(), m_hub->services, AssistantCall{QStringLiteral("call-1"), name, QString::fromUtf8(arguments)},
            cancel));
        // The value and the word "canary" in any case both count; qFatal ends the process, not
        // only this test.
        if (answer.contains(canary) || answer.contains(QStringLiteral("canary"), Qt::CaseInsensitive))
            qFatal("A tool answered a secret value: %s", qPrintable(answer));
        return answer;
    }

    void openInEditor(FakeKeyVault &vault)
    {
        // Opens the vault in the editor and waits for it to settle, giving tools an "open vault"
        // to fall back on.
        m_main->openInEditor(m_hub->info(vault), QString());
        QVERIFY(m_main->editor());
        CorvaneTest::settle(*m_main);
    }

    // Writes the rules file and names it in the settings (which reloads the list).
    QString useRules(const QByteArray &json)
    {
        // The file is placed in the hub's folder under the name the tools mention.
        const QString path = m_hub->folder.filePath(QStringLiteral("corvane.json"));
        CorvaneTest::writeFile(path, json);
        usePath(path);
        return path;
    }
    void usePath(std::optional<QString> path)
    {
        // Copies, changes and saves the settings; saving makes the app reload rules, and settle
        // waits for that. checkRules passes a blank path, which counts as no file set.
        DesktopSettings settings = m_hub->settings.current();
        settings.rulesFile = std::move(path);
        m_hub->settings.save(settings);
        CorvaneTest::settle(*m_main);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    void init()
    {
        // A fresh hub for every test, since cleanup() reset the last one.
        m_hub.emplace();
        m_recent = QDateTime::currentDateTimeUtc().addDays(-1);
        m_expiry = QDateTime::currentDateTimeUtc().addDays(10);
        m_dev = &m_hub->addVault(QStringLiteral("kv-dev"));
        m_prod = &m_hub->addVault(QStringLiteral("kv-prod"));
        m_test = &m_hub->addVault(QStringLiteral("kv-test"));
        m_hub->addVault(QStringLiteral("kv-empty"));

        // db-password was updated years ago ("not changed for a year"), api-key expires in ten
        // days ("expires soon"), and Old-Flag is disabled.
        m_dev->setSecret(QStringLiteral("db-password"), canary, {.updated = utc(2020, 1, 15)});
        m_dev->setSecret(QStringLiteral("api-key"), canary + "-api", {.updated = m_recent, .expires = m_expiry});
        m_dev->setSecret(QStringLiteral("Old-Flag"), canary + "-off", {.enabled = false, .updated = m_recent});
        m_dev->setSecret(QStringLiteral("feature"), canary + "-on", {.updated = m_recent});

        // kv-prod's db-password equals kv-dev's (same letter), while its feature value differs
        // from kv-dev and kv-test.
        m_prod->setSecret(QStringLiteral("db-password"), canary, {.updated = m_recent});
        m_prod->setSecret(QStringLiteral("feature"), canary + "-off", {.updated = m_recent});

        m_test->setSecret(QStringLiteral("feature"), canary + "-on", {.updated = m_recent});

        // start() loads the vault list; all four vaults, including the empty one, must be known.
        m_main = std::make_unique<MainViewModel>(m_hub->services);
        CorvaneTest::start(*m_main);
        QCOMPARE(m_main->vaults()->allVaults().size(), size_t(4));
    }
    void cleanup()
    {
        // Settles first, so work still running ends before the model and hub are destroyed.
        if (m_main)
            CorvaneTest::settle(*m_main);
        m_main.reset();
        m_hub.reset();
    }

    // One row per offered tool: its index in offered, name, description and JSON schema text.
    void theToolsAreOfferedExactly_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("parameters");

        // Schema shared by show_history and select_secret; only "secret" is required.
        const QString vaultAndSecret = QStringLiteral(
            "{\"type\":\"object\",\"properties\":{\"vault\":{\"type\":\"string\",\"description\":\"The vault's name. "
            "Left out, the vault open in the editor.\"},\"secret\":{\"type\":\"string\",\"description\":\"The secret's "
            "name.\"}},\"required\":[\"secret\"]}");
        QTest::newRow("list_secrets")
            << 0 << "list_secrets"
            << "Lists the secret names in a vault with when each changed, whether it is enabled, when it expires and "
               "what needs attention. Never a value."
            << "{\"type\":\"object\",\"properties\":{\"vault\":{\"type\":\"string\",\"description\":\"The vault's "
               "name. Left out, the vault open in the editor.\"},\"filter\":{\"type\":\"string\",\"description\":"
               "\"Part of a name, to narrow the list.\"}}}";
        QTest::newRow("compare_vaults")
            << 1 << "compare_vaults"
            << "Compares vaults by secret name, or by value as letters where the same letter means the same value, "
               "with the rules file applied. Never shows a value."
            << "{\"type\":\"object\",\"properties\":{\"vaults\":{\"type\":\"array\",\"items\":{\"type\":\"string\"},"
               "\"description\":\"Two or more vault names. Left out, the vaults ticked on the Compare tab, else every "
               "vault.\"},\"values\":{\"type\":\"boolean\",\"description\":\"True to compare values as letters, false "
               "for names only.\"}}}";
        QTest::newRow("show_history")
            << 2 << "show_history"
            << "Reads a secret's versions in one vault, newest first, with letters showing which versions share a "
               "value. Never a value."
            << vaultAndSecret;
        QTest::newRow("check_rules")
            << 3 << "check_rules"
            << "Checks vaults against the corvane.json rules file set in Settings: required secrets missing, and "
               "values that break an allowed or pattern rule."
            << "{\"type\":\"object\",\"properties\":{\"vaults\":{\"type\":\"array\",\"items\":{\"type\":\"string\"},"
               "\"description\":\"The vault names to check. Left out, every vault.\"}}}";
        QTest::newRow("select_secret") << 4 << "select_secret"
                                       << "Opens a vault in the editor, filtered to one secret, so the user sees it."
                                       << vaultAndSecret;
    }
    void theToolsAreOfferedExactly()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, parameters);

        const auto actions = KeyVaultActions::create(m_main.get(), m_hub->services);
        QCOMPARE(actions.offered.size(), 5);
        // Compares the whole action, so any drift in wording or schema text fails.
        QCOMPARE(actions.offered[index], (AssistantAction{name, description, parameters, false}));
        // Every schema is JSON as the providers read it.
        QVERIFY(nlohmann::json::accept(parameters.toStdString()));
        // One list for every assistant.
        QCOMPARE(KeyVaultActions::create(m_main.get(), m_hub->services).offered, actions.offered);
    }

    void listSecrets_data()
    {
        QTest::addColumn<bool>("editorOpen");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("answer");

        // Expected kv-dev list: Old-Flag sorts after feature, so the order ignores letter case.
        // Dates are computed from now as in init.
        const QString all = QStringLiteral("kv-dev: 4 of 4 secrets\n"
                                           "api-key: enabled, updated %1, expires %2, expires soon\n"
                                           "db-password: enabled, updated 2020-01-15, not changed for a year\n"
                                           "feature: enabled, updated %1\n"
                                           "Old-Flag: disabled, updated %1")
                                .arg(day(QDateTime::currentDateTimeUtc().addDays(-1)),
                                     day(QDateTime::currentDateTimeUtc().addDays(10)));
        const QString noVault =
            QStringLiteral("No vault is open. Give the vault's name, or ask the user to pick one in the list.");
        // Empty, blank, array, number, blank-vault and non-string-vault arguments are all read as
        // "no vault given" and fall back to the editor's vault.
        QTest::newRow("the open vault") << true << QByteArray("{}") << all;
        QTest::newRow("empty arguments") << true << QByteArray("") << all;
        QTest::newRow("blank arguments") << true << QByteArray("  \n ") << all;
        QTest::newRow("an array") << true << QByteArray("[\"kv-prod\"]") << all;
        QTest::newRow("a number") << true << QByteArray("42") << all;
        QTest::newRow("a vault of blanks") << true << QByteArray("{\"vault\":\"  \"}") << all;
        QTest::newRow("a vault that is no string") << true << QByteArray("{\"vault\":7}") << all;
        QTest::newRow("no vault open") << false << QByteArray("{}") << noVault;
        QTest::newRow("no vault open, blanks") << false << QByteArray("{\"vault\":\" \"}") << noVault;
        // Vault values are trimmed and matched ignoring case, but property names are exact:
        // "Vault" is ignored, giving noVault.
        QTest::newRow("a vault by name in other case") << false << QByteArray("{\"vault\":\" KV-DEV \"}") << all;
        QTest::newRow("a property name in other case") << false << QByteArray("{\"Vault\":\"kv-dev\"}") << noVault;
        QTest::newRow("an unknown vault")
            << true << QByteArray("{\"vault\":\"kv-nope\"}")
            << "There is no vault called kv-nope. The vaults are kv-dev, kv-empty, kv-prod, kv-test.";
        // The filter is trimmed and matched ignoring case: " PASS " finds only db-password, 1 of
        // 4.
        QTest::newRow("a filter")
            << false << QByteArray("{\"vault\":\"kv-dev\",\"filter\":\" PASS \"}")
            << "kv-dev: 1 of 4 secrets\ndb-password: enabled, updated 2020-01-15, not changed for a year";
        QTest::newRow("a filter that finds nothing") << false << QByteArray("{\"vault\":\"kv-dev\",\"filter\":\"zz\"}")
                                                     << "No secret in kv-dev has zz in its name.";
        QTest::newRow("a filter of blanks") << false << QByteArray("{\"vault\":\"kv-dev\",\"filter\":\"  \"}") << all;
        QTest::newRow("an empty vault") << false << QByteArray("{\"vault\":\"kv-empty\"}") << "kv-empty has no secrets.";
        QTest::newRow("an empty vault with a filter")
            << false << QByteArray("{\"vault\":\"kv-empty\",\"filter\":\"db\"}") << "No secret in kv-empty has db in its name.";
    }
    void listSecrets()
    {
        QFETCH(bool, editorOpen);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, answer);

        if (editorOpen)
            openInEditor(*m_dev);
        // With the editor closed, the answer relies only on the arguments.
        QCOMPARE(run(QStringLiteral("list_secrets"), arguments), answer);
    }

    void aToolNameMustMatchExactly()
    {
        // Tool names are case-sensitive, and an unknown name is answered, not thrown.
        QCOMPARE(run(QStringLiteral("List_Secrets")), QStringLiteral("There is no action called List_Secrets."));
        QCOMPARE(run(QStringLiteral("drop_vault")), QStringLiteral("There is no action called drop_vault."));
    }

    void argumentsThatAreNotJsonFailTheRun()
    {
        bool failed = false;
        try {
            // Truncated JSON is not answered; runAsync throws, and the message contains the
            // parser's "parse error".
            run(QStringLiteral("list_secrets"), QByteArray("{\"vault\":"));
        } catch (const std::exception &error) {
            failed = true;
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("parse error")));
        }
        QVERIFY(failed);
    }

    void aFailureBecomesTheAnswer()
    {
        // A vault failure is caught and turned into text that starts with "The action failed: ".
        m_dev->setFirewall(true);
        const QString answer = run(QStringLiteral("list_secrets"), QByteArray("{\"vault\":\"kv-dev\"}"));
        QVERIFY2(answer.startsWith(QStringLiteral("The action failed: ")), qPrintable(answer));
    }

    void aStopEndsTheRun()
    {
        std::stop_source stop;
        // The stop is requested before the call, so the run throws OperationCanceledException
        // instead of answering.
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(Corvane::Core::OperationCanceledException,
                                 run(QStringLiteral("list_secrets"), QByteArray("{\"vault\":\"kv-dev\"}"), stop.get_token()));
    }

    // Columns: vaults ticked on the Compare tab, the call arguments, and the exact answer.
    void compare_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("answer");

        // By name, only names missing from some vault are listed: 2 of the 4.
        const QString byName = QStringLiteral(
            "Compared kv-dev, kv-prod by name. 2 of 4 secret names are not in every vault.\n"
            "api-key: kv-dev yes, kv-prod missing\n"
            "Old-Flag: kv-dev yes, kv-prod missing");
        QTest::newRow("two by name") << QStringList() << QByteArray("{\"vaults\":[\"kv-dev\",\"KV-PROD\"]}") << byName;
        // "values" must be a JSON boolean; the string "true" is ignored and names are compared.
        QTest::newRow("values as a string compare names")
            << QStringList() << QByteArray("{\"vaults\":[\"kv-dev\",\"kv-prod\"],\"values\":\"true\"}") << byName;
        QTest::newRow("values false") << QStringList() << QByteArray("{\"vaults\":[\"kv-dev\",\"kv-prod\"],\"values\":false}")
                                      << byName;
        // feature holds the same value in kv-dev and kv-test (A) but another in kv-prod (B); "-"
        // marks a missing secret.
        QTest::newRow("by value")
            << QStringList() << QByteArray("{\"vaults\":[\"kv-dev\",\"kv-prod\",\"kv-test\"],\"values\":true}")
            << "Compared kv-dev, kv-prod, kv-test by value; the same letter means the same value, - means missing, "
               "off means disabled. 4 of 4 secrets are missing somewhere or differ.\n"
               "api-key: kv-dev A, kv-prod -, kv-test -\n"
               "db-password: kv-dev A, kv-prod A, kv-test -\n"
               "feature: kv-dev A, kv-prod B, kv-test A\n"
               "Old-Flag: kv-dev off, kv-prod -, kv-test -";
        QTest::newRow("one vault") << QStringList() << QByteArray("{\"vaults\":[\"kv-dev\"]}")
                                   << "Give two or more vaults to compare.";
        QTest::newRow("an unknown vault") << QStringList() << QByteArray("{\"vaults\":[\"kv-dev\",\"kv-nope\"]}")
                                          << "There is no vault called kv-nope. The vaults are kv-dev, kv-empty, kv-prod, kv-test.";
        // With no vaults argument, the ticked vaults are used.
        QTest::newRow("the ticked vaults")
            << QStringList{"kv-prod", "kv-test"} << QByteArray("{}")
            << "Compared kv-prod, kv-test by name. 1 of 2 secret names are not in every vault.\n"
               "db-password: kv-prod yes, kv-test missing";
        QTest::newRow("names win over ticks") << QStringList{"kv-prod", "kv-test"}
                                              << QByteArray("{\"vaults\":[\"kv-dev\",\"kv-prod\"]}") << byName;
        // An empty array counts as left out; with nothing ticked, every vault is compared in name
        // order.
        QTest::newRow("no ticks: every vault")
            << QStringList() << QByteArray("{\"vaults\":[]}")
            << "Compared kv-dev, kv-empty, kv-prod, kv-test by name. 4 of 4 secret names are not in every vault.\n"
               "api-key: kv-dev yes, kv-empty missing, kv-prod missing, kv-test missing\n"
               "db-password: kv-dev yes, kv-empty missing, kv-prod yes, kv-test missing\n"
               "feature: kv-dev yes, kv-empty missing, kv-prod yes, kv-test yes\n"
               "Old-Flag: kv-dev yes, kv-empty missing, kv-prod missing, kv-test missing";
        // A single ticked vault is too few, as is a single named one.
        QTest::newRow("one ticked vault is too few") << QStringList{"kv-prod"} << QByteArray("{}")
                                                     << "Give two or more vaults to compare.";
    }
    void compare()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, answer);

        // Ticks the data row's vaults on the Compare tab before the call.
        CorvaneTest::tickVaults(*m_main->compare()->choices(), ticked);
        QCOMPARE(run(QStringLiteral("compare_vaults"), arguments), answer);
    }

    void compareAppliesTheRulesFile()
    {
        // Rules: db-password is expected to differ between vaults, and names matching api-* are
        // ignored, leaving 3 secrets instead of 4.
        useRules("{ \"vault\": { \"secrets\": { \"db-password\": { \"differs\": true } }, \"ignore\": [\"api-*\"] } }");
        // kv-prod's db-password now differs (B) and is marked "(expected to differ)" instead of
        // being hidden.
        m_prod->setSecret(QStringLiteral("db-password"), canary + "-prod");

        QCOMPARE(run(QStringLiteral("compare_vaults"),
                     QByteArray("{\"vaults\":[\"kv-dev\",\"kv-prod\",\"kv-test\"],\"values\":true}")),
                 QStringLiteral("Compared kv-dev, kv-prod, kv-test by value; the same letter means the same value, - "
                                "means missing, off means disabled. 3 of 3 secrets are missing somewhere or differ.\n"
                                "db-password: kv-dev A, kv-prod B, kv-test - (expected to differ)\n"
                                "feature: kv-dev A, kv-prod B, kv-test A\n"
                                "Old-Flag: kv-dev off, kv-prod -, kv-test -"));
        // By name, with api-key ignored: only Old-Flag is missing from kv-prod, 1 of 3.
        QCOMPARE(run(QStringLiteral("compare_vaults"), QByteArray("{\"vaults\":[\"kv-dev\",\"kv-prod\"]}")),
                 QStringLiteral("Compared kv-dev, kv-prod by name. 1 of 3 secret names are not in every vault.\n"
                                "Old-Flag: kv-dev yes, kv-prod missing"));

        // A rules file that is set but gone fails the comparison.
        const QString gone = m_hub->folder.filePath(QStringLiteral("gone.json"));
        // A rules path that does not exist makes the comparison fail with the path in the message.
        usePath(gone);
        QCOMPARE(run(QStringLiteral("compare_vaults"), QByteArray("{\"vaults\":[\"kv-dev\",\"kv-prod\"]}")),
                 QStringLiteral("The action failed: Rules file not found: ") + gone);
    }

    void atMostEightVaultsAreCompared()
    {
        QStringList names;
        // Ten extra vaults v0 to v9, each with the single secret s.
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("v%1").arg(i);
            m_hub->addVault(name).setSecret(QStringLiteral("s"), canary);
            names.append(name);
        }
        // Reloads the vault list so the new vaults can be named.
        CorvaneTest::wait(m_main->vaults()->loadAsync());
        CorvaneTest::settle(*m_main);

        const auto arguments = [](const QStringList &names) -> QByteArray {
            return QByteArray("{\"vaults\":[\"") + names.join(QStringLiteral("\",\"")).toUtf8() + QByteArray("\"]}");
        };
        // Only the first eight named vaults are compared; v8 and v9 are dropped silently. s is in
        // all of them, so 0 of 1 with nothing listed after the head line.
        QCOMPARE(run(QStringLiteral("compare_vaults"), arguments(names)),
                 QStringLiteral("Compared v0, v1, v2, v3, v4, v5, v6, v7 by name. 0 of 1 secret names are not in every "
                                "vault.\n"));
        // An unknown tenth name still fails the whole call.
        names.last() = QStringLiteral("v-nope");
        // The unknown tenth name still fails the call, so names are checked before the cut to
        // eight.
        QVERIFY(run(QStringLiteral("compare_vaults"), arguments(names))
                    .startsWith(QStringLiteral("There is no vault called v-nope. The vaults are kv-dev, kv-empty")));
        // No names and no ticks: the first eight listed.
        QVERIFY(run(QStringLiteral("compare_vaults"))
                    .startsWith(QStringLiteral("Compared kv-dev, kv-empty, kv-prod, kv-test, v0, v1, v2, v3 by name.")));
    }

    // In the service's order: newest first, a version of unknown age last.
    void showHistory()
    {
        // Four versions: the first and fourth share a value (A), the second has no creation time
        // and is listed last, and the third is disabled (off).
        const QString first = m_prod->setSecret(QStringLiteral("rotated"), canary, {.created = utc(2024, 1, 2)});
        const QString second = m_prod->setSecret(QStringLiteral("rotated"), canary + "-2", {.createdUnknown = true});
        const QString third = m_prod->setSecret(QStringLiteral("rotated"), canary + "-3",
                                                {.enabled = false, .created = utc(2024, 3, 4)});
        const QString fourth = m_prod->setSecret(QStringLiteral("rotated"), canary, {.created = utc(2024, 5, 6)});

        // The secret name is trimmed, and version ids are cut to their first 8 characters.
        QCOMPARE(run(QStringLiteral("show_history"), QByteArray("{\"vault\":\"kv-prod\",\"secret\":\" rotated \"}")),
                 QStringLiteral("rotated in kv-prod: 4 versions, newest first; the same letter means the same value.\n"
                                "%1: created 2024-05-06, enabled, current, value A\n"
                                "%2: created 2024-03-04, disabled, value off\n"
                                "%3: created 2024-01-02, enabled, value A\n"
                                "%4: created unknown, enabled, value B")
                     .arg(fourth.left(8), third.left(8), first.left(8), second.left(8)));
    }

    void showHistoryAsksForWhatIsMissing_data()
    {
        QTest::addColumn<bool>("editorOpen");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("answer");

        // The vault is checked before the secret, so the missing vault is reported first.
        QTest::newRow("no vault before no secret")
            << false << QByteArray("{}")
            << "No vault is open. Give the vault's name, or ask the user to pick one in the list.";
        QTest::newRow("no secret") << true << QByteArray("{}") << "Give the secret's name.";
        QTest::newRow("a secret of blanks") << true << QByteArray("{\"secret\":\"  \"}") << "Give the secret's name.";
        QTest::newRow("an unknown vault") << true << QByteArray("{\"vault\":\"x\",\"secret\":\"db-password\"}")
                                          << "There is no vault called x. The vaults are kv-dev, kv-empty, kv-prod, kv-test.";
    }
    void showHistoryAsksForWhatIsMissing()
    {
        QFETCH(bool, editorOpen);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, answer);

        if (editorOpen)
            openInEditor(*m_dev);
        QCOMPARE(run(QStringLiteral("show_history"), arguments), answer);
    }

    void showHistoryOfTheOpenVault()
    {
        openInEditor(*m_dev);
        // db-password in kv-dev has one version, which is current and gets A.
        const QString answer = run(QStringLiteral("show_history"), QByteArray("{\"secret\":\"db-password\"}"));
        QVERIFY2(answer.startsWith(QStringLiteral("db-password in kv-dev: 1 versions, newest first;")), qPrintable(answer));
        QVERIFY2(answer.endsWith(QStringLiteral(", enabled, current, value A")), qPrintable(answer));
    }

    void checkRules()
    {
        // With no rules file set, the tool answers with a hint instead of failing.
        QCOMPARE(run(QStringLiteral("check_rules")),
                 QStringLiteral("No rules file is set. The user picks a corvane.json file in Settings."));
        // A blank path counts as no file set.
        usePath(QStringLiteral("   "));
        QCOMPARE(run(QStringLiteral("check_rules")),
                 QStringLiteral("No rules file is set. The user picks a corvane.json file in Settings."));

        // With these rules every feature value breaks "allowed" (kv-dev, kv-prod, kv-test: 3), and
        // db-password is missing in kv-test and kv-empty (2), giving 5 problems.
        useRules("{ \"vault\": { \"secrets\": { \"db-password\": { \"required\": true },"
                 " \"feature\": { \"allowed\": [\"on\", \"off\"] } } } }");
        const QString all = run(QStringLiteral("check_rules"));
        QVERIFY2(all.startsWith(QStringLiteral("5 problems on kv-dev, kv-empty, kv-prod, kv-test.\n")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("\nkv-test, db-password: db-password is required but missing.")),
                 qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("\nkv-dev, feature: feature must be one of: on, off.")), qPrintable(all));

        // Values that could not be read are not checked, and the head still counts problems.
        m_test->setSecret(QStringLiteral("db-password"), canary);
        m_test->forbid(QStringLiteral("feature"));
        const QString unchecked = run(QStringLiteral("check_rules"), QByteArray("{\"vaults\":[\"kv-test\"]}"));
        QVERIFY2(unchecked.startsWith(QStringLiteral("0 problems on kv-test.\nkv-test, feature: not checked, ")),
                 qPrintable(unchecked));

        // Only the requirement is left; both named vaults pass, and they are listed in the order
        // given.
        useRules("{ \"vault\": { \"secrets\": { \"db-password\": { \"required\": true } } } }");
        QCOMPARE(run(QStringLiteral("check_rules"), QByteArray("{\"vaults\":[\"kv-prod\",\"kv-dev\"]}")),
                 QStringLiteral("Every rule passed on kv-prod, kv-dev."));
        QCOMPARE(run(QStringLiteral("check_rules"), QByteArray("{\"vaults\":[\"kv-nope\"]}")),
                 QStringLiteral("There is no vault called kv-nope. The vaults are kv-dev, kv-empty, kv-prod, kv-test."));

        const QString gone = m_hub->folder.filePath(QStringLiteral("gone.json"));
        usePath(gone);
        QCOMPARE(run(QStringLiteral("check_rules")), QStringLiteral("The action failed: Rules file not found: ") + gone);
    }

    void selectOpensTheVaultInTheEditor()
    {
        // Starts on another tab with a vault filter, so the call must switch tabs and clear the
        // filter.
        m_main->setSelectedTab(MainViewModel::AppsTab);
        m_main->vaults()->setFilter(QStringLiteral("dev"));

        // The vault is matched ignoring case and the secret is trimmed; the editor filter becomes
        // the secret's name.
        QCOMPARE(run(QStringLiteral("select_secret"), QByteArray("{\"vault\":\"KV-prod\",\"secret\":\" db-password \"}")),
                 QStringLiteral("Opened kv-prod in the editor, filtered to db-password."));
        QCOMPARE(m_main->selectedTab(), int(MainViewModel::VaultsTab));
        QCOMPARE(m_main->vaults()->filter(), QString());
        QVERIFY(m_main->editor());
        QCOMPARE(m_main->editor()->vault().name, QStringLiteral("kv-prod"));
        QCOMPARE(m_main->editor()->filter(), QStringLiteral("db-password"));
        CorvaneTest::settle(*m_main);
        // After the editor loads, the filter leaves one secret.
        QCOMPARE(m_main->editor()->secrets()->count(), 1);
        // Every value stays hidden.
        QVERIFY(!m_main->editor()->showValues());

        // Without a secret, the editor's filter is cleared.
        QCOMPARE(run(QStringLiteral("select_secret"), QByteArray("{\"vault\":\"kv-dev\"}")),
                 QStringLiteral("Opened kv-dev in the editor."));
        QCOMPARE(m_main->editor()->vault().name, QStringLiteral("kv-dev"));
        QCOMPARE(m_main->editor()->filter(), QString());

        // With no arguments, the vault already in the editor is opened again.
        QCOMPARE(run(QStringLiteral("select_secret"), QByteArray("{}")), QStringLiteral("Opened kv-dev in the editor."));
    }

    void rulesTextForTheContext()
    {
        // No file set, a missing file and a folder path all give nullopt.
        QCOMPARE(KeyVaultActions::rulesText(*m_hub->services), std::nullopt);
        usePath(m_hub->folder.filePath(QStringLiteral("missing.json")));
        QCOMPARE(KeyVaultActions::rulesText(*m_hub->services), std::nullopt);
        usePath(m_hub->folder.path());
        QCOMPARE(KeyVaultActions::rulesText(*m_hub->services), std::nullopt);

        // The content is trimmed and prefixed with "From corvane.json:" and a line break.
        useRules("\n  { \"vault\": {} }\n\n");
        QCOMPARE(KeyVaultActions::rulesText(*m_hub->services),
                 std::optional<QString>(QStringLiteral("From corvane.json:\n{ \"vault\": {} }")));

        // 4000 characters after trimming are kept whole; 4001 are cut to 4000 and end with "(cut
        // here)" on its own line.
        const QByteArray exact(4000, 'x');
        useRules("  " + exact + "  ");
        QCOMPARE(KeyVaultActions::rulesText(*m_hub->services),
                 std::optional<QString>(QStringLiteral("From corvane.json:\n") + QString::fromLatin1(exact)));
        useRules(exact + "y");
        QCOMPARE(KeyVaultActions::rulesText(*m_hub->services),
                 std::optional<QString>(QStringLiteral("From corvane.json:\n") + QString::fromLatin1(exact)
                                        + QStringLiteral("\n(cut here)")));
    }

    void textHelpers()
    {
        // A date keeps its own offset: just after midnight at +02:00 is still that day.
        const QDateTime early(QDate(2024, 3, 5), QTime(0, 30), Qt::OffsetFromUTC, 7200);
        QCOMPARE(KeyVaultActions::day(early), QStringLiteral("2024-03-05"));
        QCOMPARE(KeyVaultActions::day(std::nullopt), QStringLiteral("unknown"));
        // Keeps at most the first 8 characters; shorter ids are returned unchanged.
        QCOMPARE(KeyVaultActions::shortVersion(QStringLiteral("0123456789abcdef")), QStringLiteral("01234567"));
        QCOMPARE(KeyVaultActions::shortVersion(QStringLiteral("01234567")), QStringLiteral("01234567"));
        QCOMPARE(KeyVaultActions::shortVersion(QStringLiteral("abc")), QStringLiteral("abc"));
        QCOMPARE(KeyVaultActions::attention(SecretAttention::Stale), QStringLiteral("not changed for a year"));
        QCOMPARE(KeyVaultActions::attention(SecretAttention::ExpiresSoon), QStringLiteral("expires soon"));
        QCOMPARE(KeyVaultActions::attention(SecretAttention::Expired), QStringLiteral("expired"));
        // None yields an empty string, so no attention text is appended.
        QCOMPARE(KeyVaultActions::attention(SecretAttention::None), QString());
        // strings keeps the trimmed, non-blank strings of an array, skipping numbers and blanks,
        // and gives nothing for a non-array. text trims a string and gives nullopt for null or an
        // array.
        const auto arguments = nlohmann::json::parse("{\"v\":[\" a \",3,\"\",\"  \",\"b\"],\"s\":\" x \",\"n\":null}");
        QCOMPARE(KeyVaultActions::strings(arguments, "v"), (QStringList{"a", "b"}));
        QCOMPARE(KeyVaultActions::strings(arguments, "s"), QStringList());
        QCOMPARE(KeyVaultActions::text(arguments, "s"), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(KeyVaultActions::text(arguments, "n"), std::nullopt);
        QCOMPARE(KeyVaultActions::text(arguments, "v"), std::nullopt);
    }
};

// Provides main() that runs this test class.
CORVANE_TEST_MAIN(KeyVaultActionsTest)
#include "KeyVaultActionsTest.moc"
