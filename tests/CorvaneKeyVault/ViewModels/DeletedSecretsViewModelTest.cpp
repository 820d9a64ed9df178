/*
 * Checks the deleted-secrets view model against a fake vault. `deleteSecrets` seeds the vault by
 * storing each secret and then deleting it through the vault service. `open` creates the view
 * model with a reload callback that counts in `m_reloads`, and registers it with the fake windows.
 * Tests then drive `loadAsync`, the refresh command and each row's recover command. They check the
 * rows, status, error, reload count and whether the fake vault still holds the secret as deleted.
 * Gates hold service calls so that competing loads and a recovery outliving its window can be
 * ordered.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/ViewModels/DeletedSecretsViewModel.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

#include <QPointer>
#include <QRegularExpression>

using namespace CorvaneKeyVault::ViewModels;
using CorvaneKeyVault::Services::KeyVaultServices;
using Corvane::Fakes::FakeKeyVault;

namespace {

// Names in the row order of the model, so tests can check sorting and removal.
QStringList rowNames(const DeletedSecretsViewModel &vm)
{
    QStringList names;
    for (const auto &row : vm.secrets()->rowsAs<DeletedSecretRowViewModel>())
        names.append(row->name());
    return names;
}

} // namespace

class DeletedSecretsViewModelTest : public QObject
{
    Q_OBJECT

    std::optional<CorvaneTest::KeyVaultTestHub> m_hub;
    // Points into the hub's vault and is valid only between `init` and `cleanup`.
    FakeKeyVault *m_vault = nullptr;
    // Counts calls of the editor-reload callback; reset per test so each test counts from zero.
    int m_reloads = 0;

    // Each secret first gets the value "value of <name>", so a recovery can later be checked by
    // its value; deletion goes through the vault service so the fake records it as deleted.
    void deleteSecrets(const QStringList &names)
    {
        const auto service = CorvaneTest::wait(m_hub->services->getVaultServiceAsync());
        for (const auto &name : names) {
            m_vault->setSecret(name, QStringLiteral("value of ") + name);
            CorvaneTest::wait(service->deleteSecretAsync({KeyVaultServices::toReference(m_hub->info(*m_vault))}, name));
        }
    }
    // Registering with the fake windows lets `closeAll` drop the windows' hold on the view model
    // later.
    QSharedPointer<DeletedSecretsViewModel> open()
    {
        auto vm = DeletedSecretsViewModel::create(m_hub->info(*m_vault), m_hub->services, [this] { ++m_reloads; });
        m_hub->windows->showDeleted(vm);
        return vm;
    }
    // Returns a null pointer when no row has that name; `recover` dereferences the result
    // unchecked.
    QSharedPointer<DeletedSecretRowViewModel> row(const DeletedSecretsViewModel &vm, const QString &name)
    {
        for (const auto &row : vm.secrets()->rowsAs<DeletedSecretRowViewModel>())
            if (row->name() == name)
                return row;
        return {};
    }
    void recover(const QSharedPointer<DeletedSecretRowViewModel> &row)
    {
        CorvaneTest::wait(row->recoverCommand()->executeAsync());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        m_hub.emplace();
        m_vault = &m_hub->addVault(QStringLiteral("kv-dev"));
        m_reloads = 0;
    }
    void cleanup()
    {
        m_vault = nullptr;
        m_hub.reset();
    }

    // Deleted in the order b, A, c but listed as A, b, c; the secret kept alive is not listed.
    void listsTheDeletedSecretsByNameWithTheirDates()
    {
        deleteSecrets({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")});
        m_vault->setSecret(QStringLiteral("kept"), QStringLiteral("x"));
        const auto vm = open();
        QCOMPARE(vm->title(), QStringLiteral("Deleted secrets: kv-dev"));
        CorvaneTest::wait(vm->loadAsync());
        QCOMPARE(rowNames(*vm), (QStringList{"A", "b", "c"}));
        QCOMPARE(vm->status(), QStringLiteral("3 deleted secrets, recoverable until their purge dates."));
        QVERIFY(!vm->isLoading());
        QCOMPARE(vm->errorValue(), std::nullopt);
        // Dates must be yyyy-MM-dd, and for that form string order equals date order, so the purge
        // date must come after the deletion date.
        const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const auto a = row(*vm, "A");
        QVERIFY2(date.match(a->deleted()).hasMatch(), qPrintable(a->deleted()));
        QVERIFY2(date.match(a->purgeDate()).hasMatch(), qPrintable(a->purgeDate()));
        QVERIFY(a->purgeDate() > a->deleted());
    }

    // One secret takes the singular noun, yet the sentence keeps "their purge dates"; zero gives a
    // separate sentence.
    void summaries_data()
    {
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << QStringList{} << "No deleted secrets.";
        QTest::newRow("one") << QStringList{"a"} << "1 deleted secret, recoverable until their purge dates.";
        QTest::newRow("two") << QStringList{"a", "b"} << "2 deleted secrets, recoverable until their purge dates.";
    }
    void summaries()
    {
        QFETCH(QStringList, deleted);
        QFETCH(QString, status);
        deleteSecrets(deleted);
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        QCOMPARE(vm->status(), status);
        QCOMPARE(vm->secrets()->count(), deleted.size());
    }

    // The refresh fails behind the firewall, but the earlier rows and summary stay while the error
    // is set.
    void aFailedLoadKeepsTheRowsAndTheSummary()
    {
        deleteSecrets({QStringLiteral("a")});
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        m_vault->setFirewall(true);
        CorvaneTest::wait(vm->refreshCommand()->executeAsync());
        QVERIFY(vm->hasError());
        QVERIFY(!vm->isLoading());
        QCOMPARE(rowNames(*vm), QStringList{"a"});
        QCOMPARE(vm->status(), QStringLiteral("1 deleted secret, recoverable until their purge dates."));
    }

    // Of the two deleted secrets, recovering b removes only its row, calls the reload callback
    // once and brings b back with its old value.
    void aConfirmedRecoveryBringsTheSecretBackAndReloadsTheEditor()
    {
        deleteSecrets({QStringLiteral("a"), QStringLiteral("b")});
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        recover(row(*vm, "b"));

        QCOMPARE(m_hub->dialogs->lastQuestion(), QStringLiteral("Recover b in kv-dev?"));
        QCOMPARE(m_hub->dialogs->lastDetail(),
                 QStringLiteral("It comes back with all its versions, as it was before it was deleted."));
        QCOMPARE(rowNames(*vm), QStringList{"a"});
        QCOMPARE(vm->status(), QStringLiteral("Recovered b with all its versions."));
        QCOMPARE(vm->errorValue(), std::nullopt);
        QCOMPARE(m_reloads, 1);
        QVERIFY(!m_vault->isDeleted(QStringLiteral("b")));
        QCOMPARE(m_vault->latestValue(QStringLiteral("b")), std::optional(QStringLiteral("value of b")));
    }

    // A declined recovery clears the earlier error but makes no vault service, calls no reload and
    // leaves the row and the summary as they were.
    void aDeclinedRecoveryChangesNothing()
    {
        deleteSecrets({QStringLiteral("a")});
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        // An error from before: only it goes.
        m_vault->setFirewall(true);
        CorvaneTest::wait(vm->loadAsync());
        QVERIFY(vm->hasError());
        // The firewall is lifted again, so the later checks depend only on the declined answer.
        m_vault->setFirewall(false);
        const int services = m_hub->vaultServicesMade;

        m_hub->dialogs->answer = false;
        recover(row(*vm, "a"));
        QCOMPARE(m_hub->dialogs->asked.size(), 1);
        QCOMPARE(vm->errorValue(), std::nullopt);
        QCOMPARE(rowNames(*vm), QStringList{"a"});
        QCOMPARE(vm->status(), QStringLiteral("1 deleted secret, recoverable until their purge dates."));
        QCOMPARE(m_reloads, 0);
        QCOMPARE(m_hub->vaultServicesMade, services);
        QVERIFY(m_vault->isDeleted(QStringLiteral("a")));
    }

    // The secret is recovered through the service behind the view model's back. The stale row's
    // recovery then drops the row, says nothing was recovered and still calls the reload once.
    void aSecretRecoveredElsewhereLeavesTheListAndSaysNothingWasRecovered()
    {
        deleteSecrets({QStringLiteral("a")});
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        const auto service = CorvaneTest::wait(m_hub->services->getVaultServiceAsync());
        CorvaneTest::wait(service->recoverSecretAsync({KeyVaultServices::toReference(vm->vault())}, QStringLiteral("a")));

        recover(row(*vm, "a"));
        QCOMPARE(rowNames(*vm), QStringList{});
        QCOMPARE(vm->status(), QStringLiteral("a is no longer in the deleted secrets. Nothing was recovered."));
        QCOMPARE(m_reloads, 1);
    }

    // The firewall refuses the recovery; the error carries the "Not recovered: " prefix, the row
    // stays and no reload is called.
    void aRefusedRecoveryKeepsTheRowAndSaysWhy()
    {
        deleteSecrets({QStringLiteral("a")});
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        m_vault->setFirewall(true);
        recover(row(*vm, "a"));
        QCOMPARE(vm->error(), QStringLiteral("Not recovered: Client address is not authorized and caller is not a "
                                             "trusted service."));
        QCOMPARE(rowNames(*vm), QStringList{"a"});
        QCOMPARE(m_reloads, 0);
    }

    // With the sign-in reset and the credential forgotten, the recovery fails before reaching the
    // vault, with the same prefix.
    void aFailureOfTheRecoveryItselfIsShownWithItsPrefix()
    {
        deleteSecrets({QStringLiteral("a")});
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        // Signed out meanwhile.
        m_hub->signIn->remembered.reset();
        CorvaneTest::wait(m_hub->account.forgetCredentialAsync());
        recover(row(*vm, "a"));
        QCOMPARE(vm->error(), QStringLiteral("Not recovered: Sign in to Corvane first."));
        QCOMPARE(rowNames(*vm), QStringList{"a"});
        QCOMPARE(m_reloads, 0);
    }

    // The first refresh is held at the first gate, and a second refresh runs through its own
    // command to the second gate. Releasing the first afterwards must not replace the newer rows
    // or status.
    void onlyTheNewestLoadApplies()
    {
        deleteSecrets({QStringLiteral("a")});
        const auto vm = open();
        CorvaneTest::Gate first;
        m_hub->gates.append(&first);
        // The load the opener started, held with its answer.
        vm->refreshCommand()->execute();
        QTRY_COMPARE(first.waiting(), 1);
        QVERIFY(vm->isLoading());

        deleteSecrets({QStringLiteral("b")});
        CorvaneTest::Gate second;
        m_hub->gates.append(&second);
        const int services = m_hub->vaultServicesMade;
        // A separate command wraps `refreshAsync`, since the view model's own refresh command is
        // still running the first load.
        const auto refresh = std::make_unique<Corvane::Desktop::ViewModels::AsyncRelayCommand>(
            [vm] { return vm->refreshAsync(); });
        refresh->execute();
        // A second press while it runs is refused.
        refresh->execute();
        QTRY_COMPARE(second.waiting(), 1);
        QCOMPARE(m_hub->vaultServicesMade, services + 1);

        second.open();
        QTRY_VERIFY(!refresh->isRunning());
        QCOMPARE(rowNames(*vm), (QStringList{"a", "b"}));
        QVERIFY(!vm->isLoading());

        first.open();
        QTRY_VERIFY(!vm->refreshCommand()->isRunning());
        QCOMPARE(rowNames(*vm), (QStringList{"a", "b"}));
        QCOMPARE(vm->status(), QStringLiteral("2 deleted secrets, recoverable until their purge dates."));
        QVERIFY(!vm->isLoading());
    }

    // A recovery held at a gate must keep the view model alive after the row, the test's pointer
    // and the windows all let go. It then reloads the editor, sets the status once and is
    // destroyed.
    void aConfirmedRecoveryEndsAfterTheWindowClosed()
    {
        deleteSecrets({QStringLiteral("a")});
        auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        QStringList statuses;
        connect(vm.data(), &DeletedSecretsViewModel::statusChanged, this,
                [&statuses, raw = vm.data()] { statuses.append(raw->status()); });
        CorvaneTest::Gate recovery;
        m_hub->gates.append(&recovery);
        auto recovering = row(*vm, "a");
        recovering->recoverCommand()->execute();
        QTRY_COMPARE(recovery.waiting(), 1);

        // The window closes; nothing of the test holds the view model.
        const QPointer<DeletedSecretsViewModel> watch(vm.data());
        // The row is dropped too, so no reference from the test remains.
        recovering.reset();
        vm.reset();
        m_hub->windows->closeAll();
        // Any deferred delete already posted runs now; `watch` still set shows the pending
        // recovery holds the object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watch);

        recovery.open();
        QCOMPARE(m_reloads, 1);
        QCOMPARE(statuses, QStringList{"Recovered a with all its versions."});
        QTRY_VERIFY(!watch);
        QVERIFY(!m_vault->isDeleted(QStringLiteral("a")));
    }
};

CORVANE_TEST_MAIN(DeletedSecretsViewModelTest)
#include "DeletedSecretsViewModelTest.moc"
