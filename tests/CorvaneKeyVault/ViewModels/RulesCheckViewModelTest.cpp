/*
 * Tests the rules check tab. The vaults the hub lists are offered as ticks, a JSON rules file is
 * named in the settings, and checking the ticked vaults gives problem rows and a summary. RulesTab
 * wires the view model the way the main view model does: one callback supplies the vault list, and
 * another records each request to open a vault in the editor. A check first needs a rules file
 * from the settings, then at least one tick, and only then builds vault services. A failed check
 * sets the error but keeps the previous rows and summary.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <CorvaneKeyVault/ViewModels/RulesCheckViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <support/Files.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>
#include <support/VaultTicks.h>

#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Vault::VaultInfo;

namespace {

// "vault/secret: message" per row, not-checked rows marked "(not checked)".
QStringList shownRows(const RulesCheckViewModel &check)
{
    // Rows come in the view model's order, so a comparison also checks how problems are sorted.
    QStringList rows;
    for (const auto &row : check.problems()->rowsAs<RuleProblemViewModel>())
        rows.append(row->vaultName() + u'/' + row->secretName() + QStringLiteral(": ") + row->message()
                    + (row->notChecked() ? QStringLiteral(" (not checked)") : QString()));
    return rows;
}

// Ticks exactly the choice rows whose vault names are given, through the shared test helper.
void tick(RulesCheckViewModel &check, const QStringList &names)
{
    CorvaneTest::tickVaults(*check.choices(), names);
}

// The tab as the main view model sets it up: its tick list follows the hub's
// listed vaults, and the editor notes what it was asked to open.
struct RulesTab
{
    // One request to open a vault in the editor, with the secret name used as the editor's filter.
    struct Opened
    {
        VaultInfo vault;
        QString filter;
    };
    CorvaneTest::KeyVaultTestHub &hub;
    // What the vault list holds; the hub's listed vaults unless a test says otherwise.
    std::function<std::vector<VaultInfo>()> listed;
    // Filled by the open callback below, so tests can see which vault and filter each row asked
    // for.
    QList<Opened> opened;
    // Declared last because members are built in declaration order. syncChoices in the constructor
    // body calls listed, so listed must already exist.
    RulesCheckViewModel check;
    explicit RulesTab(CorvaneTest::KeyVaultTestHub &hub)
        : hub(hub)
        , listed([&hub] { return hub.infos(); })
        , check(
              hub.services, [this] { return listed(); },
              [this](const VaultInfo &vault, const QString &filter) { opened.append({vault, filter}); })
    {
        // Fills the tick list once. When listed or the hub's vaults change later, tests call
        // syncChoices again.
        check.syncChoices();
    }

    // Writes the rules file (single quotes for double ones) and names it in the settings.
    QString useRules(const QByteArray &json)
    {
        // Always the same corvane.json in the hub's folder, so each useRules call overwrites the
        // previous rules.
        const QString path = hub.folder.filePath(QStringLiteral("corvane.json"));
        // Copied because replace works in place; for example {'a': 1} is written as {"a": 1}.
        CorvaneTest::writeFile(path, QByteArray(json).replace('\'', '"'));
        useRulesFile(path);
        return path;
    }
    void useRulesFile(std::optional<QString> path)
    {
        // A fresh settings object, so only rulesFile is set when it is saved through the hub.
        DesktopSettings settings;
        settings.rulesFile = std::move(path);
        hub.settings.save(settings);
    }
};

} // namespace

class RulesCheckViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    void checksTheTickedVaultsAgainstTheRules()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        auto &c = hub.addVault(QStringLiteral("kv-c"));
        auto &unticked = hub.addVault(QStringLiteral("kv-unticked"));
        a.setSecret(QStringLiteral("Db"), QStringLiteral("x"));
        a.setSecret(QStringLiteral("Mode"), QStringLiteral("On"));
        a.setSecret(QStringLiteral("Url"), QStringLiteral("https://a"));
        a.setSecret(QStringLiteral("Key"), QStringLiteral("k"));
        a.setSecret(QStringLiteral("tmp-1"), QStringLiteral("anything"));
        b.setSecret(QStringLiteral("Mode"), QStringLiteral("on"));
        b.setSecret(QStringLiteral("Url"), QStringLiteral("http://b"));
        b.setSecret(QStringLiteral("Key"), QStringLiteral("k"));
        // Although its name matches Mode*, the expected rows hold nothing for this secret.
        b.setSecret(QStringLiteral("Mode-Cert"), QStringLiteral("pem"), {.contentType = QStringLiteral("application/x-pem-file")});
        c.setSecret(QStringLiteral("Db"), QStringLiteral("x"));
        // Disabled, so its value cannot be read; it shows as a not-checked row rather than a
        // problem.
        c.setSecret(QStringLiteral("Mode"), QStringLiteral("On"), {.enabled = false});
        c.setSecret(QStringLiteral("Url"), QStringLiteral("https://c"));
        // Refusing reads of Url makes this row "no permission" and not checked.
        c.forbid(QStringLiteral("Url"));
        // This bad value never appears in the rows, because only ticked vaults are checked.
        unticked.setSecret(QStringLiteral("Mode"), QStringLiteral("bad"));

        RulesTab tab(hub);
        tab.useRules("{'vault': {'secrets': {'Db': {'required': true}, 'Mode*': {'allowed': ['On', 'Off']},"
                     " 'Url': {'pattern': '^https://'}, 'Key': {'differs': true}, 'tmp-*': {'allowed': ['never']}},"
                     " 'ignore': ['tmp-*']}}");
        tick(tab.check, {QStringLiteral("kv-a"), QStringLiteral("kv-b"), QStringLiteral("kv-c")});
        QSignalSpy checking(&tab.check, &RulesCheckViewModel::isCheckingChanged);
        CorvaneTest::wait(tab.check.checkCommand()->executeAsync());
        // isCheckingChanged fires twice: once when checking starts and once when it ends.
        QCOMPARE(checking.size(), 2);
        QVERIFY(!tab.check.isChecking());
        QCOMPARE(tab.check.errorValue(), std::nullopt);
        // Every problem first (missing required names before values), then what was not checked.
        QCOMPARE(shownRows(tab.check), (QStringList{"kv-b/Db: Db is required but missing.",
                                                   "kv-b/Mode: Mode must be one of: On, Off.",
                                                   "kv-b/Url: Url does not match the pattern ^https://.",
                                                   "kv-c/Mode: disabled, so its value cannot be read. (not checked)",
                                                   "kv-c/Url: no permission to read the value. (not checked)"}));
        QCOMPARE(tab.check.summary(), QStringLiteral("3 problems and 2 not checked in 3 vaults. 4 values checked."));

        // A row opens its vault in the editor, filtered to the secret.
        tab.check.problems()->rowAt<RuleProblemViewModel>(4)->openCommand()->execute();
        QCOMPARE(tab.opened.size(), 1);
        QCOMPARE(tab.opened[0].vault, hub.info(c));
        QCOMPARE(tab.opened[0].filter, QStringLiteral("Url"));
    }

    void summaries_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<int>("vaults");
        QTest::addColumn<QString>("summary");
        // Each vault holds M1..M5 = "ok" and the last one also Bad = "no", Locked (unreadable) and Off (disabled).
        QTest::newRow("one vault passes") << QByteArray("{'vault': {'secrets': {'M*': {'allowed': ['ok']}}}}") << 1
                                          << "All 1 vault passes. 5 values checked.";
        QTest::newRow("two vaults pass") << QByteArray("{'vault': {'secrets': {'M1': {'allowed': ['ok']}}}}") << 2
                                         << "All 2 vaults pass. 2 values checked.";
        // Only the last vault holds Bad = "no", which fails ^ok$. That gives one problem, with one
        // value checked.
        QTest::newRow("one problem in two vaults")
            << QByteArray("{'vault': {'secrets': {'Bad': {'pattern': '^ok$'}}}}") << 2
            << "1 problem in 2 vaults. 1 values checked.";
        QTest::newRow("nothing broken but two not checked")
            << QByteArray("{'vault': {'secrets': {'Locked': {'allowed': ['x']}, 'Off': {'allowed': ['x']}}}}") << 1
            << "0 problems and 2 not checked in 1 vault. 0 values checked.";
        // All 3 vaults lack Gone (3 problems), and the last vault's Bad fails 'allowed' (4
        // problems). Its Locked secret cannot be read (1 not checked), so only Bad's value counts
        // as checked.
        QTest::newRow("four problems, one not checked")
            << QByteArray("{'vault': {'secrets': {'Gone': {'required': true}, 'Bad': {'allowed': ['ok']},"
                          " 'Locked': {'pattern': 'x'}}}}")
            << 3 << "4 problems and 1 not checked in 3 vaults. 1 values checked.";
    }
    void summaries()
    {
        QFETCH(QByteArray, rules);
        QFETCH(int, vaults);
        QFETCH(QString, summary);
        CorvaneTest::KeyVaultTestHub hub;
        QStringList names;
        for (int i = 0; i < vaults; ++i) {
            names.append(QStringLiteral("kv-%1").arg(i));
            auto &vault = hub.addVault(names.last());
            for (int m = 1; m <= 5; ++m)
                vault.setSecret(QStringLiteral("M%1").arg(m), QStringLiteral("ok"));
            // Only the last vault gets the extra secrets, so the counts in summaries_data depend
            // on how many vaults there are.
            if (i == vaults - 1) {
                vault.setSecret(QStringLiteral("Bad"), QStringLiteral("no"));
                vault.setSecret(QStringLiteral("Locked"), QStringLiteral("x"));
                vault.forbid(QStringLiteral("Locked"));
                vault.setSecret(QStringLiteral("Off"), QStringLiteral("x"), {.enabled = false});
            }
        }
        RulesTab tab(hub);
        tab.useRules(rules);
        tick(tab.check, names);
        CorvaneTest::wait(tab.check.checkAsync());
        QCOMPARE(tab.check.errorValue(), std::nullopt);
        QCOMPARE(tab.check.summary(), summary);
    }

    void theRulesFileComesBeforeTheTicks()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a"));
        RulesTab tab(hub);
        QCOMPARE(tab.check.rulesFileText(), QStringLiteral("No rules file is set. Choose one in Settings."));
        QSignalSpy checking(&tab.check, &RulesCheckViewModel::isCheckingChanged);
        QSignalSpy shownPath(&tab.check, &RulesCheckViewModel::rulesFileTextChanged);

        CorvaneTest::wait(tab.check.checkAsync());
        // With no rules file set, the check stops at the rules error before looking at the ticks.
        QCOMPARE(tab.check.error(), QStringLiteral("Choose a corvane.json rules file in Settings first."));
        const QString path = tab.useRules("{'vault': {'secrets': {'Db': {'required': true}}}}");
        CorvaneTest::wait(tab.check.checkAsync());
        // Once rules exist but nothing is ticked, the tick error follows. Neither case starts
        // checking or builds a vault service.
        QCOMPARE(tab.check.error(), QStringLiteral("Tick at least one vault to check."));
        QCOMPARE(checking.size(), 0);
        QCOMPARE(hub.vaultServicesMade, 0);
        // Each press of Check shows the settings' path afresh.
        QCOMPARE(shownPath.size(), 2);
        QCOMPARE(tab.check.rulesFileText(), path);
    }

    void aFailedCheckKeepsTheLastRows()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        RulesTab tab(hub);
        const QString path = tab.useRules("{'vault': {'secrets': {'Db': {'required': true}}}}");
        tick(tab.check, {QStringLiteral("kv-a")});
        CorvaneTest::wait(tab.check.checkAsync());
        const QStringList rows{"kv-a/Db: Db is required but missing."};
        const QString summary = QStringLiteral("1 problem in 1 vault. 0 values checked.");
        QCOMPARE(shownRows(tab.check), rows);
        QCOMPARE(tab.check.summary(), summary);

        // Unticked: the tick error, the rows stay.
        tick(tab.check, {});
        CorvaneTest::wait(tab.check.checkAsync());
        QCOMPARE(tab.check.error(), QStringLiteral("Tick at least one vault to check."));
        QCOMPARE(shownRows(tab.check), rows);
        tick(tab.check, {QStringLiteral("kv-a")});

        // A rules file that is gone, one that is empty text, a broken one, a
        // vault behind its firewall.
        const QString gone = hub.folder.filePath(QStringLiteral("gone.json"));
        tab.useRulesFile(gone);
        CorvaneTest::wait(tab.check.checkAsync());
        QCOMPARE(tab.check.error(), QStringLiteral("Rules file not found: ") + gone);
        QCOMPARE(tab.check.rulesFileText(), gone);
        // An empty path still counts as a missing file, so the error ends right after the colon.
        tab.useRulesFile(QString());
        CorvaneTest::wait(tab.check.checkAsync());
        QCOMPARE(tab.check.error(), QStringLiteral("Rules file not found: "));
        // '(' is not a valid pattern, so the check fails with an error that starts with the rules
        // file's path.
        tab.useRules("{'vault': {'secrets': {'Db': {'pattern': '('}}}}");
        CorvaneTest::wait(tab.check.checkAsync());
        QVERIFY2(tab.check.error().startsWith(path), qPrintable(tab.check.error()));
        // Still 1, from the first successful check. Missing, empty and broken rules files are all
        // caught before any vault service is built.
        QCOMPARE(hub.vaultServicesMade, 1);
        tab.useRules("{'vault': {'secrets': {'Db': {'required': true}}}}");
        // Blocks access to kv-a, so the check fails while the vault is read; the earlier row and
        // summary stay.
        a.setFirewall(true);
        CorvaneTest::wait(tab.check.checkAsync());
        QVERIFY2(tab.check.error().startsWith(QStringLiteral("The vault's firewall blocks your")),
                 qPrintable(tab.check.error()));
        QVERIFY(!tab.check.isChecking());
        QCOMPARE(shownRows(tab.check), rows);
        QCOMPARE(tab.check.summary(), summary);

        // The next successful check clears the error and replaces the rows.
        a.setFirewall(false);
        a.setSecret(QStringLiteral("Db"), QStringLiteral("x"));
        CorvaneTest::wait(tab.check.checkAsync());
        QCOMPARE(tab.check.errorValue(), std::nullopt);
        // Db now exists, so nothing is reported. A required name that is present counts no values:
        // "0 values checked".
        QCOMPARE(shownRows(tab.check), QStringList{});
        QCOMPARE(tab.check.summary(), QStringLiteral("All 1 vault passes. 0 values checked."));
    }

    void rowsOpenTheFirstCheckedVaultOfTheirName()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &first = hub.addVault(QStringLiteral("kv-twin"));
        hub.addVault(QStringLiteral("kv-other"), QStringLiteral("eastus"));
        RulesTab tab(hub);
        // Two subscriptions may each hold a vault of the same name.
        tab.listed = [&hub] {
            auto vaults = hub.infos();
            vaults[1].name = QStringLiteral("kv-twin");
            return vaults;
        };
        // Needed because replacing listed does not refresh the tick list by itself.
        tab.check.syncChoices();
        tab.useRules("{'vault': {'secrets': {'Db': {'required': true}}}}");
        tick(tab.check, {QStringLiteral("kv-twin")});
        CorvaneTest::wait(tab.check.checkAsync());
        QCOMPARE(shownRows(tab.check), (QStringList{"kv-twin/Db: Db is required but missing.",
                                                   "kv-twin/Db: Db is required but missing."}));
        for (const auto &row : tab.check.problems()->rowsAs<RuleProblemViewModel>())
            row->open();
        QCOMPARE(tab.opened.size(), 2);
        // Both rows open the first vault listed under kv-twin, even the row for the second vault.
        QCOMPARE(tab.opened[0].vault, hub.info(first));
        QCOMPARE(tab.opened[1].vault, hub.info(first));
    }

    void aRowWithoutACheckedVaultOpensNothing()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a"));
        RulesTab tab(hub);
        // Built directly, with a vault name that is not among the checked vaults.
        RuleProblemViewModel row(&tab.check, QStringLiteral("kv-gone"), QStringLiteral("Db"), QStringLiteral("m"),
                                 std::nullopt, false);
        QVERIFY(!row.hasVault());
        row.openCommand()->execute();
        QCOMPARE(tab.opened.size(), 0);
    }

    void theShownRulesFileFollowsTheSettingsOnEachVaultListLoad()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a"));
        RulesTab tab(hub);
        tick(tab.check, {QStringLiteral("kv-a")});
        QSignalSpy changed(&tab.check, &RulesCheckViewModel::rulesFileTextChanged);
        // Saving the settings alone does not update the shown path; the next vault list load
        // re-reads it.
        tab.useRulesFile(QStringLiteral("/rules/corvane.json"));
        hub.addVault(QStringLiteral("kv-0"));
        tab.check.syncChoices();
        // syncChoices re-reads the settings once, giving exactly one rulesFileTextChanged.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(tab.check.rulesFileText(), QStringLiteral("/rules/corvane.json"));
        QStringList ticks;
        for (const auto &choice : tab.check.choices()->rowsAs<VaultChoiceViewModel>())
            ticks.append(choice->name() + (choice->isChecked() ? QStringLiteral(" [x]") : QString()));
        // The earlier tick survives the reload, and the newly listed vault starts unticked, in
        // listing order.
        QCOMPARE(ticks, (QStringList{"kv-a [x]", "kv-0"}));
    }
};

// Runs the test class; the .moc include supplies the meta-object code for the Q_OBJECT class
// defined in this .cpp.
CORVANE_TEST_MAIN(RulesCheckViewModelTest)
#include "RulesCheckViewModelTest.moc"
