/*
 * Tests the service hub that hands out vault and web-app services, each test on a fresh
 * KeyVaultTestHub whose fakes count what was made, signed in and asked. The hub is driven only
 * through its public calls, and the fakes' counters show what happened underneath: how many
 * services and credentials were built and whether an interactive sign-in ran. The cases cover
 * reading settings at each call, the sign-in rule, the hide signal, turning vault info into a
 * reference, and refusing an incomplete set of members.
 */
#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Identity/SignInRequiredException.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

using namespace CorvaneKeyVault::Services;
using Corvane::Desktop::Settings::DesktopSettings;

class KeyVaultServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test here relies on the diagnostic log, so the whole class fails at once if it cannot
    // be turned on.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    // The tenant comes from the saved settings each time it is asked for: nullopt before anything
    // is saved, then the saved tenant without building a new hub.
    void tenantIsReadFromTheSettingsOfTheMoment()
    {
        CorvaneTest::KeyVaultTestHub hub;
        QCOMPARE(hub.services->tenantId(), std::nullopt);
        DesktopSettings settings;
        settings.tenantId = QStringLiteral("contoso.onmicrosoft.com");
        hub.settings.save(settings);
        QCOMPARE(hub.services->tenantId(), std::optional(QStringLiteral("contoso.onmicrosoft.com")));
    }

    // Two requests give two distinct service objects, and the hub's counter says exactly two were
    // built, yet only one credential was made, in the mode recorded as false.
    void everyCallMakesANewServiceOverTheAccountsCredential()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-one"));
        const auto first = CorvaneTest::wait(hub.services->getVaultServiceAsync());
        const auto second = CorvaneTest::wait(hub.services->getVaultServiceAsync());
        QVERIFY(first && second && first != second);
        QCOMPARE(hub.vaultServicesMade, 2);
        // The account makes its credential once and hands the same one out.
        QCOMPARE(hub.signIn->credentialModes, QList<bool>{false});
        // The first service still works after the second was made, and lists the single vault
        // added above with its address.
        const auto vaults = CorvaneTest::wait(first->getVaultsAsync(std::nullopt));
        QCOMPARE(vaults.size(), size_t(1));
        QCOMPARE(vaults[0].vaultUri, vault.vaultUri());
        QVERIFY(CorvaneTest::wait(hub.services->getWebAppServiceAsync()));
    }

    // With no remembered sign-in, both getters throw SignInRequiredException and no service is
    // built.
    void withoutASignInTheServiceFailsAndNoBrowserOpens()
    {
        CorvaneTest::KeyVaultTestHub hub;
        hub.signIn->remembered.reset();
        QVERIFY_THROWS_EXCEPTION(Corvane::Core::Identity::SignInRequiredException,
                                 CorvaneTest::wait(hub.services->getVaultServiceAsync()));
        QVERIFY_THROWS_EXCEPTION(Corvane::Core::Identity::SignInRequiredException,
                                 CorvaneTest::wait(hub.services->getWebAppServiceAsync()));
        // A sign-in count of zero shows that the failure did not fall back to an interactive
        // sign-in.
        QCOMPARE(hub.signIn->signIns, 0);
        QCOMPARE(hub.vaultServicesMade, 0);
    }

    // The receiver's context object lives in the sender's thread, so the connection is direct and
    // the count is already 1 when hideValues returns.
    void hidingValuesTellsEverySubscriberBeforeItReturns()
    {
        CorvaneTest::KeyVaultTestHub hub;
        // Nobody listening: nothing happens, nothing fails.
        hub.services->hideValues();

        int told = 0;
        QObject::connect(hub.services.get(), &KeyVaultServices::valuesHidden, hub.services.get(), [&] { ++told; });
        hub.services->hideValues();
        QCOMPARE(told, 1);
    }

    // Only the name and the address carry over into the reference; the region is not compared.
    void aReferenceNamesAndAddressesTheVault()
    {
        const Corvane::Vault::VaultInfo vault{QStringLiteral("kv-prod"), QUrl(QStringLiteral("https://kv-prod.vault.azure.net/")),
                                              QStringLiteral("westeurope")};
        const auto reference = KeyVaultServices::toReference(vault);
        QCOMPARE(reference.name, vault.name);
        QCOMPARE(reference.vaultUri, vault.vaultUri);
    }

    // Each row drops one required member and gives the exact message the constructor must raise
    // for it.
    void aHubWithoutARequiredMemberIsRefused_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("window opener") << "windows" << "The service hub needs its window opener.";
        QTest::newRow("assistant") << "assistant" << "The service hub needs its assistant.";
        QTest::newRow("account") << "account" << "The service hub needs its account.";
    }
    // The first members() set is moved into the refused constructor, so the final check asks for a
    // fresh complete set, which must build and expose the hub's assistant service.
    void aHubWithoutARequiredMemberIsRefused()
    {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        CorvaneTest::KeyVaultTestHub hub;
        auto members = hub.members();
        // Any other value of the row's column, here "account", clears the account pointer.
        if (missing == QLatin1String("windows"))
            members.windows.reset();
        else if (missing == QLatin1String("assistant"))
            members.assistant.reset();
        else
            members.account = nullptr;
        try {
            KeyVaultServices broken(std::move(members));
            QFAIL("a hub without a required member must be refused");
        } catch (const Corvane::Core::ArgumentException &error) {
            QCOMPARE(error.message(), message);
        }
        QCOMPARE(KeyVaultServices(hub.members()).assistant(), hub.assistant.service);
    }
};

// The moc output is included after it because the Q_OBJECT class is declared in this .cpp file
// rather than in a header.
CORVANE_TEST_MAIN(KeyVaultServicesTest)
#include "KeyVaultServicesTest.moc"
