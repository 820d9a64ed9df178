/*
 * Exercises AccountViewModel against a fake sign-in service and a settings store kept in a fresh
 * temporary folder. It checks what the view model shows after refreshes, sign-ins and sign-outs,
 * when its commands are enabled, and when it makes, shares and drops the token credential it hands
 * out. The tests expect credential requests, drops and a running sign-in to wait for one another
 * in arrival order. Several tests therefore hold a sign-in open in the fake and queue tasks behind
 * it, started without awaiting through start, which records each outcome and the finishing order
 * in m_order. The last test swaps in the real SignInService with a fake Azure CLI on PATH.
 */
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Diagnostics/DiagnosticCredential.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Identity/ISignInService.h>
#include <Corvane.Core/Identity/SignInRequiredException.h>
#include <Corvane.Core/Identity/SignInService.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Settings/SettingsStore.h>
#include <Corvane.Desktop/ViewModels/AccountViewModel.h>
#include <fakes/FakeCredential.h>
#include <fakes/FakeSignInService.h>
#include <support/TestMain.h>
#include <support/Wait.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace Corvane::Core;
using namespace Corvane::Core::Identity;
using Corvane::Core::Diagnostics::DiagnosticCredential;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Desktop::Settings::SettingsStore;
using Corvane::Desktop::ViewModels::AccountViewModel;
using Corvane::Fakes::FakeSignInService;

namespace {

const SignInAccount Jane{QStringLiteral("jane.doe@contoso.com"), QStringLiteral("tenant-home")};
const SignInAccount Bob{QStringLiteral("bob@fabrikam.com"), QStringLiteral("tenant-bob")};

// The end of a task started and left to run: done, its value or its failure.
template<typename T>
struct Outcome
{
    // done is set only after value or error has been filled, so a test that sees done may read
    // either.
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
using Credential = std::shared_ptr<TokenCredential>;

// Awaits the task and stores its value, or any exception it throws, then marks the outcome done
// and appends name to order. order therefore lists tasks in the order they finished, not the order
// they started.
template<typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome,
                          std::shared_ptr<QStringList> order, QString name)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    order->append(name);
}

// An optional cannot hold void, so a void task is wrapped to yield true once it finishes.
QCoro::Task<bool> valueless(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

template<typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task, const std::shared_ptr<QStringList> &order, const QString &name)
{
    auto outcome = std::make_shared<Outcome<T>>();
    // collect is called but not awaited; the test watches the shared outcome instead, which
    // collect's own copy keeps alive.
    collect(std::move(task), outcome, order, name);
    return outcome;
}

std::shared_ptr<Outcome<bool>> start(QCoro::Task<void> task, const std::shared_ptr<QStringList> &order,
                                               const QString &name)
{
    // Lets void tasks such as forgetCredentialAsync be started the same way, with value true on
    // success.
    return start(valueless(std::move(task)), order, name);
}

bool isCanceledError(const std::exception_ptr &error)
{
    // A null pointer means the task succeeded, so it counts as not cancelled.
    return error && isCanceled(error);
}

QString orNone(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("<none>");
}

} // namespace

class AccountViewModelTest : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run; initTestCase turns the diagnostic log on into this folder once.
    QTemporaryDir m_logs;
    // Recreated in init, so each test starts with an empty folder and no saved settings.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::shared_ptr<FakeSignInService> m_service;
    std::unique_ptr<AccountViewModel> m_vm;
    std::shared_ptr<QStringList> m_order;

    void useSettings(bool useAzureCli, std::optional<QString> tenant = std::nullopt)
    {
        DesktopSettings settings;
        settings.useAzureCli = useAzureCli;
        settings.tenantId = std::move(tenant);
        m_settings->save(settings);
    }

    // Blocks until the request finishes and rethrows its failure, for example
    // SignInRequiredException when nobody is remembered.
    Credential credential() { return CorvaneTest::wait(m_vm->getCredentialAsync()); }

    // Waits until the running sign-in has reached the service and holds the lock.
    void holdASignIn()
    {
        // hold makes the fake's sign-in wait; signIns reaching 1 shows the command's task got as
        // far as the service.
        m_service->hold = true;
        m_vm->signInCommand()->execute();
        QVERIFY(m_vm->isBusy());
        QTRY_COMPARE(m_service->signIns, 1);
    }

    void shows(const QString &accountText, const std::optional<QString> &initials,
               const std::optional<QString> &userName, const std::optional<QString> &tenantText, bool signedIn)
    {
        QCOMPARE(m_vm->accountText(), accountText);
        QCOMPARE(orNone(m_vm->initialsValue()), orNone(initials));
        QCOMPARE(orNone(m_vm->userNameValue()), orNone(userName));
        QCOMPARE(orNone(m_vm->tenantTextValue()), orNone(tenantText));
        QCOMPARE(m_vm->isSignedIn(), signedIn);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Diagnostics::DiagnosticLog::turnOn(m_logs.path()));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("desktop.json")));
        m_service = std::make_shared<FakeSignInService>();
        // Built before any settings are saved, so tests that never call useSettings run with
        // nothing in the settings file.
        m_vm = std::make_unique<AccountViewModel>(m_service, *m_settings);
        m_order = std::make_shared<QStringList>();
    }

    void cleanup()
    {
        // A test may end with a sign-in held in the fake. Releasing it and waiting for the command
        // to stop keeps the view model from being destroyed while its task still runs.
        m_service->hold = false;
        // Lets every task a test left running come to its end.
        QTRY_VERIFY(!m_vm->signInCommand()->isRunning());
        m_vm.reset();
    }

    void initialsOfAUserName_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("initials");
        // The rows require pieces split at blanks, hyphens, dots and underscores, with text after
        // a later at sign ignored. This row gives J and D, and the next gives MA because only the
        // first two usable pieces count.
        QTest::newRow("first and last name of an address") << "jane.doe@contoso.com" << "JD";
        QTest::newRow("blank and hyphen") << "mary ann-smith" << "MA";
        QTest::newRow("one letter before the at sign") << "j@contoso.com" << "J";
        // Here the at sign opens the name, so '@admin' is a piece that starts with a sign and is
        // skipped, leaving O from 'ops'.
        QTest::newRow("a leading at sign is kept and skipped") << "@admin.ops" << "O";
        QTest::newRow("underscore") << "svc_deploy" << "SD";
        QTest::newRow("digits count") << "2nd.line@contoso.com" << "2L";
        QTest::newRow("a piece starting with a sign is skipped") << "+ext.jane.doe" << "JD";
        QTest::newRow("accented letters are upper-cased") << "émile.zola" << "ÉZ";
        // Upper-casing the title-case letter ǅ gives the capital Ǆ.
        QTest::newRow("a title-case letter") << "ǅemal" << "Ǆ";
        QTest::newRow("a single lower-case letter") << "x" << "X";
        // When no piece starts with a letter or digit there are no initials at all, not an empty
        // string.
        QTest::newRow("only blanks") << "   " << "<none>";
        QTest::newRow("only hyphens") << "---" << "<none>";
        QTest::newRow("empty") << "" << "<none>";
        QTest::newRow("nothing but signs") << "+.!" << "<none>";
    }

    void initialsOfAUserName()
    {
        QFETCH(QString, userName);
        QFETCH(QString, initials);
        QCOMPARE(orNone(AccountViewModel::initialsOf(userName)), initials);
        QCOMPARE(AccountViewModel::initialsOf(std::nullopt), std::nullopt);
    }

    void aNewViewModelShowsNobody()
    {
        shows(QStringLiteral("Not signed in"), std::nullopt, std::nullopt, std::nullopt, false);
        QVERIFY(!m_vm->isBusy());
        QVERIFY(!m_vm->hasError());
        QVERIFY(m_vm->signInCommand()->canExecute());
        QVERIFY(!m_vm->signInCancelCommand()->canExecute());
        // Sign-out is offered even with nobody shown; credentialModes staying empty shows that
        // construction made no credential.
        QVERIFY(m_vm->signOutCommand()->canExecute());
        QVERIFY(m_service->credentialModes.isEmpty());
    }

    void aRefreshShowsTheAccountInForce_data()
    {
        QTest::addColumn<bool>("useAzureCli");
        QTest::addColumn<QString>("tenantSetting");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("accountText");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("tenantText");
        QTest::addColumn<bool>("signedIn");

        // In az login mode no user name or initials are known; the tenant shown is the configured
        // one, if any.
        QTest::newRow("az login with a tenant") << true << "tenant-set" << "jane" << "Signed in through az login"
                                                << "<none>" << "<none>" << "Tenant tenant-set" << true;
        QTest::newRow("az login without a tenant") << true << "<none>" << "<none>" << "Signed in through az login"
                                                   << "<none>" << "<none>" << "<none>" << true;
        // A browser account shows its own home tenant unless the setting names another, which then
        // wins.
        QTest::newRow("browser account in its home tenant")
            << false << "<none>" << "jane" << "Signed in as jane.doe@contoso.com" << "JD" << "jane.doe@contoso.com"
            << "Tenant tenant-home" << true;
        QTest::newRow("browser account with a tenant set")
            << false << "tenant-set" << "jane" << "Signed in as jane.doe@contoso.com" << "JD"
            << "jane.doe@contoso.com" << "Tenant tenant-set" << true;
        // An account with a blank tenant id shows no tenant line; its single-piece name before the
        // at sign gives the initial B.
        QTest::newRow("browser account without a tenant id") << false << "<none>" << "blank-tenant"
                                                             << "Signed in as bob@fabrikam.com" << "B"
                                                             << "bob@fabrikam.com" << "<none>" << true;
        // A tenant setting alone does not make anyone signed in.
        QTest::newRow("nobody remembered") << false << "tenant-set" << "<none>" << "Not signed in" << "<none>"
                                           << "<none>" << "<none>" << false;
    }

    void aRefreshShowsTheAccountInForce()
    {
        QFETCH(bool, useAzureCli);
        QFETCH(QString, tenantSetting);
        QFETCH(QString, remembered);
        QFETCH(QString, accountText);
        QFETCH(QString, initials);
        QFETCH(QString, userName);
        QFETCH(QString, tenantText);
        QFETCH(bool, signedIn);
        auto noneOr = [](const QString &text) {
            return text == QLatin1String("<none>") ? std::nullopt : std::optional(text);
        };

        useSettings(useAzureCli, noneOr(tenantSetting));
        if (remembered == QLatin1String("jane"))
            m_service->remembered = Jane;
        else if (remembered == QLatin1String("blank-tenant"))
            m_service->remembered = SignInAccount{Bob.userName, QString()};
        // An error set beforehand shows whether the refresh clears it.
        m_vm->setError(QStringLiteral("An earlier failure."));
        QSignalSpy cliAnnounced(m_vm.get(), &AccountViewModel::usesAzureCliChanged);

        CorvaneTest::wait(m_vm->refreshAsync());
        shows(accountText, noneOr(initials), noneOr(userName), noneOr(tenantText), signedIn);
        QCOMPARE(m_vm->usesAzureCli(), useAzureCli);
        // usesAzureCliChanged fires exactly once per refresh in every row, including the rows in
        // browser mode.
        QCOMPARE(cliAnnounced.size(), 1);
        // Signing in clears an old failure; finding nobody leaves it.
        QCOMPARE(m_vm->hasError(), !signedIn);
    }

    void aFailedRefreshLeavesWhatIsShown()
    {
        m_service->remembered = Jane;
        CorvaneTest::wait(m_vm->refreshAsync());
        // accountFailure makes the fake's account lookup throw; the refresh passes the Error on
        // but must leave the shown account as it was.
        m_service->accountFailure = std::make_exception_ptr(Error(QStringLiteral("account.json could not be read.")));
        QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(m_vm->refreshAsync()));
        shows(QStringLiteral("Signed in as jane.doe@contoso.com"), QStringLiteral("JD"), Jane.userName,
              QStringLiteral("Tenant tenant-home"), true);
    }

    void twoRequestsAtOnceShareOneCredential()
    {
        m_service->remembered = Jane;
        // Both requests start before either finishes. A single entry in credentialModes shows that
        // only one credential was made, and a later request gets that same one.
        auto first = start(m_vm->getCredentialAsync(), m_order, QStringLiteral("first"));
        auto second = start(m_vm->getCredentialAsync(), m_order, QStringLiteral("second"));
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(first->value && second->value);
        QCOMPARE(*first->value, *second->value);
        QCOMPARE(m_service->credentialModes, QList<bool>{false});
        QCOMPARE(credential(), *first->value);
    }

    void theLockServesWaitersInArrivalOrder()
    {
        // The sign-in holds the lock; a request, a drop and a request queue behind it.
        holdASignIn();
        auto early = start(m_vm->getCredentialAsync(), m_order, QStringLiteral("request"));
        auto drop = start(m_vm->forgetCredentialAsync(), m_order, QStringLiteral("drop"));
        auto late = start(m_vm->getCredentialAsync(), m_order, QStringLiteral("second request"));
        // Fifty milliseconds of event processing show that none of the queued tasks can finish, or
        // make a credential, while the sign-in is held.
        CorvaneTest::pump(50);
        QVERIFY(m_order->isEmpty());
        QVERIFY(m_service->credentialModes.isEmpty());

        m_service->hold = false;
        QTRY_VERIFY(early->done && drop->done && late->done);
        QCOMPARE(*m_order, (QStringList{"request", "drop", "second request"}));
        // The first waiter's credential was made on the account the sign-in brought.
        QVERIFY(early->value && late->value);
        // madeFor maps each credential the fake made to the user name it was made for.
        QCOMPARE(m_service->madeFor.at(early->value->get()), Jane.userName);
        // The drop came between them, so the second waiter got a new one.
        QVERIFY(*early->value != *late->value);
        QCOMPARE(m_service->credentialModes.size(), 2);
        QCOMPARE(m_vm->accountText(), QStringLiteral("Signed in as jane.doe@contoso.com"));
    }

    void aCancelledWaitLeavesTheLockUsable()
    {
        m_service->remembered = Bob;
        holdASignIn();
        std::stop_source stop;
        // Only this request carries a stop token; stopping it must not disturb the patient request
        // queued after it.
        auto cancelled = start(m_vm->getCredentialAsync(stop.get_token()), m_order, QStringLiteral("cancelled"));
        auto patient = start(m_vm->getCredentialAsync(), m_order, QStringLiteral("patient"));
        // settle lets both requests take their places in the queue before the stop is requested.
        CorvaneTest::settle();
        stop.request_stop();
        QTRY_VERIFY(cancelled->done);
        QVERIFY(isCanceledError(cancelled->error));
        // The patient request is still waiting behind the held sign-in.
        QVERIFY(!patient->done);

        m_service->hold = false;
        QTRY_VERIFY(patient->done);
        QVERIFY(patient->value);
        // Only the patient one was made, on the account signed in meanwhile.
        QCOMPARE(m_service->credentialModes.size(), 1);
        QCOMPARE(m_service->madeFor.at(patient->value->get()), Jane.userName);
        // And the lock is free for the next one.
        QCOMPARE(credential(), *patient->value);
    }

    void theCredentialIsDroppedOnlyWhenTheAccountMayHaveChanged_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("asksAgain");
        QTest::newRow("a refresh") << "refresh" << true;
        QTest::newRow("a browser sign-in") << "sign in" << true;
        QTest::newRow("a sign-out") << "sign out" << true;
        QTest::newRow("an explicit drop") << "forget" << true;
        QTest::newRow("a failed browser sign-in") << "failed sign in" << false;
        QTest::newRow("a cancelled browser sign-in") << "cancelled sign in" << false;
        QTest::newRow("a failed token request") << "token failure" << false;
    }

    void theCredentialIsDroppedOnlyWhenTheAccountMayHaveChanged()
    {
        QFETCH(QString, action);
        QFETCH(bool, asksAgain);
        m_service->remembered = Jane;
        // next is the account a browser sign-in brings, so a sign-in here changes the account away
        // from the remembered one.
        m_service->next = Bob;
        const Credential before = credential();

        if (action == QLatin1String("refresh")) {
            // The row expects a refresh to drop the credential even though the same account is
            // still remembered.
            CorvaneTest::wait(m_vm->refreshAsync());
        } else if (action == QLatin1String("sign in")) {
            CorvaneTest::wait(m_vm->signInCommand()->executeAsync());
        } else if (action == QLatin1String("sign out")) {
            CorvaneTest::wait(m_vm->signOutCommand()->executeAsync());
            m_service->remembered = Jane; // signed in again elsewhere
        } else if (action == QLatin1String("forget")) {
            CorvaneTest::wait(m_vm->forgetCredentialAsync());
        } else if (action == QLatin1String("failed sign in")) {
            m_service->signInFailure = std::make_exception_ptr(Error(QStringLiteral("The browser was closed.")));
            CorvaneTest::wait(m_vm->signInCommand()->executeAsync());
        } else if (action == QLatin1String("cancelled sign in")) {
            holdASignIn();
            m_vm->signInCancelCommand()->execute();
            QTRY_VERIFY(!m_vm->isBusy());
        } else if (action == QLatin1String("token failure")) {
            // Reaches through the diagnostic wrapper to the fake inside it, so that only the next
            // token request fails.
            auto *inner = static_cast<Corvane::Fakes::FakeCredential *>(
                std::static_pointer_cast<DiagnosticCredential>(before)->inner().get());
            inner->failNext(std::make_exception_ptr(Error(QStringLiteral("The token was refused."))));
            QVERIFY_THROWS_EXCEPTION(Error, CorvaneTest::wait(before->getTokenAsync({{"scope"}, {}})));
        }

        const Credential after = credential();
        // credentialModes counts creations, so two means the view model asked the service again
        // after the action.
        QCOMPARE(after != before, asksAgain);
        QCOMPARE(m_service->credentialModes.size(), asksAgain ? 2 : 1);
    }

    void aFailedCredentialRequestKeepsNothing()
    {
        try {
            // With nobody remembered, the request throws SignInRequiredException carrying the text
            // the user is shown.
            credential();
            QFAIL("no failure");
        } catch (const SignInRequiredException &error) {
            QCOMPARE(error.message(), QStringLiteral("Sign in to Corvane first."));
        }
        m_service->remembered = Jane;
        QVERIFY(credential());
        // Two creations: the failed attempt kept nothing, so the second request asked the service
        // again.
        QCOMPARE(m_service->credentialModes.size(), 2);
    }

    void theModeIsReadWhenTheCredentialIsMade()
    {
        m_service->remembered = Jane;
        const Credential browser = credential();
        useSettings(true);
        // Made before the setting changed: still in use until dropped.
        QCOMPARE(credential(), browser);
        // The refresh drops the browser credential, and the next one is made in az login mode,
        // which is the second entry, true.
        CorvaneTest::wait(m_vm->refreshAsync());
        QVERIFY(credential() != browser);
        QCOMPARE(m_service->credentialModes, (QList<bool>{false, true}));
    }

    void aBrowserSignInShowsTheNewAccount()
    {
        m_vm->setError(QStringLiteral("An earlier failure."));
        // Counts isBusyChanged, which must fire once when the sign-in starts and once when it
        // ends.
        QSignalSpy busy(m_vm.get(), &AccountViewModel::isBusyChanged);
        holdASignIn();
        QVERIFY(!m_vm->hasError());
        QVERIFY(!m_vm->signInCommand()->canExecute());
        QVERIFY(m_vm->signInCancelCommand()->canExecute());
        // A second sign-in cannot start while one runs.
        m_vm->signInCommand()->execute();
        // Twenty milliseconds of events give a second sign-in time to reach the service if it had
        // started; signIns still being 1 shows it did not.
        CorvaneTest::pump(20);
        QCOMPARE(m_service->signIns, 1);

        m_service->hold = false;
        QTRY_VERIFY(!m_vm->isBusy());
        QCOMPARE(busy.size(), 2);
        shows(QStringLiteral("Signed in as jane.doe@contoso.com"), QStringLiteral("JD"), Jane.userName,
              QStringLiteral("Tenant tenant-home"), true);
        QVERIFY(!m_vm->hasError());
        // The fake now remembers the account its sign-in returned.
        QCOMPARE(m_service->remembered, Jane);
    }

    void aFailedSignInSaysWhyAndKeepsTheAccount()
    {
        m_service->remembered = Bob;
        CorvaneTest::wait(m_vm->refreshAsync());
        m_service->signInFailure = std::make_exception_ptr(
            Error(QStringLiteral("The browser was closed before signing in finished.")));
        CorvaneTest::wait(m_vm->signInCommand()->executeAsync());
        // The view model puts 'Sign in failed: ' before the service's own message.
        QCOMPARE(m_vm->errorValue(),
                 QStringLiteral("Sign in failed: The browser was closed before signing in finished."));
        QVERIFY(!m_vm->isBusy());
        shows(QStringLiteral("Signed in as bob@fabrikam.com"), QStringLiteral("B"), Bob.userName,
              QStringLiteral("Tenant tenant-bob"), true);
    }

    void aCancelledSignInChangesNothing()
    {
        holdASignIn();
        m_vm->signInCancelCommand()->execute();
        // The cancel command turns off at once, before the sign-in has finished unwinding.
        QVERIFY(!m_vm->signInCancelCommand()->canExecute());
        QTRY_VERIFY(!m_vm->isBusy());
        QVERIFY(!m_vm->hasError());
        shows(QStringLiteral("Not signed in"), std::nullopt, std::nullopt, std::nullopt, false);
        // Checked with QTRY because the sign-in command becomes executable again only once its
        // task has ended.
        QTRY_VERIFY(m_vm->signInCommand()->canExecute());
    }

    void azLoginModeOnlyExplains()
    {
        useSettings(true);
        CorvaneTest::wait(m_vm->refreshAsync());
        QSignalSpy busy(m_vm.get(), &AccountViewModel::isBusyChanged);
        // In az login mode both commands only explain: no busy change, no call to the service, and
        // the account stays signed in.
        CorvaneTest::wait(m_vm->signInCommand()->executeAsync());
        QCOMPARE(m_vm->errorValue(),
                 QStringLiteral("Corvane is set to use az login. Run az login in a terminal to change who is signed in."));
        CorvaneTest::wait(m_vm->signOutCommand()->executeAsync());
        QCOMPARE(m_vm->errorValue(),
                 QStringLiteral("Corvane is set to use az login. Run az logout in a terminal to sign out."));
        QCOMPARE(busy.size(), 0);
        QCOMPARE(m_service->signIns, 0);
        QCOMPARE(m_service->signOuts, 0);
        QVERIFY(m_vm->isSignedIn());
    }

    void signingOutForgetsTheAccountButKeepsTheError()
    {
        m_service->remembered = Jane;
        CorvaneTest::wait(m_vm->refreshAsync());
        m_vm->setError(QStringLiteral("The vault list could not be loaded."));
        // Sign-out keeps an unrelated error but makes the fake forget the account, so later
        // credential requests need a new sign-in.
        CorvaneTest::wait(m_vm->signOutCommand()->executeAsync());
        QCOMPARE(m_service->signOuts, 1);
        QVERIFY(!m_service->remembered);
        shows(QStringLiteral("Not signed in"), std::nullopt, std::nullopt, std::nullopt, false);
        QCOMPARE(m_vm->errorValue(), QStringLiteral("The vault list could not be loaded."));
        QVERIFY_THROWS_EXCEPTION(SignInRequiredException, credential());
    }

    // Against the real sign-in service, with the fake Azure CLI on PATH.
    void signsInThroughAzLogin()
    {
        const QByteArray path = qgetenv("PATH");
        // Puts the fake az folder first in PATH, with ':' as the separator, so the real service
        // runs it instead of any installed CLI; FAKE_AZ_TOKEN is the token it hands back.
        qputenv("PATH", QByteArray(CORVANE_TEST_SOURCE_DIR "/fakes/az:") + path);
        qputenv("FAKE_AZ_TOKEN", "token-from-az");
        auto service = std::make_shared<SignInService>(m_dir->filePath(QStringLiteral("account.json")), false,
                                                       QStringLiteral("https://management.azure.com/.default"));
        AccountViewModel vm(service, *m_settings);
        useSettings(true, QStringLiteral("tenant-set"));
        CorvaneTest::wait(vm.refreshAsync());
        QVERIFY(vm.isSignedIn());
        QCOMPARE(vm.accountText(), QStringLiteral("Signed in through az login"));
        QCOMPARE(vm.tenantText(), QStringLiteral("Tenant tenant-set"));

        const Credential credential = CorvaneTest::wait(vm.getCredentialAsync());
        // The credential is a DiagnosticCredential whose label names where its tokens come from.
        QCOMPARE(std::static_pointer_cast<DiagnosticCredential>(credential)->label(), QStringLiteral("az login"));
        const AccessToken token = CorvaneTest::wait(
            credential->getTokenAsync({{QStringLiteral("https://management.azure.com/.default")}, {}}));
        QCOMPARE(token.token, QStringLiteral("token-from-az"));
        // A second request returns the same credential object.
        QCOMPARE(CorvaneTest::wait(vm.getCredentialAsync()), credential);

        // Back to the browser way: nobody is remembered, so nobody is signed in.
        useSettings(false);
        // The switch back to browser mode takes effect at the refresh; with no account file there
        // is nobody remembered.
        CorvaneTest::wait(vm.refreshAsync());
        QVERIFY(!vm.isSignedIn());
        QVERIFY_THROWS_EXCEPTION(SignInRequiredException, CorvaneTest::wait(vm.getCredentialAsync()));
        // Restores the environment, so later code sees the original PATH and no fake token.
        qputenv("PATH", path);
        qunsetenv("FAKE_AZ_TOKEN");
    }
};

CORVANE_GUI_TEST_MAIN(AccountViewModelTest)
#include "AccountViewModelTest.moc"
