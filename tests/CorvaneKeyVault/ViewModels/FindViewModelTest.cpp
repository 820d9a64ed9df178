/*
 * Checks the find view model, which searches secret names across the listed vaults. `FindTab`
 * wires it to the hub's services, to a lambda returning `vaults` (so a test changes what is
 * searched by assigning that list) and to an open callback that records each request. Tests run
 * searches and compare the formatted rows, summary, problems and error. They also drive each row's
 * open, show-history and copy-value commands. Gates hold service calls to test overlapping
 * searches and a copy that outlives its row.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <CorvaneKeyVault/ViewModels/FindViewModel.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Vault::VaultInfo;

namespace {

// "secret @ vault (region)" per row.
QStringList shownRows(const FindViewModel &find)
{
    // Rows are read in the model's order, so the expected lists also check the order of results.
    QStringList rows;
    for (const auto &row : find.results()->rowsAs<FindRowViewModel>())
        rows.append(row->secretName() + QStringLiteral(" @ ") + row->vaultName() + QStringLiteral(" (")
                    + row->region() + u')');
    return rows;
}

// Returns a null pointer when no row matches both names.
QSharedPointer<FindRowViewModel> shownRow(const FindViewModel &find, const QString &secret, const QString &vault)
{
    for (const auto &row : find.results()->rowsAs<FindRowViewModel>())
        if (row->secretName() == secret && row->vaultName() == vault)
            return row;
    return {};
}

// The tab as the main view model sets it up, with the hub's listed vaults and an
// editor that notes what it was asked to open.
struct FindTab
{
    // One entry per call of the open callback, with the vault and the filter it was given.
    struct Opened
    {
        VaultInfo vault;
        QString filter;
    };
    // Read by the lambda on each search, so a test can clear or reassign it between searches.
    std::vector<VaultInfo> vaults;
    QList<Opened> opened;
    // Declared after `vaults` and `opened`, so both are constructed before the view model that
    // uses them.
    FindViewModel find;
    explicit FindTab(CorvaneTest::KeyVaultTestHub &hub)
        : vaults(hub.infos())
        , find(
              hub.services, [this] { return vaults; },
              [this](const VaultInfo &vault, const QString &filter) { opened.append({vault, filter}); })
    {
    }
};

} // namespace

class FindViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    // Matching ignores case and surrounding spaces, an empty or blank text lists everything, and
    // ':' matches "--". The summary counts matches and the vaults that hold them, e.g. "DB-MAIN"
    // finds Db-Main in kv-a and db-main in kv-b.
    void searchesNamesInEveryVault_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");
        // kv-a rows come before kv-b, and app--key is listed before Db-Main even though Db-Main
        // was stored first.
        const QStringList all{"app--key @ kv-a (West Europe)", "Db-Main @ kv-a (West Europe)",
                              "db-main @ kv-b (East US)", "db-replica @ kv-b (East US)"};
        QTest::newRow("empty lists all") << "" << all << "4 matches in 2 vaults.";
        QTest::newRow("blank lists all") << "   " << all << "4 matches in 2 vaults.";
        QTest::newRow("trimmed, any case") << "  DB-MAIN " << QStringList{all[1], all[2]} << "2 matches in 2 vaults.";
        QTest::newRow("one hit") << "replica" << QStringList{all[3]} << "1 match in 1 vault.";
        QTest::newRow("a colon stands for two dashes") << "app:key" << QStringList{all[0]} << "1 match in 1 vault.";
        QTest::newRow("nothing") << "nothing" << QStringList{} << "0 matches in 0 vaults.";
    }
    void searchesNamesInEveryVault()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QString, summary);
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        // The region is given as "eastus" and shown as "East US"; kv-a uses the hub's default and
        // shows "West Europe".
        auto &b = hub.addVault(QStringLiteral("kv-b"), QStringLiteral("eastus"));
        a.setSecret(QStringLiteral("Db-Main"), QStringLiteral("1"));
        a.setSecret(QStringLiteral("app--key"), QStringLiteral("2"));
        b.setSecret(QStringLiteral("db-main"), QStringLiteral("3"));
        b.setSecret(QStringLiteral("db-replica"), QStringLiteral("4"));
        // Certificates' secrets are never searched.
        b.setSecret(QStringLiteral("db-cert"), QStringLiteral("5"), {.contentType = QStringLiteral("application/x-pkcs12")});
        FindTab tab(hub);
        tab.find.setText(text);
        // Spied after `setText`; a search must toggle `isSearching` exactly twice, on and off.
        QSignalSpy searching(&tab.find, &FindViewModel::isSearchingChanged);
        CorvaneTest::wait(tab.find.searchCommand()->executeAsync());
        QCOMPARE(searching.size(), 2);
        QVERIFY(!tab.find.isSearching());
        QCOMPARE(tab.find.errorValue(), std::nullopt);
        QCOMPARE(shownRows(tab.find), rows);
        QCOMPARE(tab.find.summary(), summary);
        QCOMPARE(tab.find.problemsValue(), std::nullopt);
        QCOMPARE(tab.find.problemsDetailValue(), std::nullopt);
        // The text box keeps what the user typed.
        QCOMPARE(tab.find.text(), text);
    }

    // A vault whose listing is refused is named in the problems line, and its reason goes in the
    // detail, while the search itself reports no error. The detail gives one "name: reason" per
    // vault, separated by a blank line.
    void vaultsThatRefuseTheirListingAreNamedAsProblems()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-walled")).setFirewall(true);
        hub.addVault(QStringLiteral("kv-open")).setSecret(QStringLiteral("db"), QStringLiteral("1"));
        auto &closed = hub.addVault(QStringLiteral("kv-closed"));
        FindTab tab(hub);
        CorvaneTest::wait(tab.find.searchAsync());
        QCOMPARE(tab.find.problems(),
                 QStringLiteral("Not searched, because they could not be listed: kv-walled. Hover for why."));

        closed.setFirewall(true);
        CorvaneTest::wait(tab.find.searchAsync());
        QCOMPARE(tab.find.errorValue(), std::nullopt);
        QCOMPARE(shownRows(tab.find), QStringList{"db @ kv-open (West Europe)"});
        QCOMPARE(tab.find.summary(), QStringLiteral("1 match in 1 vault."));
        QCOMPARE(tab.find.problems(),
                 QStringLiteral("Not searched, because they could not be listed: kv-walled, kv-closed. Hover for why."));
        const QString why = QStringLiteral(": Client address is not authorized and caller is not a trusted service.");
        QCOMPARE(tab.find.problemsDetail(), QStringLiteral("kv-walled") + why + QStringLiteral("\n\nkv-closed") + why);

        // The next search without problems clears both lines.
        hub.unlist(QStringLiteral("kv-walled"));
        hub.unlist(QStringLiteral("kv-closed"));
        // The vaults were removed from the hub, so the tab's list is refreshed before searching
        // again.
        tab.vaults = hub.infos();
        CorvaneTest::wait(tab.find.searchAsync());
        QCOMPARE(tab.find.problemsValue(), std::nullopt);
        QCOMPARE(tab.find.problemsDetailValue(), std::nullopt);
    }

    // A search that fails as a whole keeps the previous rows, summary and problems. With no
    // vaults, it fails without making a service or toggling `isSearching`. When signed out, it
    // fails with the sign-in message.
    void aFailedSearchKeepsTheLastResult()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-walled")).setFirewall(true);
        hub.addVault(QStringLiteral("kv-a")).setSecret(QStringLiteral("db"), QStringLiteral("1"));
        FindTab tab(hub);
        CorvaneTest::wait(tab.find.searchAsync());
        const QStringList rows = shownRows(tab.find);
        const auto problems = tab.find.problemsValue();
        QCOMPARE(rows.size(), 1);
        QVERIFY(problems);

        // No vault listed yet: nothing is asked.
        const auto listed = tab.vaults;
        tab.vaults.clear();
        const int services = hub.vaultServicesMade;
        QSignalSpy searching(&tab.find, &FindViewModel::isSearchingChanged);
        CorvaneTest::wait(tab.find.searchAsync());
        QCOMPARE(tab.find.error(),
                 QStringLiteral("There are no vaults to search yet. Sign in, or refresh the vault list."));
        QCOMPARE(hub.vaultServicesMade, services);
        QCOMPARE(searching.size(), 0);
        QCOMPARE(shownRows(tab.find), rows);

        // Signed out: the search fails as a whole.
        tab.vaults = listed;
        hub.signIn->remembered.reset();
        // The account is refreshed after the sign-in reset, so the next search sees the signed-out
        // state.
        CorvaneTest::wait(hub.account.refreshAsync());
        CorvaneTest::wait(tab.find.searchAsync());
        QCOMPARE(tab.find.error(), QStringLiteral("Sign in to Corvane first."));
        QVERIFY(!tab.find.isSearching());
        QCOMPARE(shownRows(tab.find), rows);
        QCOMPARE(tab.find.summary(), QStringLiteral("1 match in 1 vault."));
        QCOMPARE(tab.find.problemsValue(), problems);
    }

    // While the first search is held at the gate, a second execute makes no new vault service;
    // after release, the single result is shown.
    void aSecondSearchWaitsForTheFirst()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a")).setSecret(QStringLiteral("db"), QStringLiteral("1"));
        FindTab tab(hub);
        CorvaneTest::Gate gate;
        hub.gates.append(&gate);
        tab.find.searchCommand()->execute();
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(tab.find.isSearching());
        tab.find.searchCommand()->execute();
        QCOMPARE(hub.vaultServicesMade, 1);
        gate.open();
        QTRY_VERIFY(!tab.find.isSearching());
        QCOMPARE(shownRows(tab.find), QStringList{"db @ kv-a (West Europe)"});
    }

    // Both vaults hold "db"; opening the kv-b row must pass kv-b's info and the secret name as the
    // filter.
    void openShowsTheRowsVaultFilteredToItsSecret()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a")).setSecret(QStringLiteral("db"), QStringLiteral("1"));
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        b.setSecret(QStringLiteral("db"), QStringLiteral("1"));
        FindTab tab(hub);
        CorvaneTest::wait(tab.find.searchAsync());
        shownRow(tab.find, "db", "kv-b")->openCommand()->execute();
        QCOMPARE(tab.opened.size(), 1);
        QCOMPARE(tab.opened[0].vault, hub.info(b));
        QCOMPARE(tab.opened[0].filter, QStringLiteral("db"));
    }

    // Pressing twice gives two distinct history windows, each loading the row's two versions, and
    // the editor is never opened.
    void eachShowHistoryOpensAWindowOfItsOwnAndLoadsIt()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &b = hub.addVault(QStringLiteral("kv-b"));
        b.setSecret(QStringLiteral("db"), QStringLiteral("1"));
        b.setSecret(QStringLiteral("db"), QStringLiteral("2"));
        FindTab tab(hub);
        CorvaneTest::wait(tab.find.searchAsync());
        const auto row = shownRow(tab.find, "db", "kv-b");
        row->showHistoryCommand()->execute();
        row->showHistoryCommand()->execute();

        QCOMPARE(hub.windows->history.size(), 2);
        QVERIFY(hub.windows->history[0] != hub.windows->history[1]);
        for (const auto &history : hub.windows->history) {
            QCOMPARE(history->secretName(), QStringLiteral("db"));
            QCOMPARE(history->vault(), hub.info(b));
            // The command starts the load without awaiting it, so the loop spins until it ends.
            QTRY_VERIFY(!history->isLoading()); // started, not awaited
            QCOMPARE(history->versions()->count(), 2);
        }
        QVERIFY(tab.opened.isEmpty());
    }

    // The copy puts the latest version on the clipboard and only a message on screen. A refused
    // read and a clipboard failure each set a "Could not copy <name>: " error, and neither changes
    // the earlier status.
    void copyPutsTheValueOnTheClipboardOnly()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        a.setSecret(QStringLiteral("db"), QStringLiteral("old"));
        a.setSecret(QStringLiteral("db"), QStringLiteral("s3cret-value"));
        a.setSecret(QStringLiteral("locked"), QStringLiteral("x"));
        a.forbid(QStringLiteral("locked"));
        FindTab tab(hub);
        CorvaneTest::wait(tab.find.searchAsync());

        CorvaneTest::wait(shownRow(tab.find, "db", "kv-a")->copyValueCommand()->executeAsync());
        QCOMPARE(hub.clipboard.texts, QStringList{"s3cret-value"});
        QCOMPARE(tab.find.status(), QStringLiteral("Copied db from kv-a. Clear the clipboard when you are done."));
        QCOMPARE(tab.find.errorValue(), std::nullopt);

        // A refused read: the status stays, the error says why.
        CorvaneTest::wait(shownRow(tab.find, "locked", "kv-a")->copyValueCommand()->executeAsync());
        QCOMPARE(tab.find.error(), QStringLiteral("Could not copy locked: The user, group or application 'appid=fake' "
                                                  "does not have secrets get permission on key vault 'kv-a'."));
        QCOMPARE(tab.find.status(), QStringLiteral("Copied db from kv-a. Clear the clipboard when you are done."));
        QCOMPARE(hub.clipboard.texts.size(), 1);

        // No clipboard tool.
        hub.clipboard.failure = QStringLiteral("No clipboard tool found. Install wl-clipboard (Wayland) or xclip (X11).");
        CorvaneTest::wait(shownRow(tab.find, "db", "kv-a")->copyValueCommand()->executeAsync());
        QCOMPARE(tab.find.error(), QStringLiteral("Could not copy db: No clipboard tool found. Install wl-clipboard "
                                                  "(Wayland) or xclip (X11)."));
        // Nothing on screen ever held the value.
        QVERIFY(!tab.find.status().contains(QStringLiteral("s3cret")));
    }

    // The copy is held at the gate while a new search drops its row. Once released, it still puts
    // the value on the clipboard and sets the status on the find view model.
    void aCopyOutlivesTheSearchThatDropsItsRow()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &a = hub.addVault(QStringLiteral("kv-a"));
        a.setSecret(QStringLiteral("db"), QStringLiteral("v"));
        FindTab tab(hub);
        CorvaneTest::wait(tab.find.searchAsync());
        CorvaneTest::Gate gate;
        hub.gates.append(&gate);
        shownRow(tab.find, "db", "kv-a")->copyValueCommand()->execute();
        QTRY_COMPARE(gate.waiting(), 1);

        tab.find.setText(QStringLiteral("nothing"));
        CorvaneTest::wait(tab.find.searchAsync());
        QCOMPARE(tab.find.results()->count(), 0);
        // Pending events run before the gate opens, so anything that would tear down the dropped
        // row has already happened.
        CorvaneTest::settle();
        gate.open();
        QTRY_COMPARE(hub.clipboard.texts, QStringList{"v"});
        QCOMPARE(tab.find.status(), QStringLiteral("Copied db from kv-a. Clear the clipboard when you are done."));
    }
};

// Supplies `main` for this test class.
CORVANE_TEST_MAIN(FindViewModelTest)
#include "FindViewModelTest.moc"
