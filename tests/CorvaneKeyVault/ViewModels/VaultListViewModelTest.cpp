/*
 * Tests VaultListViewModel against a fake cloud hub. The tests cover how it loads and sorts vaults
 * and counts their secrets, how it words its summary, how it filters by name and region, and how
 * it keeps or drops the selection. Each test adds fake vaults to a KeyVaultTestHub, builds the
 * list from the hub's services and waits on loadAsync or refreshAsync. It then reads the rows on
 * show through the helpers below. Gates appended to hub.gates hold requests back, so an older load
 * can be made to answer after a newer one. SelectionWatch records whether each selection change
 * came while the filter was being applied.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Identity/SignInService.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <CorvaneKeyVault/ViewModels/VaultChoiceViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultListViewModel.h>
#include <fakes/FakeResourceGraph.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using CorvaneKeyVault::Services::KeyVaultServices;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::ViewModels::ObjectListModel;
using Corvane::Fakes::FakeResourceGraph;
using Corvane::Fakes::FakeResponse;

namespace {

// Reads the rows of the vaults() model in display order, so the result reflects both the sort and
// the current filter.
QStringList shownNames(const VaultListViewModel &list)
{
    QStringList names;
    for (const auto &item : list.vaults()->rowsAs<VaultItemViewModel>())
        names.append(item->name());
    return names;
}

// Gives the first row on show with exactly this name, or a null pointer when no row matches, for
// example a vault the filter hides.
QSharedPointer<VaultItemViewModel> shown(const VaultListViewModel &list, const QString &name)
{
    for (const auto &item : list.vaults()->rowsAs<VaultItemViewModel>())
        if (item->name() == name)
            return item;
    return {};
}

// Appends " [x]" to checked choices, so one comparison checks both the order and the ticks, as in
// "kv-b [x]".
QStringList ticked(const ObjectListModel &choices)
{
    QStringList names;
    for (const auto &choice : choices.rowsAs<VaultChoiceViewModel>())
        names.append(choice->name() + (choice->isChecked() ? QStringLiteral(" [x]") : QString()));
    return names;
}

// What the main view model would see: each selection change, and whether the
// filter was being applied at the time.
struct SelectionWatch
{
    // Gets one entry per selectedChanged emission, in order: true if the filter was still being
    // applied when the signal came.
    QList<bool> underFilter;
    explicit SelectionWatch(VaultListViewModel &list)
    {
        // The connection's context is the list, not the watch, so the watch must stay alive for as
        // long as the list may emit.
        QObject::connect(&list, &VaultListViewModel::selectedChanged, &list,
                         [this, &list] { underFilter.append(list.isApplyingFilter()); });
    }
};

} // namespace

// Qt Test runs each private slot as a test. initTestCase runs once before them, and a slot ending
// in _data supplies the rows for the test of the same name.
class VaultListViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test; if logging cannot be turned on, the whole run fails here.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    void loadsEveryVaultThroughTheAzureCliWithItsSecretCount()
    {
        // Keeps the caller's PATH so it can be restored afterwards.
        const QByteArray path = qgetenv("PATH");
        // Puts the fake az directory first on PATH, so the Azure CLI found there is the fake one.
        qputenv("PATH", QByteArray(CORVANE_TEST_SOURCE_DIR "/fakes/az:") + path);
        // The guard restores PATH even when a failing QCOMPARE returns early from the test.
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        CorvaneTest::KeyVaultTestHub hub;
        DesktopSettings settings;
        // Saved into the hub's settings so that the account takes its tokens from the CLI rather
        // than from the sign-in flow.
        settings.useAzureCli = true;
        hub.settings.save(settings);
        Corvane::Core::Identity::SignInService signIn(hub.folder.filePath(QStringLiteral("account.json")), false,
                                                      hub.azure.endpoints().resourceManagerScope);
        Corvane::Desktop::ViewModels::AccountViewModel account(
            std::make_shared<Corvane::Core::Identity::SignInService>(signIn), hub.settings);
        // Starts from the hub's members but swaps in the CLI-backed account, so the services use
        // it.
        auto members = hub.members();
        members.account = &account;
        const auto services = std::make_shared<KeyVaultServices>(std::move(members));

        // The names mix cases so the test can show that sorting ignores case.
        auto &one = hub.addVault(QStringLiteral("b-one"), QStringLiteral("westeurope"));
        one.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        hub.addVault(QStringLiteral("A-empty"), QStringLiteral("eastus"));
        auto &walled = hub.addVault(QStringLiteral("c-walled"), QStringLiteral("westeurope"));
        walled.setSecret(QStringLiteral("db"), QStringLiteral("y"));
        // With a firewall, this vault is listed but its secrets cannot be counted.
        walled.setFirewall(true);
        auto &two = hub.addVault(QStringLiteral("d-two"), QStringLiteral("westeurope"));
        two.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        // The disabled secret still counts, so d-two shows 2 secrets.
        two.setSecret(QStringLiteral("api"), QStringLiteral("z"), {.enabled = false});

        VaultListViewModel list(services);
        QSignalSpy loaded(&list, &VaultListViewModel::loaded);
        CorvaneTest::wait(list.loadAsync());

        // One successful load emits loaded exactly once.
        QCOMPARE(loaded.size(), 1);
        QVERIFY(!list.isLoading());
        QCOMPARE(list.errorValue(), std::nullopt);
        // Sorted by name ignoring case.
        QCOMPARE(shownNames(list), (QStringList{"A-empty", "b-one", "c-walled", "d-two"}));
        QCOMPARE(list.summary(), QStringLiteral("4 vaults"));
        // The description joins the region's display name and the count, with a singular "secret"
        // for exactly 1.
        QCOMPARE(shown(list, "A-empty")->description(), QStringLiteral("East US · 0 secrets"));
        QCOMPARE(shown(list, "A-empty")->secretsText(), QStringLiteral("0 secrets"));
        QCOMPARE(shown(list, "b-one")->description(), QStringLiteral("West Europe · 1 secret"));
        QCOMPARE(shown(list, "b-one")->secretsText(), QStringLiteral("1 secret"));
        // When the count is unavailable, the description keeps only the region.
        QCOMPARE(shown(list, "c-walled")->description(), QStringLiteral("West Europe"));
        QCOMPARE(shown(list, "c-walled")->secretsText(), QStringLiteral("Could not be listed"));
        QCOMPARE(shown(list, "c-walled")->countState(), VaultItemViewModel::CountUnavailable);
        QCOMPARE(shown(list, "A-empty")->countState(), VaultItemViewModel::Counted);
        QCOMPARE(shown(list, "d-two")->secretsText(), QStringLiteral("2 secrets"));
        // The tokens came from the Azure CLI.
        QVERIFY(!one.tokensSeen().isEmpty());
        // The last token the vault received is the fake CLI's token, which shows the CLI path was
        // used.
        QCOMPARE(one.tokensSeen().last().token, QStringLiteral("fake-token"));

        QCOMPARE(list.allVaults().size(), size_t(4));
        // allVaults is sorted too: its first entry is A-empty, which was the second vault added,
        // hence infos()[1].
        QCOMPARE(list.allVaults()[0].vaultUri, hub.infos()[1].vaultUri);
    }

    void aFailedListingKeepsTheListAndShowsWhy()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-one"));
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());
        QCOMPARE(shownNames(list), QStringList{"kv-one"});

        // Makes the hub's Resource Graph POST answer with a 403 Azure error.
        hub.azure.cloud.script("POST", FakeResourceGraph::path,
                               FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"),
                                                        QStringLiteral("The client may not read resources.")));
        QSignalSpy loaded(&list, &VaultListViewModel::loaded);
        CorvaneTest::wait(list.refreshAsync());
        // The error text takes the form "Resource Graph query failed (status): code: message".
        QCOMPARE(list.error(),
                 QStringLiteral("Resource Graph query failed (403): AuthorizationFailed: The client may not read resources."));
        QVERIFY(!list.isLoading());
        // A failed load does not emit loaded, and the old rows stay on show.
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(shownNames(list), QStringList{"kv-one"});

        // The next load clears the error.
        CorvaneTest::wait(list.refreshAsync());
        // errorValue is nullopt when there is no error, while error() gives the text.
        QCOMPARE(list.errorValue(), std::nullopt);
    }

    void withoutASignInTheErrorSaysSo()
    {
        CorvaneTest::KeyVaultTestHub hub;
        // Forgets the remembered account, so the list has no signed-in user.
        hub.signIn->remembered.reset();
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());
        QCOMPARE(list.error(), QStringLiteral("Sign in to Corvane first."));
        // The list only reports the missing sign-in; it never starts a sign-in itself.
        QCOMPARE(hub.signIn->signIns, 0);
    }

    void summaries_data()
    {
        QTest::addColumn<int>("vaults");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("summary");
        // "vault" is singular only for a count of 1.
        QTest::newRow("none") << 0 << "" << "0 vaults";
        QTest::newRow("one") << 1 << "" << "1 vault";
        QTest::newRow("two") << 2 << "" << "2 vaults";
        // A filter of only spaces counts as no filter, so there is no "x of y" form.
        QTest::newRow("blank filter") << 2 << "   " << "2 vaults";
        // A non-blank filter always uses "shown of total vaults", keeping the plural even in "1 of
        // 1".
        QTest::newRow("filter shows the only one") << 1 << "kv" << "1 of 1 vaults";
        // With kv-0 and kv-1 loaded, "kv-0" matches one of the two.
        QTest::newRow("filter shows one of two") << 2 << "kv-0" << "1 of 2 vaults";
        QTest::newRow("filter shows none") << 2 << "nothing" << "0 of 2 vaults";
    }
    void summaries()
    {
        QFETCH(int, vaults);
        QFETCH(QString, filter);
        QFETCH(QString, summary);
        CorvaneTest::KeyVaultTestHub hub;
        // The vaults are named kv-0 to kv-(n-1) to match the filters in the data rows.
        for (int i = 0; i < vaults; ++i)
            hub.addVault(QStringLiteral("kv-%1").arg(i));
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());
        list.setFilter(filter);
        QCOMPARE(list.summary(), summary);
    }

    void theFilterMatchesNamesAndRegionsIgnoringCase()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-Prod-1"));
        hub.addVault(QStringLiteral("kv-dev"), QStringLiteral("productionland"));
        hub.addVault(QStringLiteral("kv-test"), QStringLiteral("westus2"));
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());

        // The spaces are trimmed and case is ignored. kv-Prod-1 matches by name and kv-dev through
        // its region. The order stays case-insensitive: d before P.
        list.setFilter(QStringLiteral("  prod "));
        QCOMPARE(shownNames(list), (QStringList{"kv-dev", "kv-Prod-1"}));
        QCOMPARE(list.summary(), QStringLiteral("2 of 3 vaults"));
        // The region's display name, not its id.
        list.setFilter(QStringLiteral("WEST US"));
        QCOMPARE(shownNames(list), QStringList{"kv-test"});
        list.setFilter(QString());
        // An empty filter shows all three vaults again.
        QCOMPARE(shownNames(list).size(), 3);
    }

    void aFilterThatDropsTheSelectionSaysSoOnceItIsDone()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-dev"));
        hub.addVault(QStringLiteral("kv-prod"));
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());
        list.setSelected(shown(list, "kv-prod").data());
        SelectionWatch watch(list);

        // Still on show: the same item stays selected, nothing changes.
        list.setFilter(QStringLiteral("prod"));
        // While the selected item stays on show, no selectedChanged is emitted.
        QCOMPARE(list.selected(), shown(list, "kv-prod").data());
        QCOMPARE(watch.underFilter, QList<bool>{});

        list.setFilter(QStringLiteral("dev"));
        QCOMPARE(list.selected(), nullptr);
        // Dropping the selection emits twice: once while the filter is applied, then once more
        // after it finishes.
        QCOMPARE(watch.underFilter, (QList<bool>{true, false}));
        // The applying flag is reset once setFilter returns.
        QVERIFY(!list.isApplyingFilter());

        // Nothing selected any more: showing it again selects nothing.
        list.setFilter(QString());
        // Clearing the filter does not bring back the dropped selection, and no further signal
        // comes.
        QCOMPARE(list.selected(), nullptr);
        QCOMPARE(watch.underFilter.size(), 2);
    }

    void aReloadReselectsTheSameVaultOrSaysItIsGone()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-dev"));
        hub.addVault(QStringLiteral("kv-prod"));
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());
        const auto before = shown(list, "kv-prod");
        list.setSelected(before.data());
        SelectionWatch watch(list);

        // A reload builds new item objects, so the selection has to move to the new instance of
        // the same vault.
        CorvaneTest::wait(list.refreshAsync());
        const auto after = shown(list, "kv-prod");
        QVERIFY(after != before);
        QCOMPARE(list.selected(), after.data());
        // Only the filter's own change, which the main view model ignores.
        QCOMPARE(watch.underFilter, QList<bool>{true});

        // Unlisting kv-prod makes the next refresh leave it out.
        hub.unlist(QStringLiteral("kv-prod"));
        watch.underFilter.clear();
        CorvaneTest::wait(list.refreshAsync());
        QCOMPARE(list.selected(), nullptr);
        // The same two-step pattern as a filter that drops the selection.
        QCOMPARE(watch.underFilter, (QList<bool>{true, false}));
    }

    void onlyAnItemOfTheListCanBeSelected()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-dev"));
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());
        // This item is built from the same vault info but is not a row of the list, so setSelected
        // ignores it.
        VaultItemViewModel stranger(hub.infos()[0]);
        list.setSelected(&stranger);
        QCOMPARE(list.selected(), nullptr);
    }

    void anOlderLoadAnsweringLastChangesNothing_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older load lists") << false;
        QTest::newRow("older load fails") << true;
    }
    void anOlderLoadAnsweringLastChangesNothing()
    {
        QFETCH(bool, olderFails);
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-one"));
        // In the failing case, the scripted error is what the older load receives.
        if (olderFails)
            hub.azure.cloud.script("POST", FakeResourceGraph::path,
                                   FakeResponse::azureError(500, QStringLiteral("InternalError"), QStringLiteral("Boom.")));
        VaultListViewModel list(hub.services);
        CorvaneTest::Gate older;
        hub.gates.append(&older);
        // execute starts the load without waiting for it.
        list.refreshCommand()->execute();
        // Waits until the older load's request is held at the gate, so that it is still in flight.
        QTRY_COMPARE(older.waiting(), 1);
        QVERIFY(list.isLoading());

        hub.addVault(QStringLiteral("kv-two"));
        // The newer load completes while the older one is still held.
        CorvaneTest::wait(list.loadAsync());
        QCOMPARE(shownNames(list), (QStringList{"kv-one", "kv-two"}));
        QVERIFY(!list.isLoading());

        QSignalSpy loaded(&list, &VaultListViewModel::loaded);
        QSignalSpy loading(&list, &VaultListViewModel::isLoadingChanged);
        // Releases the older load. Whether it lists or fails, it must change no rows, set no error
        // and emit neither loaded nor isLoadingChanged.
        older.open();
        QTRY_VERIFY(!list.refreshCommand()->isRunning());
        QCOMPARE(shownNames(list), (QStringList{"kv-one", "kv-two"}));
        QCOMPARE(list.errorValue(), std::nullopt);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(loading.size(), 0);
    }

    void theCountOfAnOlderLoadIsDropped()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-one"));
        vault.setSecret(QStringLiteral("a"), QStringLiteral("1"));
        VaultListViewModel list(hub.services);
        CorvaneTest::Gate older;
        hub.gates.append(&older);
        list.refreshCommand()->execute();
        // The listing passes; the count waits.
        QTRY_COMPARE(older.waiting(), 1);
        // Lets the listing through; the secret count then waits at the same gate.
        older.releaseAll();
        QTRY_COMPARE(older.waiting(), 1);
        // While its count is pending, an item shows "Counting..." in the Counting state.
        QCOMPARE(shown(list, "kv-one")->secretsText(), QStringLiteral("Counting..."));
        QCOMPARE(shown(list, "kv-one")->countState(), VaultItemViewModel::Counting);

        vault.setSecret(QStringLiteral("b"), QStringLiteral("2"));
        // The newer load sees both secrets.
        CorvaneTest::wait(list.loadAsync());
        QCOMPARE(shown(list, "kv-one")->secretsText(), QStringLiteral("2 secrets"));
        QCOMPARE(shown(list, "kv-one")->countState(), VaultItemViewModel::Counted);
        older.open();
        QTRY_VERIFY(!list.refreshCommand()->isRunning());
        // The older count, released late, does not overwrite the newer count of 2.
        QCOMPARE(shown(list, "kv-one")->secretsText(), QStringLiteral("2 secrets"));
    }

    void clearingDuringALoadDropsItsResult()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-one"));
        VaultListViewModel list(hub.services);
        CorvaneTest::wait(list.loadAsync());
        list.setSelected(shown(list, "kv-one").data());

        CorvaneTest::Gate gate;
        hub.gates.append(&gate);
        list.refreshCommand()->execute();
        QTRY_COMPARE(gate.waiting(), 1);
        QSignalSpy loaded(&list, &VaultListViewModel::loaded);
        // clear emits loaded at once and empties the rows, the selection, the summary and
        // allVaults while the load is held.
        list.clear();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(list.vaults()->count(), 0);
        QCOMPARE(list.selected(), nullptr);
        QVERIFY(!list.isLoading());
        QCOMPARE(list.summary(), QStringLiteral("0 vaults"));
        QVERIFY(list.allVaults().empty());

        gate.open();
        // The held load finishing afterwards changes nothing and emits no second loaded.
        QTRY_VERIFY(!list.refreshCommand()->isRunning());
        QCOMPARE(list.vaults()->count(), 0);
        QVERIFY(!list.isLoading());
        QCOMPARE(list.errorValue(), std::nullopt);
        QCOMPARE(loaded.size(), 1);
    }

    void ticksFollowTheVaultsAcrossReloads()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.addVault(QStringLiteral("kv-a"));
        hub.addVault(QStringLiteral("kv-b"));
        hub.addVault(QStringLiteral("kv-c"));
        VaultListViewModel list(hub.services);
        ObjectListModel choices;
        QObject::connect(&list, &VaultListViewModel::loaded, &list,
                         [&] { VaultChoiceViewModel::sync(choices, list.allVaults()); });
        CorvaneTest::wait(list.loadAsync());
        QCOMPARE(ticked(choices), (QStringList{"kv-a", "kv-b", "kv-c"}));
        QCOMPARE(choices.rowAt<VaultChoiceViewModel>(0)->region(), QStringLiteral("West Europe"));
        choices.rowAt<VaultChoiceViewModel>(1)->setIsChecked(true);
        choices.rowAt<VaultChoiceViewModel>(2)->setIsChecked(true);

        // A new vault starts unticked, in the list's order; the others keep theirs.
        hub.addVault(QStringLiteral("kv-0"));
        CorvaneTest::wait(list.refreshAsync());
        // kv-0 sorts first and starts unticked; the ticks stay with their names, not their
        // positions.
        QCOMPARE(ticked(choices), (QStringList{"kv-0", "kv-a", "kv-b [x]", "kv-c [x]"}));

        // A vault no longer listed takes its tick with it.
        hub.unlist(QStringLiteral("kv-b"));
        CorvaneTest::wait(list.refreshAsync());
        QCOMPARE(ticked(choices), (QStringList{"kv-0", "kv-a", "kv-c [x]"}));

        list.clear();
        // clear emits loaded with an empty allVaults, so the sync empties the choices.
        QCOMPARE(choices.count(), 0);
    }
};

CORVANE_TEST_MAIN(VaultListViewModelTest)
#include "VaultListViewModelTest.moc"
