/*
 * Tests the history window model for one secret against a fake vault hub. It covers versions
 * listed newest first with a letter per value, the optional "who" column read from audit logs and
 * the note shown when that is not known, and showing one version's value. It also covers rolling
 * back through a confirm dialog, forgetting values on hide and close, ignoring a load that ends
 * late, and keeping rows when a refresh fails. Each test builds its own KeyVaultTestHub, writes
 * versions at second offsets from base, and usually opens the model through open(). Gates placed
 * in hub.gates hold the fake vault's answers, so in-between states such as Reading or isLoading
 * can be checked before gate.open() releases them.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/Services/Labels.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <CorvaneKeyVault/ViewModels/RecentChangesViewModel.h>
#include <support/AuditLogs.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

#include <QSignalSpy>

using namespace CorvaneKeyVault::ViewModels;
using CorvaneKeyVault::Services::Labels;
using Corvane::Fakes::FakeKeyVault;
using CorvaneTest::AuditLogs;
using json = nlohmann::ordered_json;

namespace {

// The secret every test works on; titles, questions and statuses are compared against its literal
// name.
const QString secret = QStringLiteral("db-password");
// Fixed UTC time that every version's creation time is offset from in seconds, so the row order
// and the Labels::when texts are deterministic.
const QDateTime base(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
// Expected detail text of the roll-back confirmation, checked in rollingBack for every data row.
const QString rollBackDetail =
    QStringLiteral("Corvane writes that version's value as a new version, so the current value stays in the history too.");

// The opener's callback, counted.
struct Callback
{
    // Shared so that every copy of the closure handed to the model counts into the same int that
    // count() reads. This still works when the model outlives the test's pointer to it.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    HistoryViewModel::Callback function() const
    {
        // Captures the shared_ptr by value, so the closure keeps the counter alive even if this
        // Callback goes out of scope first.
        return [calls = calls] { ++*calls; };
    }
    int count() const { return *calls; }
};

// Rows of the model's versions list cast to VersionRowViewModel; index 0 is the newest version.
QList<QSharedPointer<VersionRowViewModel>> rowsOf(const HistoryViewModel &history)
{
    return history.versions()->rowsAs<VersionRowViewModel>();
}

// Letters in row order. For values one, two, a disabled one and one again, read newest first, this
// gives {"A", "off", "B", "A"}.
QStringList lettersOf(const HistoryViewModel &history)
{
    QStringList letters;
    for (const auto &row : rowsOf(history))
        letters.append(row->letter());
    return letters;
}

QStringList whoOf(const HistoryViewModel &history)
{
    QStringList who;
    for (const auto &row : rowsOf(history))
        who.append(row->who());
    return who;
}

// Renders a row's view as name/eye text, for example "Reading/Show". viewNumber indexes the four
// names, and any other number yields the fallback text, so a comparison fails with a readable
// message.
QString viewOf(const VersionRowViewModel &row)
{
    static const QStringList names{"Hidden", "Reading", "Shown", "Unavailable"};
    return names.value(row.viewNumber(), QStringLiteral("not a version row's view")) + QLatin1Char('/') + row.eyeText();
}

// Counts secret writes as PUT requests that carry a bearer token; token-less requests, such as the
// challenge mentioned in showingOneVersionsValue, are not counted. rollingBack expects
// versionsAfter - 3, that is 1 for a confirmed roll back and 0 otherwise.
int writes(const CorvaneTest::KeyVaultTestHub &hub, const FakeKeyVault &vault)
{
    int count = 0;
    for (const auto &request : hub.azure.cloud.requests("PUT", "/secrets/{name}", vault.name()))
        count += request.bearerToken() ? 1 : 0;
    return count;
}

// Counts authenticated single-version reads. Paths ending in /versions are list requests and are
// left out, so the count proves whether pressing a row read a value.
int versionReads(const CorvaneTest::KeyVaultTestHub &hub, const FakeKeyVault &vault)
{
    int count = 0;
    for (const auto &request : hub.azure.cloud.requests("GET", "/secrets/{name}/{version}", vault.name()))
        count += request.bearerToken() && !request.path.endsWith(QLatin1String("/versions")) ? 1 : 0;
    return count;
}

} // namespace

// Each slot is independent: it creates a hub, a vault and its own model, so no state carries
// between tests.
class HistoryViewModelTest : public QObject
{
    Q_OBJECT

    // A history window as an opener makes it: shown, then loaded.
    static QSharedPointer<HistoryViewModel> open(CorvaneTest::KeyVaultTestHub &hub, const FakeKeyVault &vault,
                                                 const Callback &callback = {})
    {
        // The default Callback gives a counter that nobody reads; tests that care pass their own.
        auto history = HistoryViewModel::create(hub.info(vault), secret, hub.services, callback.function());
        hub.windows->showHistory(history);
        // Waits for the first load, so the rows exist when open returns.
        CorvaneTest::wait(history->loadAsync());
        return history;
    }

private Q_SLOTS:
    // Runs once before all tests; the run fails if the diagnostic log cannot be turned on.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    void versionsComeNewestFirstWithALetterPerValue()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        AuditLogs audit(hub);
        audit.send(hub.info(vault), json::array({AuditLogs::row(base, "ana@contoso.com", "SecretSet", secret)}));
        // v1 and v4 hold the same value at 0 s and 1800 s, with a disabled version at 1200 s
        // between them, which exercises shared letters and "off".
        const QString v1 = vault.setSecret(secret, "one", {.created = base});
        vault.setSecret(secret, "two", {.created = base.addSecs(600)});
        vault.setSecret(secret, "gone", {.enabled = false, .created = base.addSecs(1200)});
        const QString v4 = vault.setSecret(secret, "one", {.created = base.addSecs(1800)});

        Callback callback;
        const auto history = open(hub, vault, callback);

        QCOMPARE(history->title(), QStringLiteral("History: db-password"));
        QCOMPARE(history->vault().vaultUri, vault.vaultUri());
        const auto rows = rowsOf(*history);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0]->version(), v4);
        QCOMPARE(rows[3]->version(), v1);
        // The current value is "A"; an older version holding it again shares it.
        QCOMPARE(lettersOf(*history), (QStringList{"A", "off", "B", "A"}));
        // The created text is Labels::when of the creation time: 1800 s after base for the newest
        // row.
        QCOMPARE(rows[0]->created(), Labels::when(base.addSecs(1800)));
        QCOMPARE(rows[1]->stateText(), QStringLiteral("disabled"));
        QCOMPARE(rows[2]->stateText(), QStringLiteral("enabled"));
        // Only the newest row is current; the last row is not checked here because canRollBack
        // covers it below.
        QCOMPARE((QList<bool>{rows[0]->isCurrent(), rows[1]->isCurrent(), rows[2]->isCurrent()}),
                 (QList<bool>{true, false, false}));
        // Neither the current version nor a disabled one can be rolled back to.
        QCOMPARE((QList<bool>{rows[0]->canRollBack(), rows[1]->canRollBack(), rows[2]->canRollBack(),
                              rows[3]->canRollBack()}),
                 (QList<bool>{false, false, true, true}));
        // A load reads only metadata: every row starts hidden and holds no value.
        for (const auto &row : rows) {
            QVERIFY(row->isHidden());
            QVERIFY(!row->hasValue());
        }
        // Without "who", the audit logs are not asked.
        QCOMPARE(whoOf(*history), (QStringList{"", "", "", ""}));
        QVERIFY(!history->hasNote());
        QVERIFY(audit.logs.queries().isEmpty());
        QVERIFY(!history->isLoading());
        QVERIFY(!history->hasError());
        QVERIFY(!history->hasStatus());
        // Loading never calls the opener's callback; only a roll back does (see rollingBack).
        QCOMPARE(callback.count(), 0);
    }

    void whoMadeEachVersionComesFromTheAuditWorkspace()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        AuditLogs audit(hub);
        vault.setSecret(secret, "one", {.created = base});
        vault.setSecret(secret, "two", {.created = base.addSecs(3600)});
        vault.setSecret(secret, "three", {.created = base.addSecs(7200)});
        // The audit row 30 s after the newest version (created at 7200 s) and the row 10 s after
        // the oldest (created at 0 s) each match that version. The version created at 3600 s gets
        // no name, giving who, "", who newest first.
        audit.send(hub.info(vault), json::array({
                                        AuditLogs::row(base.addSecs(7230), "bob@contoso.com", "SecretSet", secret),
                                        AuditLogs::row(base.addSecs(10), "ana@contoso.com", "SecretSet", secret),
                                    }));
        const auto history = open(hub, vault);
        QCOMPARE(whoOf(*history), (QStringList{"", "", ""}));

        // The spy is attached before the switch so that the synchronous isLoadingChanged emitted
        // by setShowWho is caught.
        QSignalSpy loading(history.data(), &HistoryViewModel::isLoadingChanged);
        history->setShowWho(true);
        // The switch reloads at once.
        QCOMPARE(loading.size(), 1);
        QVERIFY(history->isLoading());
        QTRY_VERIFY(!history->isLoading());
        // The middle version has no audit event near its creation.
        QCOMPARE(whoOf(*history), (QStringList{"bob@contoso.com", "", "ana@contoso.com"}));
        QVERIFY(!history->hasNote());
        QCOMPARE(audit.logs.queries().size(), 1);
        // The vault's name is written into the query's let statement, so the audit logs are
        // filtered to this vault.
        QVERIFY(audit.logs.queries()[0].contains(QLatin1String("let vaultName = \"kv-hist\";")));

        // Switching off reloads without asking the workspace again: the query count stays at 1 and
        // every "who" is emptied.
        history->setShowWho(false);
        QTRY_VERIFY(!history->isLoading());
        QCOMPARE(whoOf(*history), (QStringList{"", "", ""}));
        QCOMPARE(audit.logs.queries().size(), 1);
    }

    // Each row gives a setUp key and the exact note expected; "none" sends no audit logs at all.
    void whenWhoCannotBeKnownANoteSaysWhy_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("note");
        QTest::newRow("no audit logs sent")
            << "none" << "This vault does not send audit logs to Log Analytics, so who made each change is not known.";
        QTest::newRow("vault not in Resource Graph")
            << "unlisted" << "The vault was not found in Azure Resource Graph, so its audit logs cannot be located.";
        QTest::newRow("workspace refuses the query")
            << "refused" << "The audit logs could not be read. Azure request failed (403): Forbidden: No access.";
    }
    void whenWhoCannotBeKnownANoteSaysWhy()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, note);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        AuditLogs audit(hub);
        vault.setSecret(secret, "one", {.created = base});
        const auto info = hub.info(vault);
        // "unlisted" has audit logs, but the vault is removed from the Resource Graph lookup, so
        // the workspace cannot be found.
        if (setUp == QLatin1String("unlisted")) {
            audit.send(info, json::array({AuditLogs::row(base, "ana@contoso.com", "SecretSet", secret)}));
            hub.unlist(vault.name());
        } else if (setUp == QLatin1String("refused")) {
            audit.send(info, json::array({AuditLogs::row(base, "ana@contoso.com", "SecretSet", secret)}));
            audit.refuseNextQuery();
        }
        // Created without open(): no window and no first load. setShowWho(true) starts the only
        // load.
        auto history = HistoryViewModel::create(info, secret, hub.services, [] {});
        history->setShowWho(true);
        QTRY_VERIFY(!history->isLoading());

        QVERIFY(!history->hasError());
        QCOMPARE(history->note(), note);
        // The versions still load; the note stands in for "who" only, and hasError stays false.
        QCOMPARE(lettersOf(*history), QStringList{"A"});
        QCOMPARE(whoOf(*history), QStringList{""});

        // The note belongs to "who" only.
        history->setShowWho(false);
        QTRY_VERIFY(!history->isLoading());
        QVERIFY(!history->hasNote());
    }

    // Columns: the failure kind, the row's view after the read, its unavailable text, and the
    // history's error line.
    void showingOneVersionsValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("unavailable");
        QTest::addColumn<QString>("error");
        QTest::newRow("readable") << "readable" << "Shown/Hide" << "" << "";
        QTest::newRow("disabled version") << "disabled" << "Unavailable/Show" << "Disabled" << "";
        QTest::newRow("read refused") << "forbidden" << "Unavailable/Show" << "Not readable" << "";
        QTest::newRow("read failed") << "failing" << "Hidden/Show" << ""
                                     << "Bad request for this test.";
    }
    void showingOneVersionsValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, view);
        QFETCH(QString, unavailable);
        QFETCH(QString, error);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        // Only the "disabled" kind disables the older version; newest first, it is row 1.
        vault.setSecret(secret, "old value", {.enabled = kind != QLatin1String("disabled"), .created = base});
        vault.setSecret(secret, "current", {.created = base.addSecs(60)});
        const auto history = open(hub, vault);
        const auto row = rowsOf(*history).at(1);
        // Forbidden after open, so listing the versions worked and only the value read is refused.
        if (kind == QLatin1String("forbidden"))
            vault.forbid(secret);
        // Scripts two 400 answers for the single-version GET, so both requests of the read fail.
        if (kind == QLatin1String("failing")) {
            for (int i = 0; i < 2; ++i) // the challenge, then the read
                hub.azure.cloud.script("GET", QStringLiteral("/secrets/{name}/{version}"),
                                       FakeKeyVault::error(400, QStringLiteral("BadParameter"),
                                                           QStringLiteral("Bad request for this test.")),
                                       vault.name());
        }

        // Reading shows while the vault's answer is held.
        CorvaneTest::Gate gate;
        // The gate holds the next vault answer, and execute() returns without waiting, leaving the
        // row in Reading.
        hub.gates.append(&gate);
        // viewChanged is expected twice: once into Reading and once into the final view.
        QSignalSpy changed(row.data(), &VersionRowViewModel::viewChanged);
        row->toggleValueCommand()->execute();
        QCOMPARE(viewOf(*row), QStringLiteral("Reading/Show"));
        QVERIFY(row->isReading());
        // Releases only once the read is parked at the gate; opening earlier would let it pass
        // unobserved.
        QTRY_COMPARE(gate.waiting(), 1);
        gate.open();
        QTRY_VERIFY(!row->toggleValueCommand()->isRunning());

        QCOMPARE(viewOf(*row), view);
        QCOMPARE(row->unavailableText(), unavailable);
        // Only a failed read sets the history's error. A disabled or refused version reports
        // unavailable text on the row instead, with no error.
        QCOMPARE(history->error(), error);
        QCOMPARE(row->valueText(), kind == QLatin1String("readable") ? std::optional<QString>("old value")
                                                                      : std::optional<QString>());
        QCOMPARE(changed.size(), 2);
        // Only the row asked for was read.
        QVERIFY(!rowsOf(*history).at(0)->hasValue());

        // Pressed again, a shown or unavailable value hides without a read.
        const int reads = versionReads(hub, vault);
        CorvaneTest::wait(row->toggleValueCommand()->executeAsync());
        // A failed read leaves the row Hidden, so a second press reads again; that case is not
        // checked here.
        if (kind != QLatin1String("failing")) {
            QCOMPARE(viewOf(*row), QStringLiteral("Hidden/Show"));
            QVERIFY(!row->hasValue());
            QCOMPARE(versionReads(hub, vault), reads);
        }
    }

    // Columns: which version to roll back to, the dialog answer, version count afterwards, status
    // and error lines, and how many times the callback ran.
    void rollingBack_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("versionsAfter");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("callbacks");
        const QString when = Labels::when(base);
        // Confirmed: a fourth version is written with the oldest value, the status names
        // Labels::when(base), and the opener is called back once.
        QTest::newRow("answered yes") << "older" << true << 4
                                      << "Rolled back db-password to the version from " + when
                                             + ", as a new version. Apps that read configuration at start-up need a "
                                               "restart to pick up the change."
                                      << "" << 1;
        QTest::newRow("answered no") << "older" << false << 3 << "" << "" << 0;
        // "same": the oldest value equals the current one, so nothing is written, yet the status
        // reports it and the callback still runs.
        QTest::newRow("already that value")
            << "same" << true << 3 << "db-password already holds that version's value. Nothing was written." << "" << 1;
        QTest::newRow("vault refuses the read")
            << "forbidden" << true << 3 << ""
            << "Not rolled back: The user, group or application 'appid=fake' does not have secrets get permission on "
               "key vault 'kv-hist'."
            << 0;
        QTest::newRow("signed out") << "signed out" << true << 3 << "" << "Not rolled back: Sign in to Corvane first."
                                    << 0;
    }
    void rollingBack()
    {
        QFETCH(QString, to);
        QFETCH(bool, yes);
        QFETCH(int, versionsAfter);
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(int, callbacks);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        // For "same" the oldest version holds "now", the value the newest version gets too.
        vault.setSecret(secret, to == QLatin1String("same") ? "now" : "before", {.created = base});
        vault.setSecret(secret, "between", {.created = base.addSecs(60)});
        vault.setSecret(secret, "now", {.created = base.addSecs(120)});
        Callback callback;
        const auto history = open(hub, vault, callback);
        // Kept to compare identity after a reload, which replaces every row object.
        const auto oldest = rowsOf(*history).at(2);
        // A value on show, and an error line from before.
        CorvaneTest::wait(rowsOf(*history).at(1)->toggleValueCommand()->executeAsync());
        QVERIFY(rowsOf(*history).at(1)->isShown());
        vault.setFirewall(true);
        // The refresh fails through the firewall; rows stay and the error line is set.
        CorvaneTest::wait(history->refreshAsync());
        QVERIFY(history->hasError());
        vault.setFirewall(false);
        if (to == QLatin1String("forbidden"))
            vault.forbid(secret);
        if (to == QLatin1String("signed out"))
            CorvaneTest::wait(hub.account.signOutAsync());
        // The fake dialog gives this answer to the roll-back question.
        hub.dialogs->answer = yes;

        CorvaneTest::wait(oldest->rollBackCommand()->executeAsync());

        // Every data row, including signed out and forbidden, asks the question once before
        // anything else happens.
        QCOMPARE(hub.dialogs->asked.size(), 1);
        QCOMPARE(hub.dialogs->lastQuestion(),
                 "Roll back db-password in kv-hist to the version from " + Labels::when(base) + "?");
        QCOMPARE(hub.dialogs->lastDetail(), rollBackDetail);
        QCOMPARE(vault.versions(secret).size(), versionsAfter);
        // Writes equal versionsAfter - 3: 1 only for "answered yes", 0 for every other row.
        QCOMPARE(writes(hub, vault), versionsAfter - 3);
        QCOMPARE(history->status(), status);
        // Every row expects the earlier firewall error to be gone, even when the answer was no.
        QCOMPARE(history->error(), error);
        QCOMPARE(callback.count(), callbacks);
        QVERIFY(!history->isLoading());
        const auto rows = rowsOf(*history);
        QCOMPARE(rows.size(), versionsAfter);
        // A reload happens exactly in the rows where the callback ran: "answered yes" and "already
        // that value".
        const bool reloaded = callbacks == 1;
        // A reload replaces every row, and every value on show is forgotten.
        QCOMPARE(rows.at(2) != oldest, reloaded);
        // The oldest row was never shown, so it is hidden in every case, replaced or not.
        QCOMPARE(oldest->isHidden(), true);
        if (reloaded)
            QVERIFY(std::all_of(rows.cbegin(), rows.cend(), [](const auto &row) { return row->isHidden(); }));
        else
            QVERIFY(rows.at(1)->isShown());
        if (versionsAfter == 4) {
            QCOMPARE(rows.at(0)->version(), vault.versions(secret).last());
            // The new version copies the oldest value "before", so it shares letter A with the
            // oldest row: A, B, C, A.
            QCOMPARE(lettersOf(*history), (QStringList{"A", "B", "C", "A"}));
            QCOMPARE(vault.latestValue(secret), std::optional<QString>("before"));
        }
    }

    // The test covers a model kept alive by its own pending roll back until the work ends.
    void aConfirmedRollBackEndsAndCallsBackAfterTheWindowClosed()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        vault.setSecret(secret, "before", {.created = base});
        vault.setSecret(secret, "now", {.created = base.addSecs(60)});
        Callback callback;
        auto history = open(hub, vault, callback);
        // The QPointer becomes null once the model is deleted, which tracks its lifetime without
        // owning it.
        QPointer<HistoryViewModel> alive(history.data());
        CorvaneTest::Gate question;
        // The dialog parks on this gate, so execute() returns with the question still open.
        hub.dialogs->hold = &question;
        rowsOf(*history).at(1)->rollBackCommand()->execute();
        QCOMPARE(hub.dialogs->asked.size(), 1);

        // The window closes while the question is still open; nothing else holds the model.
        history->close();
        hub.windows->closeAll();
        // Drops the test's last pointer and flushes pending deleteLater events, so any scheduled
        // deletion would happen now; the model still exists because the running roll back holds
        // it.
        history.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);

        question.open();
        // The callback runs even though the window is gone.
        QTRY_COMPARE(callback.count(), 1);
        QCOMPARE(vault.latestValue(secret), std::optional<QString>("before"));
        // Two versions plus the rolled-back copy.
        QCOMPARE(vault.versions(secret).size(), 3);
        // Once the roll back has ended the model goes.
        QTRY_VERIFY(!alive);
    }

    // The test covers forgetting values on the hub's hide-all and on close.
    void valuesAreForgottenWhenHiddenAndOnClose()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        vault.setSecret(secret, "old", {.created = base});
        vault.setSecret(secret, "new", {.created = base.addSecs(60)});
        const auto history = open(hub, vault);
        const auto rows = rowsOf(*history);
        CorvaneTest::wait(rows[0]->toggleValueCommand()->executeAsync());
        QCOMPARE(rows[0]->valueText(), std::optional<QString>("new"));

        // A read still under way when values are hidden shows nothing when it ends.
        CorvaneTest::Gate gate;
        hub.gates.append(&gate);
        rows[1]->toggleValueCommand()->execute();
        QTRY_COMPARE(gate.waiting(), 1);
        // hideValues through the services hides every row at once, including row 1, whose read is
        // still parked.
        hub.services->hideValues();
        QVERIFY(rows[0]->isHidden());
        QVERIFY(!rows[0]->hasValue());
        QVERIFY(rows[1]->isHidden());
        // The parked read ends after the hide; its result is dropped, so the row stays empty and
        // no error appears.
        gate.open();
        QTRY_VERIFY(!rows[1]->toggleValueCommand()->isRunning());
        QVERIFY(rows[1]->isHidden());
        QVERIFY(!rows[1]->hasValue());
        QVERIFY(!history->hasError());

        // Closing forgets, and the hub no longer reaches the model afterwards.
        CorvaneTest::wait(rows[1]->toggleValueCommand()->executeAsync());
        QVERIFY(rows[1]->isShown());
        // Closing hides and forgets every shown value.
        history->close();
        QVERIFY(rows[1]->isHidden());
        QVERIFY(!rows[1]->hasValue());
        // After close, a new read shows the value, and hideValues no longer reaches this model, so
        // "old" stays.
        CorvaneTest::wait(rows[1]->toggleValueCommand()->executeAsync());
        hub.services->hideValues();
        QCOMPARE(rows[1]->valueText(), std::optional<QString>("old"));
    }

    void anOlderLoadEndingLateChangesNothing_data()
    {
        // Both orders are run: either the older load finishes first or the newer one does.
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::newRow("older ends first") << true;
        QTest::newRow("newer ends first") << false;
    }
    void anOlderLoadEndingLateChangesNothing()
    {
        QFETCH(bool, olderEndsFirst);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        vault.setSecret(secret, "one", {.created = base});
        // Not opened, so both loads come from the two switches below.
        auto history = HistoryViewModel::create(hub.info(vault), secret, hub.services, [] {});
        CorvaneTest::Gate older;
        CorvaneTest::Gate newer;
        // Gates are taken in order: the first load waits on older, the second on newer.
        hub.gates = {&older, &newer};

        // "Who" switched on and off again quickly: only the second load counts.
        history->setShowWho(true);
        history->setShowWho(false);
        QTRY_COMPARE(older.waiting(), 1);
        QTRY_COMPARE(newer.waiting(), 1);
        // Loading stays on while the newer load is pending.
        QVERIFY(history->isLoading());

        if (olderEndsFirst) {
            older.open();
            // The older result is thrown away: still loading and no rows yet.
            QVERIFY(history->isLoading());
            QCOMPARE(history->versions()->count(), 0);
            newer.open();
        } else {
            newer.open();
            QVERIFY(!history->isLoading());
            QCOMPARE(history->versions()->count(), 1);
            // The spies start after the newer load has ended, proving that the late older load
            // causes no reset and no loading change.
            QSignalSpy versions(history->versions(), &QAbstractItemModel::modelReset);
            QSignalSpy loading(history.data(), &HistoryViewModel::isLoadingChanged);
            older.open();
            QCOMPARE(versions.size(), 0);
            QCOMPARE(loading.size(), 0);
        }
        QVERIFY(!history->isLoading());
        // The state is the newer load's result ("who" off): one version A, no "who", no note.
        QCOMPARE(lettersOf(*history), QStringList{"A"});
        QCOMPARE(whoOf(*history), QStringList{""});
        QVERIFY(!history->hasNote());
    }

    void aFailedLoadKeepsTheRows()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-hist"));
        vault.setSecret(secret, "one", {.created = base});
        const auto history = open(hub, vault);
        const auto before = rowsOf(*history);

        vault.setFirewall(true);
        // The failed refresh sets the firewall message but keeps the very same row objects.
        CorvaneTest::wait(history->refreshCommand()->executeAsync());
        QCOMPARE(history->error(), QStringLiteral("The vault's firewall blocks your address 127.0.0.1. Add it under the "
                                                  "vault's Networking, or use an allowed network."));
        QCOMPARE(rowsOf(*history), before);
        QVERIFY(!history->isLoading());

        vault.setFirewall(false);
        CorvaneTest::wait(history->refreshCommand()->executeAsync());
        // A successful refresh clears the earlier error.
        QVERIFY(!history->hasError());
    }
};

// Provides main() that runs this test class.
CORVANE_TEST_MAIN(HistoryViewModelTest)
#include "HistoryViewModelTest.moc"
