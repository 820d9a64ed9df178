/*
 * Drives VaultEditorViewModel against a FakeKeyVault held by a KeyVaultTestHub. It checks the list
 * the editor loads, its filters, and how each row reads, shows, edits, saves, copies and deletes a
 * value. It also checks the side windows the editor opens. Each test builds its own hub, adds a
 * vault, seeds secrets, opens an editor and runs commands, then compares row and editor state with
 * the fake's request journal. A Gate appended to hub.gates holds the step that reaches it until
 * open() is called. The scope guards open every gate on exit, so a failed check never leaves a
 * request parked.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/Settings/DesktopSettings.h>
#include <CorvaneKeyVault/ViewModels/CopyTargetViewModel.h>
#include <CorvaneKeyVault/ViewModels/CopyToVaultsViewModel.h>
#include <CorvaneKeyVault/ViewModels/DeletedSecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/DeletedSecretsViewModel.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <CorvaneKeyVault/ViewModels/RecentChangesViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultEditorViewModel.h>
#include <CorvaneKeyVault/ViewModels/VersionRowViewModel.h>
#include <fakes/FakeKeyVault.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Desktop::Settings::DesktopSettings;
using Corvane::Fakes::FakeKeyVault;
using Corvane::Fakes::FakeResponse;

namespace {

using Row = QSharedPointer<SecretRowViewModel>;

// Copies hub.infos() once and hands create a lambda that returns that copy by value, so later
// vaults added to the hub are not seen by this editor. It waits for the first load, so callers get
// rows at once.
QSharedPointer<VaultEditorViewModel> openEditor(CorvaneTest::KeyVaultTestHub &hub, const FakeKeyVault &vault)
{
    const auto infos = hub.infos();
    // The lambda gives the editor the vault list it offers elsewhere; the copy test expects this
    // list, minus the open vault, as the copy targets.
    auto editor = VaultEditorViewModel::create(hub.info(vault), hub.services, [infos] { return infos; });
    CorvaneTest::wait(editor->loadAsync());
    return editor;
}

// Walks editor.secrets(), the list that the filter and the needs-attention flag act on, and keeps
// its order. Tests therefore compare both which rows are shown and in what order.
QStringList shownNames(const VaultEditorViewModel &editor)
{
    QStringList names;
    for (const auto &row : editor.secrets()->rowsAs<SecretRowViewModel>())
        names.append(row->name());
    return names;
}

// Matches the name exactly and case-sensitively against allRows. It returns an empty pointer when
// no row has that name, for example after a delete or a reload has dropped the row.
Row rowOf(const VaultEditorViewModel &editor, const QString &name)
{
    for (const auto &row : editor.allRows())
        if (row->name() == name)
            return row;
    return {};
}

// Soft-deletes a secret as another user would, behind the editor's back.
void deleteElsewhere(CorvaneTest::KeyVaultTestHub &hub, const FakeKeyVault &vault, const QString &name)
{
    // Goes through hub.services directly, not through the editor, so the editor's rows stay
    // exactly as they were loaded while the vault now holds the secret soft-deleted.
    const auto service = CorvaneTest::wait(hub.services->getVaultServiceAsync());
    // One reference is passed, so one result comes back and front() reads it.
    const auto results = CorvaneTest::wait(service->deleteSecretAsync({hub.services->toReference(hub.info(vault))}, name));
    // QCOMPARE in a helper records the failure and returns from the helper only, so the calling
    // test goes on but still fails.
    QCOMPARE(results.front().outcome, Corvane::Vault::SecretDeleteOutcome::Deleted);
}

int requestsTo(CorvaneTest::KeyVaultTestHub &hub, const FakeKeyVault &vault, const QByteArray &method,
               const QString &pattern)
{
    // Counts journal entries with this method and path pattern for the named vault. With
    // /secrets/{name} it counts requests for every secret, as the 10 reads expected in the
    // show-values test show.
    return int(hub.azure.cloud.requests(method, pattern, vault.name()).size());
}

// Values read, not counting the sign-in challenge a new service meets first.
int valueReads(CorvaneTest::KeyVaultTestHub &hub, const FakeKeyVault &vault)
{
    // Same pattern as requestsTo, but the entries are kept so they can be filtered by their token.
    const auto reads = hub.azure.cloud.requests("GET", QStringLiteral("/secrets/{name}"), vault.name());
    // bearerToken() is tested for truth, so a request without a token drops out. Ten secrets read
    // by one new service should therefore give 10, not 11.
    return int(std::count_if(reads.cbegin(), reads.cend(), [](const auto &read) { return read.bearerToken(); }));
}

QString today()
{
    // Local date in the yyyy-MM-dd form that rows use for updated(), for comparing with secrets
    // written during the test.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Qt Test runs each private slot as one test. A slot named X_data fills a table whose rows run
// slot X once each, and X reads them with QFETCH.
class VaultEditorViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once before any test; if turning on the diagnostic log fails, Qt Test
    // skips the rest of the case.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }

    void loadsTheSecretsByNameWithTheirAgeTags()
    {
        CorvaneTest::KeyVaultTestHub hub;
        // The region westeurope is expected to appear as West Europe in the subtitle.
        auto &vault = hub.addVault(QStringLiteral("kv-dev"), QStringLiteral("westeurope"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime soon = now.addDays(10);
        const QDateTime past = now.addDays(-3);
        // Four secrets, one per tag case: zeta has no tag, Old was updated 400 days ago, api-key
        // expires in 10 days and cert expired 3 days ago.
        vault.setSecret(QStringLiteral("zeta"), QStringLiteral("z"), {.contentType = QStringLiteral("text/plain")});
        vault.setSecret(QStringLiteral("Old"), QStringLiteral("o"), {.updated = now.addDays(-400)});
        vault.setSecret(QStringLiteral("api-key"), QStringLiteral("a"), {.expires = soon});
        vault.setSecret(QStringLiteral("cert"), QStringLiteral("c"), {.expires = past});

        const auto infos = hub.infos();
        // Before loadAsync the title, subtitle and placement already come from the vault info
        // alone, and the footer is still empty.
        auto editor = VaultEditorViewModel::create(hub.info(vault), hub.services, [infos] { return infos; });
        QCOMPARE(editor->title(), QStringLiteral("kv-dev"));
        QCOMPARE(editor->subtitle(), QStringLiteral("West Europe"));
        // Placement is the hub's test subscription and resource group, then the vault URI.
        QCOMPARE(editor->placement(), QStringLiteral("Test subscription / rg · ") + vault.vaultUri().toString());
        QCOMPARE(editor->footer(), QString());
        // The spy is made before the load so it sees both edges, true then false, hence the count
        // of 2.
        QSignalSpy loading(editor.data(), &VaultEditorViewModel::isLoadingChanged);
        CorvaneTest::wait(editor->loadAsync());

        QCOMPARE(loading.size(), 2);
        QVERIFY(!editor->isLoading());
        QCOMPARE(editor->errorValue(), std::nullopt);
        // Order is by name ignoring case. Plain code-point order would put Old first, since
        // uppercase O sorts before lowercase a.
        QCOMPARE(shownNames(*editor), (QStringList{"api-key", "cert", "Old", "zeta"}));
        // The 3 that need attention are api-key and cert by their expiry and Old for being stale;
        // zeta alone has no tag.
        QCOMPARE(editor->subtitle(), QStringLiteral("West Europe · 4 secrets · 3 need attention"));
        QCOMPARE(editor->footer(), QStringLiteral("Showing 4 of 4 secrets."));

        // now, soon and past are UTC, while tags show local dates, so the expected dates go
        // through toLocalTime before formatting.
        const QString soonDate = soon.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
        const QString pastDate = past.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
        const auto apiKey = rowOf(*editor, "api-key");
        QCOMPARE(apiKey->tagValue(), QStringLiteral("expires ") + soonDate);
        QCOMPARE(apiKey->tagTipValue(), QStringLiteral("Expires on ") + soonDate);
        // An expiry 10 days ahead is already a warning.
        QVERIFY(apiKey->isWarning());
        const auto cert = rowOf(*editor, "cert");
        QCOMPARE(cert->tagValue(), QStringLiteral("expired ") + pastDate);
        QCOMPARE(cert->tagTipValue(), QStringLiteral("Expired on ") + pastDate);
        QVERIFY(cert->isWarning());
        const auto old = rowOf(*editor, "Old");
        QCOMPARE(old->tagValue(), QStringLiteral("stale"));
        QCOMPARE(old->tagTipValue(), QStringLiteral("Unchanged for over a year"));
        // A stale row is not a warning, yet it counts in the 3 that need attention above.
        QVERIFY(!old->isWarning());
        QCOMPARE(old->updated(), now.addDays(-400).toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
        const auto zeta = rowOf(*editor, "zeta");
        QVERIFY(!zeta->hasTag());
        QCOMPARE(zeta->tagTipValue(), std::nullopt);
        QCOMPARE(zeta->contentType(), QStringLiteral("text/plain"));
        // zeta was written during the test without an updated time, so its date is today.
        QCOMPARE(zeta->updated(), today());
        // The list never reads a value.
        QCOMPARE(requestsTo(hub, vault, "GET", QStringLiteral("/secrets/{name}")), 0);
        // Every row starts hidden, with the eye offering Show.
        for (const auto &row : editor->allRows()) {
            QVERIFY(row->isHidden());
            QCOMPARE(row->eyeText(), QStringLiteral("Show"));
        }
    }

    void oneSecretReadsInTheSingularButTheFooterStaysPlural()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-one"), QStringLiteral("eastus"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        const auto editor = openEditor(hub, vault);
        // With one secret the noun is singular, and with none needing attention that part of the
        // subtitle is left out.
        QCOMPARE(editor->subtitle(), QStringLiteral("East US · 1 secret"));
        // The footer keeps secrets plural, even for 1 of 1.
        QCOMPARE(editor->footer(), QStringLiteral("Showing 1 of 1 secrets."));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("needsAttention");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("footer");
        // Each row gives the filter text, the needs-attention flag, the names expected in loaded
        // order and the footer. The vault always holds these three secrets, and only old-token is
        // stale.
        QTest::newRow("blanks show every row") << "   " << false << QStringList{"Api-Key", "db-password", "old-token"}
                                               << "Showing 3 of 3 secrets.";
        // API matches Api-Key, so matching ignores letter case.
        QTest::newRow("other letter case") << "API" << false << QStringList{"Api-Key"} << "Showing 1 of 3 secrets.";
        // The blanks around pass are trimmed before matching.
        QTest::newRow("trimmed") << " pass " << false << QStringList{"db-password"} << "Showing 1 of 3 secrets.";
        QTest::newRow("no match") << "nothing" << false << QStringList{} << "Showing 0 of 3 secrets.";
        // old-token is the only secret that needs attention, being stale at 500 days.
        QTest::newRow("needs attention only") << "" << true << QStringList{"old-token"} << "Showing 1 of 3 secrets.";
        // Both filters apply together: key matches only Api-Key, which needs no attention, so no
        // row is shown.
        QTest::newRow("both") << "key" << true << QStringList{} << "Showing 0 of 3 secrets.";
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(bool, needsAttention);
        QFETCH(QStringList, shown);
        QFETCH(QString, footer);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db-password"), QStringLiteral("p"));
        vault.setSecret(QStringLiteral("Api-Key"), QStringLiteral("k"));
        vault.setSecret(QStringLiteral("old-token"), QStringLiteral("t"),
                        {.updated = QDateTime::currentDateTimeUtc().addDays(-500)});
        const auto editor = openEditor(hub, vault);

        // The footer counts the shown rows against all the loaded rows, here always 3.
        editor->setFilter(filter);
        editor->setNeedsAttentionOnly(needsAttention);
        QCOMPARE(shownNames(*editor), shown);
        QCOMPARE(editor->footer(), footer);

        // Back to everything, in the loaded order.
        editor->setFilter(QString());
        editor->setNeedsAttentionOnly(false);
        // Clearing both filters brings back every row in the sorted order of the load.
        QCOMPARE(shownNames(*editor), (QStringList{"Api-Key", "db-password", "old-token"}));
    }

    // What one row shows for each thing a read can find, to show it and to edit it.
    void rowStates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("forEdit");
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("text"); // the value, the edited text or the reason
        QTest::addColumn<QString>("rowError");
        QTest::addColumn<bool>("editorError");
        // The row error that a read for editing sets when the value cannot be read at all.
        const QString replaceHint =
            QStringLiteral("The current value cannot be read. Use Replace without reading to set a new one.");
        // The view enum is stored as int so it fits a test column, and is cast back in rowStates.
        const int shown = int(SecretValueView::Shown);
        const int editing = int(SecretValueView::Editing);
        const int unavailable = int(SecretValueView::Unavailable);
        const int hidden = int(SecretValueView::Hidden);
        // present and empty both read fine: the eye shows the value, and Edit opens the editor
        // with it.
        QTest::newRow("present, shown") << "present" << false << shown << "s3cret" << "" << false;
        QTest::newRow("present, edited") << "present" << true << editing << "s3cret" << "" << false;
        QTest::newRow("empty value, shown") << "empty" << false << shown << "" << "" << false;
        // missing means the secret is soft-deleted after the editor loaded, so the row exists but
        // the read finds nothing.
        QTest::newRow("missing, shown") << "missing" << false << unavailable << "Not found" << "" << false;
        // Only the edited cases add the replace hint; the shown cases leave the row error empty.
        QTest::newRow("missing, edited") << "missing" << true << unavailable << "Not found" << replaceHint << false;
        QTest::newRow("disabled, shown") << "disabled" << false << unavailable << "Disabled" << "" << false;
        QTest::newRow("disabled, edited") << "disabled" << true << unavailable << "Disabled" << replaceHint << false;
        QTest::newRow("unreadable, shown")
            << "unreadable" << false << unavailable << "Not readable with your access" << "" << false;
        QTest::newRow("unreadable, edited")
            << "unreadable" << true << unavailable << "Not readable with your access" << replaceHint << false;
        // failed means the read itself errors: the row stays hidden, its own error is cleared, and
        // the message goes to the editor instead.
        QTest::newRow("failed, shown") << "failed" << false << hidden << "" << "" << true;
        QTest::newRow("failed, edited") << "failed" << true << hidden << "" << "" << true;
    }
    void rowStates()
    {
        QFETCH(QString, kind);
        QFETCH(bool, forEdit);
        QFETCH(int, view);
        QFETCH(QString, text);
        QFETCH(QString, rowError);
        QFETCH(bool, editorError);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        const QString name = QStringLiteral("db");
        // Only the empty kind stores an empty value, and only the disabled kind stores the secret
        // disabled.
        vault.setSecret(name, kind == QLatin1String("empty") ? QString() : QStringLiteral("s3cret"),
                        {.enabled = kind != QLatin1String("disabled")});
        // forbid makes the fake refuse reads of this secret, which gives the not-readable text.
        if (kind == QLatin1String("unreadable"))
            vault.forbid(name);
        const auto editor = openEditor(hub, vault);
        const auto row = rowOf(*editor, name);
        // The delete comes after openEditor and rowOf, so the row is still listed when its read
        // runs.
        if (kind == QLatin1String("missing"))
            deleteElsewhere(hub, vault, name);
        if (kind == QLatin1String("failed"))
            hub.azure.cloud.script("GET", QStringLiteral("/secrets/db"),
                                   FakeKeyVault::error(400, QStringLiteral("BadParameter"),
                                                       QStringLiteral("The request is not valid.\nMore detail.")),
                                   vault.name());

        // A stale row error set beforehand shows whether the command replaces it or clears it;
        // every case above expects it gone or replaced.
        row->setError(QStringLiteral("an old refusal"));
        QSignalSpy opened(editor.data(), &VaultEditorViewModel::editorOpened);
        // Edit reads the value into the inline editor, and the eye reads it to show it.
        auto *command = forEdit ? row->editCommand() : row->toggleValueCommand();
        CorvaneTest::wait(command->executeAsync());

        QCOMPARE(int(row->view()), view);
        // No edit is left pending once the command has finished, whatever the outcome.
        QCOMPARE(row->editPending(), false);
        QCOMPARE(row->error(), rowError);
        // editorOpened fires only when the read ends in Editing.
        QCOMPARE(opened.size(), view == int(SecretValueView::Editing) ? 1 : 0);
        switch (SecretValueView(view)) {
        case SecretValueView::Shown:
            QCOMPARE(row->valueValue(), text);
            QCOMPARE(row->eyeText(), QStringLiteral("Hide"));
            break;
        case SecretValueView::Editing:
            QCOMPARE(row->editText(), text);
            QCOMPARE(row->valueValue(), std::nullopt);
            QVERIFY(row->isEditorOpen());
            // The signal carries the row that opened, as a SecretRowViewModel pointer.
            QCOMPARE(opened.first().first().value<SecretRowViewModel *>(), row.data());
            break;
        case SecretValueView::Unavailable:
            QCOMPARE(row->unavailableTextValue(), text);
            QCOMPARE(row->valueValue(), std::nullopt);
            QCOMPARE(row->eyeText(), QStringLiteral("Show"));
            break;
        // The default branch is the failed kind, which ends Hidden.
        default:
            QCOMPARE(row->valueValue(), std::nullopt);
            QCOMPARE(row->editText(), QString());
            break;
        }
        if (editorError)
            QCOMPARE(editor->error(), QStringLiteral("The request is not valid."));
        else
            QCOMPARE(editor->errorValue(), std::nullopt);

        // The eye hides what is shown or edited, and reads again what is not.
        CorvaneTest::wait(row->toggleValueCommand()->executeAsync());
        // Shown and Editing both go back to Hidden with their text dropped. Unavailable reads
        // again and stays unavailable with its error cleared. Failed reads again and now succeeds.
        switch (SecretValueView(view)) {
        case SecretValueView::Shown:
        case SecretValueView::Editing:
            QVERIFY(row->isHidden());
            QCOMPARE(row->valueValue(), std::nullopt);
            QCOMPARE(row->editText(), QString());
            break;
        case SecretValueView::Unavailable:
            QVERIFY(row->isUnavailable());
            QCOMPARE(row->errorValue(), std::nullopt);
            break;
        default:
            // The vault answers again.
            QVERIFY(row->isShown());
            QCOMPARE(row->valueValue(), QStringLiteral("s3cret"));
            break;
        }
    }

    void theEyePressedWhileReadingDropsTheValueThatArrives()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        vault.setSecret(QStringLiteral("api"), QStringLiteral("y"));
        const auto editor = openEditor(hub, vault);
        // The gate holds the first value read, and the scope guard opens it on any exit.
        CorvaneTest::Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        hub.gates.append(&gate);

        // Turning show values on starts reads for the visible rows at once, so db is already
        // reading before anything is awaited.
        editor->setShowValues(true);
        const auto db = rowOf(*editor, "db");
        QVERIFY(db->isReading());
        // QTRY waits until the read has reached the gate.
        QTRY_COMPARE(gate.waiting(), 1);
        // Pressing the eye mid-read hides db at once, without waiting for the value.
        CorvaneTest::wait(db->toggleValueCommand()->executeAsync());
        QVERIFY(db->isHidden());
        // Once released, the value that arrives for db is dropped, while api, read in the same
        // batch, still gets its own.
        gate.open();

        QVERIFY(db->isHidden());
        QCOMPARE(db->valueValue(), std::nullopt);
        QCOMPARE(rowOf(*editor, "api")->valueValue(), QStringLiteral("y"));
    }

    void showValuesReadsTheVisibleRowsInOneBatchAndAFilterChangeDropsTheRest()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        QStringList names;
        // Nine app secrets plus db make ten reads, more than the 4 expected in flight at once, so
        // reads must queue.
        for (int i = 0; i < 9; ++i)
            names.append(QStringLiteral("app-%1").arg(i));
        for (const QString &name : names)
            vault.setSecret(name, QStringLiteral("value of ") + name);
        vault.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        // 20 ms per answer keeps reads overlapping so the peak means something, and resetPeak
        // drops the peak from the load.
        vault.setLatency(std::chrono::milliseconds(20));
        hub.azure.cloud.resetPeak();
        CorvaneTest::Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        hub.gates.append(&gate);
        // Baseline for counting the vault services made by turning show values on.
        const int servicesBefore = hub.vaultServicesMade;

        editor->setShowValues(true);
        // By the time one read is parked at the gate, all 10 requests have gone out and every row
        // is still reading.
        QTRY_COMPARE(gate.waiting(), 1);
        // One service call read them all, never more than 4 at a time.
        QCOMPARE(hub.vaultServicesMade, servicesBefore + 1);
        QCOMPARE(valueReads(hub, vault), 10);
        QVERIFY(hub.azure.cloud.peakInFlight(vault.name()) <= 4);
        for (const auto &row : editor->allRows())
            QVERIFY(row->isReading());

        // db leaves the filter while its value is on its way.
        editor->setFilter(QStringLiteral("app"));
        // Leaving the filter hides db at once, before its value arrives.
        QVERIFY(db->isHidden());
        gate.open();
        QVERIFY(db->isHidden());
        QCOMPARE(db->valueValue(), std::nullopt);
        // The rows still in the filter get their values once the gate opens.
        for (const QString &name : names)
            QCOMPARE(rowOf(*editor, name)->valueValue(), QStringLiteral("value of ") + name);

        // Back on show, it alone is read.
        hub.azure.cloud.clearJournal();
        editor->setFilter(QString());
        // Coming back into view while show values is on starts a read for db again.
        QVERIFY(db->isReading());
        QTRY_VERIFY(db->isShown());
        QCOMPARE(db->valueValue(), QStringLiteral("x"));
        QCOMPARE(valueReads(hub, vault), 1);

        // Off: every value goes.
        editor->setShowValues(false);
        for (const auto &row : editor->allRows()) {
            QVERIFY(row->isHidden());
            QCOMPARE(row->valueValue(), std::nullopt);
        }
    }

    void showValuesOffKeepsAnOpenEditorAndAReloadClosesEverything()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        vault.setSecret(QStringLiteral("api"), QStringLiteral("y"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        const auto api = rowOf(*editor, "api");
        // db is opened for editing and typed into before show values goes on.
        CorvaneTest::wait(db->editCommand()->executeAsync());
        db->setEditText(QStringLiteral("typed"));
        editor->setShowValues(true);
        QTRY_VERIFY(api->isShown());
        // Show values reads the other rows but leaves the editing row as it is.
        QVERIFY(db->isEditing());

        editor->setShowValues(false);
        QVERIFY(api->isHidden());
        // Turning values off hides shown rows but keeps db's editor and what was typed.
        QVERIFY(db->isEditing());
        QCOMPARE(db->editText(), QStringLiteral("typed"));

        editor->setShowValues(true);
        QTRY_VERIFY(api->isShown());
        // A reload while values are shown turns show values off, and hides and clears the old
        // rows, db's open editor included.
        CorvaneTest::wait(editor->loadAsync());
        QVERIFY(!editor->showValues());
        QCOMPARE(db->editText(), QString());
        QVERIFY(db->isHidden());
        QVERIFY(api->isHidden());
        QCOMPARE(api->valueValue(), std::nullopt);
        // The new rows start hidden.
        for (const auto &row : editor->allRows())
            QVERIFY(row->isHidden());
        // The reload builds new row objects, so the old db pointer is not among them.
        QVERIFY(!editor->allRows().contains(db));
    }

    void copyAndClearTheClipboard()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("s3cret"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");

        // Copying the value reads it and sets it on the clipboard; the fake records every text
        // set, in order.
        CorvaneTest::wait(db->copyValueCommand()->executeAsync());
        QCOMPARE(hub.clipboard.texts, QStringList{"s3cret"});
        QCOMPARE(editor->status(), QStringLiteral("Copied db. Clear the clipboard when you are done."));
        QVERIFY(editor->canClearClipboard());
        // Copying shows nothing.
        QVERIFY(db->isHidden());
        QCOMPARE(db->valueValue(), std::nullopt);

        // Copying the name needs no read, so the command runs at once without awaiting.
        db->copyNameCommand()->execute();
        QCOMPARE(hub.clipboard.texts, (QStringList{"s3cret", "db"}));
        QCOMPARE(editor->status(), QStringLiteral("Copied the name db."));
        QVERIFY(editor->canClearClipboard());

        // Clearing sets an empty text, hence the third entry, and turns canClearClipboard off.
        editor->clearClipboardCommand()->execute();
        QCOMPARE(hub.clipboard.texts, (QStringList{"s3cret", "db", ""}));
        QCOMPARE(editor->status(), QStringLiteral("Clipboard cleared."));
        QVERIFY(!editor->canClearClipboard());
        QCOMPARE(editor->errorValue(), std::nullopt);
    }

    void clipboardFailuresSayWhat()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("s3cret"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        CorvaneTest::wait(db->copyValueCommand()->executeAsync());
        QVERIFY(editor->canClearClipboard());

        // A failure text on the fake clipboard makes every clipboard write fail with that text.
        const QString noTool = QStringLiteral("No clipboard tool found. Install wl-clipboard (Wayland) or xclip (X11).");
        hub.clipboard.failure = noTool;
        CorvaneTest::wait(db->copyValueCommand()->executeAsync());
        // Each message names the action and the secret, then appends the clipboard's own failure
        // text.
        QCOMPARE(editor->error(), QStringLiteral("Could not copy db: ") + noTool);
        db->copyNameCommand()->execute();
        QCOMPARE(editor->error(), QStringLiteral("Could not copy the name db: ") + noTool);
        editor->clearClipboardCommand()->execute();
        QCOMPARE(editor->error(), QStringLiteral("Could not clear the clipboard: ") + noTool);
        // The clear failed, so clearing stays on offer.
        QVERIFY(editor->canClearClipboard());

        // A secret gone meanwhile: the read's own failure.
        hub.clipboard.failure.reset();
        deleteElsewhere(hub, vault, QStringLiteral("db"));
        CorvaneTest::wait(db->copyValueCommand()->executeAsync());
        QVERIFY(editor->error().startsWith(QStringLiteral("Could not copy db: ")));
        // Only the first copy reached the clipboard. The failed writes, and the copy whose read
        // was refused for the deleted secret, added nothing.
        QCOMPARE(hub.clipboard.texts, QStringList{"s3cret"});
    }

    // A save that stops before the write: nothing reaches the vault.
    void refusedSavesWriteNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rulesFile"); // "" none, "allowed" one that allows "on"/"off", "missing"
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("rowError");
        // Each row stops before any PUT: an empty text, a value a rule refuses, a declined
        // question, or a rules file that cannot be found.
        QTest::newRow("empty text") << "" << "" << true << 0 << "The value is empty. Nothing was changed.";
        QTest::newRow("refused by a rule")
            << "maybe" << "allowed" << true << 0 << "mode must be one of: on, off. Nothing was changed.";
        // on passes the rule, so the save reaches its one question; declining it leaves no row
        // error.
        QTest::newRow("question declined") << "on" << "allowed" << false << 1 << "";
        // The missing file's path lies in the hub's folder and is known only at run time, so
        // rowsStates appends it to rowError below.
        QTest::newRow("rules file missing") << "on" << "missing" << true << 0 << "Not saved: Rules file not found: ";
    }
    void refusedSavesWriteNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, rulesFile);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(QString, rowError);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("mode"), QStringLiteral("off"));
        DesktopSettings settings;
        if (!rulesFile.isEmpty()) {
            // The rules file goes in hub.folder, so each test has its own path.
            const QString path = hub.folder.filePath(QStringLiteral("rules.json"));
            settings.rulesFile = path;
            if (rulesFile == QLatin1String("allowed")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // The rules file limits the secret mode to on or off.
                file.write("{\"vault\": {\"secrets\": {\"mode\": {\"allowed\": [\"on\", \"off\"]}}}}");
            } else {
                // For missing, the path is set but no file is written, and the expected error ends
                // with that path.
                rowError += path;
            }
        }
        hub.settings.save(settings);
        // answer is what the fake dialog returns to the save's question.
        hub.dialogs->answer = answer;
        const auto editor = openEditor(hub, vault);
        const auto mode = rowOf(*editor, "mode");
        CorvaneTest::wait(mode->editCommand()->executeAsync());
        QVERIFY(mode->isEditing());
        mode->setEditText(typed);

        CorvaneTest::wait(mode->saveCommand()->executeAsync());
        QCOMPARE(mode->error(), rowError);
        QCOMPARE(hub.dialogs->asked.size(), questions);
        // No write at all, so the vault keeps only the version set up above.
        QCOMPARE(requestsTo(hub, vault, "PUT", QStringLiteral("/secrets/{name}")), 0);
        QCOMPARE(vault.versions(QStringLiteral("mode")).size(), 1);
        // The inline editor stays open with what was typed.
        QVERIFY(mode->isEditing());
        QCOMPARE(mode->editText(), typed);
        // A refused save reports on the row only, never in the editor status.
        QCOMPARE(editor->statusValue(), std::nullopt);
    }

    void saveWritesANewVersionWithTheListedContentType()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        // Updated 30 days ago, so a successful save visibly moves the date to today.
        vault.setSecret(QStringLiteral("db"), QStringLiteral("old"), {.contentType = QStringLiteral("text/plain"),
                                                                      .updated = QDateTime::currentDateTimeUtc().addDays(-30)});
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        QVERIFY(db->updated() != today());
        CorvaneTest::wait(db->editCommand()->executeAsync());
        QCOMPARE(db->editText(), QStringLiteral("old"));
        // A text of blanks is a value like any other.
        db->setEditText(QStringLiteral("  "));

        // No answer is set here, and the save goes ahead, so the fake dialog's default lets it
        // through.
        CorvaneTest::wait(db->saveCommand()->executeAsync());
        QCOMPARE(hub.dialogs->lastQuestion(), QStringLiteral("Save db in kv-dev?"));
        QCOMPARE(hub.dialogs->lastDetail(),
                 QStringLiteral("Corvane writes a new version, so the old value stays in the history and can be rolled back."));
        QCOMPARE(db->errorValue(), std::nullopt);
        QCOMPARE(vault.latestValue(QStringLiteral("db")), QStringLiteral("  "));
        QCOMPARE(vault.versions(QStringLiteral("db")).size(), 2);
        const auto puts = hub.azure.cloud.requests("PUT", QStringLiteral("/secrets/{name}"), vault.name());
        QCOMPARE(puts.size(), 1);
        // The PUT body carries the listed row's content type, so the new version keeps text/plain.
        QCOMPARE(QString::fromStdString(puts.first().json().value("contentType", std::string())),
                 QStringLiteral("text/plain"));
        // After saving, the editor closes, the row hides and its date becomes today.
        QVERIFY(db->isHidden());
        QCOMPARE(db->editText(), QString());
        QCOMPARE(db->updated(), today());
        QCOMPARE(editor->status(), QStringLiteral("Saved db as a new version. Apps that read configuration at start-up "
                                                  "need a restart to pick up the change."));
    }

    void savingTheSameValueAgainWritesNothing()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("same"),
                        {.updated = QDateTime::currentDateTimeUtc().addDays(-30)});
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        const QString updated = db->updated();
        // Edit with nothing typed, so the text equals the stored value.
        CorvaneTest::wait(db->editCommand()->executeAsync());

        CorvaneTest::wait(db->saveCommand()->executeAsync());
        QCOMPARE(hub.dialogs->asked.size(), 1);
        // An identical text counts as no change: one question, then no write, no new version and
        // an unchanged date.
        QCOMPARE(requestsTo(hub, vault, "PUT", QStringLiteral("/secrets/{name}")), 0);
        QCOMPARE(vault.versions(QStringLiteral("db")).size(), 1);
        QCOMPARE(editor->status(), QStringLiteral("db already holds this value. Nothing was written."));
        QCOMPARE(db->updated(), updated);
        QVERIFY(db->isHidden());
    }

    void replaceSetsANewValueWithoutReadingTheOldOne()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("old"));
        // With reads of db refused, only a write can change its value.
        vault.forbid(QStringLiteral("db"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        // Editing cannot read it, and says what to do instead.
        CorvaneTest::wait(db->editCommand()->executeAsync());
        QVERIFY(db->isUnavailable());
        QVERIFY(db->error().contains(QStringLiteral("Replace without reading")));
        // The journal is cleared so the GET count below covers only what Replace does.
        hub.azure.cloud.clearJournal();

        QSignalSpy opened(editor.data(), &VaultEditorViewModel::editorOpened);
        // Replace opens an empty editor and makes no GET, so it works where reading is refused,
        // and it clears the row error.
        db->replaceCommand()->execute();
        QVERIFY(db->isReplacing());
        QVERIFY(db->isEditorOpen());
        QCOMPARE(db->editText(), QString());
        QCOMPARE(db->errorValue(), std::nullopt);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(requestsTo(hub, vault, "GET", QStringLiteral("/secrets/{name}")), 0);

        db->setEditText(QStringLiteral("new"));
        // The write succeeds even though reads of db stay refused.
        CorvaneTest::wait(db->saveCommand()->executeAsync());
        QCOMPARE(vault.latestValue(QStringLiteral("db")), QStringLiteral("new"));
        QVERIFY(db->isHidden());
        QVERIFY(editor->status().startsWith(QStringLiteral("Saved db as a new version.")));

        // Cancel closes an open editor and drops its text.
        db->replaceCommand()->execute();
        db->setEditText(QStringLiteral("draft"));
        // Cancel needs no request, so execute runs it at once.
        db->cancelCommand()->execute();
        QVERIFY(db->isHidden());
        QCOMPARE(db->editText(), QString());
    }

    // A new value typed into the masked box stays masked while it is written and
    // after a failed write; an edited value stays in the open box.
    void theEditorKeepsItsBoxWhileSaving_data()
    {
        // replace opens the masked box through Replace, otherwise Edit opens the read value.
        QTest::addColumn<bool>("replace");
        // fails scripts a 403 answer to the write.
        QTest::addColumn<bool>("fails");
        QTest::newRow("replaced, saved") << true << false;
        QTest::newRow("replaced, refused") << true << true;
        QTest::newRow("edited, saved") << false << false;
        QTest::newRow("edited, refused") << false << true;
    }
    void theEditorKeepsItsBoxWhileSaving()
    {
        QFETCH(bool, replace);
        QFETCH(bool, fails);
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("old"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        if (replace)
            db->replaceCommand()->execute();
        else
            CorvaneTest::wait(db->editCommand()->executeAsync());
        // Replace masks the box, while Edit shows the value it read unmasked.
        QCOMPARE(db->isEditorMasked(), replace);
        db->setEditText(QStringLiteral("new"));
        if (fails)
            hub.azure.cloud.script("PUT", QStringLiteral("/secrets/db"),
                                   FakeKeyVault::error(403, QStringLiteral("Forbidden"), QStringLiteral("No.")),
                                   vault.name());
        CorvaneTest::Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        hub.gates.append(&gate);

        // Started without waiting, so the test can look at the row while the write is held at the
        // gate.
        auto saving = db->saveCommand()->executeAsync();
        QTRY_COMPARE(gate.waiting(), 1);
        // While writing, the row is in Saving and keeps its mask.
        QCOMPARE(db->view(), SecretValueView::Saving);
        QCOMPARE(db->isEditorMasked(), replace);
        gate.open();
        CorvaneTest::wait(std::move(saving));

        // Success hides the row and drops the mask. A failure keeps the box, masked only for
        // replace, and puts an error on the row.
        QCOMPARE(db->isHidden(), !fails);
        QCOMPARE(db->isEditorMasked(), replace && fails);
        QCOMPARE(db->hasError(), fails);
    }

    void aSecretDeletedElsewhereBeforeTheSaveIsNotSaved()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("old"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        CorvaneTest::wait(db->editCommand()->executeAsync());
        db->setEditText(QStringLiteral("new"));
        // Deleted after the editor opened, so the write meets a soft-deleted secret.
        deleteElsewhere(hub, vault, QStringLiteral("db"));

        CorvaneTest::wait(db->saveCommand()->executeAsync());
        // The vault's message follows Not saved, and the editor stays open with the typed text.
        QCOMPARE(db->error(), QStringLiteral("Not saved: Secret db is currently in a deleted but recoverable state."));
        QVERIFY(db->isEditing());
        QCOMPARE(db->editText(), QStringLiteral("new"));
        // The failed save leaves the secret deleted; it neither recovers it nor writes a new one.
        QVERIFY(vault.isDeleted(QStringLiteral("db")));
        QCOMPARE(editor->statusValue(), std::nullopt);
    }

    void deleteThenUndo()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("one"));
        // Two versions for db, so the check after undo can see that recovery brings back both.
        vault.setSecret(QStringLiteral("db"), QStringLiteral("two"));
        vault.setSecret(QStringLiteral("api"), QStringLiteral("y"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        // Shown first, so the test can check that deleting also clears the shown value.
        CorvaneTest::wait(db->toggleValueCommand()->executeAsync());
        QVERIFY(db->isShown());

        // Delete asks first, then soft-deletes and drops the row from the editor.
        CorvaneTest::wait(db->deleteCommand()->executeAsync());
        QCOMPARE(hub.dialogs->lastQuestion(), QStringLiteral("Delete db from kv-dev?"));
        QCOMPARE(hub.dialogs->lastDetail(),
                 QStringLiteral("It is only soft deleted: it stays recoverable until its purge date, nothing is "
                                "purged, and you can undo straight away."));
        QVERIFY(vault.isDeleted(QStringLiteral("db")));
        QCOMPARE(shownNames(*editor), QStringList{"api"});
        QVERIFY(!editor->allRows().contains(db));
        QVERIFY(db->isHidden());
        QCOMPARE(db->valueValue(), std::nullopt);
        QCOMPARE(editor->footer(), QStringLiteral("Showing 1 of 1 secrets."));
        // The subtitle keeps the counts of the load.
        QCOMPARE(editor->subtitle(), QStringLiteral("West Europe · 2 secrets"));
        // The status is expected to name a purge date 90 days ahead, as a local date.
        const QString purge = QDateTime::currentDateTime().addDays(90).toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(editor->status(), QStringLiteral("Deleted db. It can be recovered until ") + purge + QStringLiteral("."));
        QVERIFY(editor->canUndoDelete());

        CorvaneTest::wait(editor->undoDeleteCommand()->executeAsync());
        QCOMPARE(editor->status(), QStringLiteral("Recovered db with all its versions."));
        QVERIFY(!editor->canUndoDelete());
        QVERIFY(!vault.isDeleted(QStringLiteral("db")));
        QCOMPARE(vault.versions(QStringLiteral("db")).size(), 2);
        // Recovered, db comes back sorted after api.
        QCOMPARE(shownNames(*editor), (QStringList{"api", "db"}));
        QCOMPARE(editor->errorValue(), std::nullopt);

        // A second undo has nothing to undo.
        hub.azure.cloud.clearJournal();
        // undoDeleteAsync is called directly, past the command, to check it makes no request once
        // nothing is left to undo and leaves the status as it was.
        CorvaneTest::wait(editor->undoDeleteAsync());
        QCOMPARE(hub.azure.cloud.journal().size(), 0);
        QCOMPARE(editor->status(), QStringLiteral("Recovered db with all its versions."));
    }

    void deleteDeclinedOrAlreadyGone()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");

        // The first question is answered no, so no DELETE is sent and the row stays.
        hub.dialogs->answers = {false};
        CorvaneTest::wait(db->deleteCommand()->executeAsync());
        QCOMPARE(shownNames(*editor), QStringList{"db"});
        QCOMPARE(requestsTo(hub, vault, "DELETE", QStringLiteral("/secrets/{name}")), 0);

        // Once db is deleted elsewhere, the editor's delete finds it gone; no undo is offered and
        // the row is dropped.
        deleteElsewhere(hub, vault, QStringLiteral("db"));
        CorvaneTest::wait(db->deleteCommand()->executeAsync());
        QCOMPARE(editor->status(), QStringLiteral("db was already gone."));
        QVERIFY(!editor->canUndoDelete());
        QCOMPARE(shownNames(*editor), QStringList{});
    }

    void undoAfterTheSecretCameBackElsewhereSaysSoAndReloads()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("x"));
        const auto editor = openEditor(hub, vault);
        CorvaneTest::wait(rowOf(*editor, "db")->deleteCommand()->executeAsync());
        QVERIFY(editor->canUndoDelete());
        // Recovers db behind the editor's back, so the undo finds nothing left in the deleted
        // secrets.
        const auto service = CorvaneTest::wait(hub.services->getVaultServiceAsync());
        CorvaneTest::wait(service->recoverSecretAsync({hub.services->toReference(hub.info(vault))}, QStringLiteral("db")));

        CorvaneTest::wait(editor->undoDeleteCommand()->executeAsync());
        QCOMPARE(editor->status(), QStringLiteral("Could not recover db: it is no longer in the deleted secrets"));
        QVERIFY(!editor->canUndoDelete());
        // After the failed undo, the editor reloads and lists db again.
        QCOMPARE(shownNames(*editor), QStringList{"db"});
    }

    void onlyTheNewestOfTwoLoadsApplies()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("first"), QStringLiteral("x"));
        const auto infos = hub.infos();
        // Created without loading, so no rows are shown until a load completes.
        auto editor = VaultEditorViewModel::create(hub.info(vault), hub.services, [infos] { return infos; });
        CorvaneTest::Gate older;
        CorvaneTest::Gate newer;
        const auto release = qScopeGuard([&] {
            older.open();
            newer.open();
        });
        // Gates are taken in order: the first load parks at older, the second at newer.
        hub.gates = {&older, &newer};

        auto first = editor->loadAsync();
        QTRY_COMPARE(older.waiting(), 1);
        // second is added between the loads, so only the newer load can see it.
        vault.setSecret(QStringLiteral("second"), QStringLiteral("y"));
        auto second = editor->loadAsync();
        QTRY_COMPARE(newer.waiting(), 1);

        // The older load finishes first but is dropped: the editor is still loading and still
        // shows no rows.
        older.open();
        CorvaneTest::wait(std::move(first));
        QVERIFY(editor->isLoading());
        QCOMPARE(shownNames(*editor), QStringList{});
        newer.open();
        CorvaneTest::wait(std::move(second));
        QVERIFY(!editor->isLoading());
        QCOMPARE(shownNames(*editor), (QStringList{"first", "second"}));

        // A failed load keeps the rows and says why.
        vault.setFirewall(true);
        CorvaneTest::wait(editor->loadAsync());
        QVERIFY(editor->hasError());
        QVERIFY(!editor->isLoading());
        QCOMPARE(shownNames(*editor), (QStringList{"first", "second"}));
    }

    void sideWindowsOpenThroughTheOpenerAndTheirWritesReloadTheEditor()
    {
        CorvaneTest::KeyVaultTestHub hub;
        auto &dev = hub.addVault(QStringLiteral("kv-dev"));
        // kv-prod gives the copy dialog its one other vault.
        hub.addVault(QStringLiteral("kv-prod"));
        dev.setSecret(QStringLiteral("db"), QStringLiteral("one"),
                      {.created = QDateTime::currentDateTimeUtc().addDays(-2)});
        dev.setSecret(QStringLiteral("db"), QStringLiteral("two"),
                      {.created = QDateTime::currentDateTimeUtc().addDays(-1)});
        dev.setSecret(QStringLiteral("gone"), QStringLiteral("x"));
        // gone is soft-deleted before opening, so only db is listed and the deleted window later
        // finds one entry.
        deleteElsewhere(hub, dev, QStringLiteral("gone"));
        const auto editor = openEditor(hub, dev);
        const auto db = rowOf(*editor, "db");
        QCOMPARE(shownNames(*editor), QStringList{"db"});

        // A roll back in the history reloads the editor.
        db->showHistoryCommand()->execute();
        QCOMPARE(hub.windows->history.size(), 1);
        const auto history = hub.windows->history.first();
        QCOMPARE(history->secretName(), QStringLiteral("db"));
        QCOMPARE(history->vault().vaultUri, dev.vaultUri());
        QTRY_COMPARE(history->versions()->count(), 2);
        editor->setFilter(QStringLiteral("db"));
        QSignalSpy loads(editor.data(), &VaultEditorViewModel::isLoadingChanged);
        // Row 1 is the older version, one.
        const auto older = history->versions()->rowAt<VersionRowViewModel>(1);
        CorvaneTest::wait(older->rollBackCommand()->executeAsync());
        QCOMPARE(dev.latestValue(QStringLiteral("db")), QStringLiteral("one"));
        // The roll back reloads the editor, so loads sees the two edges, true then false.
        QTRY_COMPARE(loads.size(), 2);
        // The reload replaces the rows, so the old db pointer is gone.
        QVERIFY(!editor->allRows().contains(db));

        // A recovery in the deleted secrets brings the secret back into the editor.
        editor->showDeletedCommand()->execute();
        QCOMPARE(hub.windows->deleted.size(), 1);
        const auto deleted = hub.windows->deleted.first();
        QCOMPARE(deleted->vault().vaultUri, dev.vaultUri());
        QTRY_COMPARE(deleted->secrets()->count(), 1);
        CorvaneTest::wait(deleted->secrets()->rowAt<DeletedSecretRowViewModel>(0)->recoverCommand()->executeAsync());
        // gone returns as a second row once the editor has reloaded.
        QTRY_COMPARE(editor->allRows().size(), 2);
        QVERIFY(!editor->isLoading());

        // The recent changes open for the vault and start loading.
        editor->showChangesCommand()->execute();
        QCOMPARE(hub.windows->changes.size(), 1);
        const auto changes = hub.windows->changes.first();
        QCOMPARE(changes->vault().vaultUri, dev.vaultUri());
        QVERIFY(changes->isLoading());
        QTRY_VERIFY(!changes->isLoading());

        // The copy dialog offers every other vault and is awaited until it closes.
        CorvaneTest::Gate dialog;
        const auto release = qScopeGuard([&] { dialog.open(); });
        // The fake window awaits this gate before it reports the dialog closed, so the command
        // stays running until then.
        hub.windows->copyDialog = &dialog;
        const auto current = rowOf(*editor, "db");
        auto copying = current->copyToVaultsCommand()->executeAsync();
        QCOMPARE(hub.windows->copies.size(), 1);
        const auto copy = hub.windows->copies.first();
        QCOMPARE(copy->secretName(), QStringLiteral("db"));
        // The editor's own vault is left out, leaving only kv-prod as a target.
        QCOMPARE(copy->targets()->count(), 1);
        QCOMPARE(copy->targets()->rowAt<CopyTargetViewModel>(0)->vault().name, QStringLiteral("kv-prod"));
        QVERIFY(current->copyToVaultsCommand()->isRunning());
        // Its letters load while it is open.
        QTRY_VERIFY(!copy->isBusy());
        QCOMPARE(copy->errorValue(), std::nullopt);
        // The spy is cleared so only loads after the dialog closes are counted.
        loads.clear();
        dialog.open();
        CorvaneTest::wait(std::move(copying));
        QCOMPARE(hub.windows->copiesClosed, 1);
        QVERIFY(!current->copyToVaultsCommand()->isRunning());
        // Nothing here changed, so the editor does not reload.
        QCOMPARE(loads.size(), 0);
    }

    void hidingValuesGivesUpTheOwnedPrimarySelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // QSKIP ends the test as skipped on platforms without a primary selection.
        if (!clipboard->supportsSelection())
            QSKIP("This platform has no primary selection.");
        CorvaneTest::KeyVaultTestHub hub;
        auto &vault = hub.addVault(QStringLiteral("kv-dev"));
        vault.setSecret(QStringLiteral("db"), QStringLiteral("s3cret"));
        const auto editor = openEditor(hub, vault);
        const auto db = rowOf(*editor, "db");
        CorvaneTest::wait(db->toggleValueCommand()->executeAsync());
        QVERIFY(db->isShown());
        // As if the user had selected the shown value with the mouse.
        clipboard->setText(db->value(), QClipboard::Selection);
        QTRY_VERIFY(clipboard->ownsSelection());

        // hideValues on the services reaches this editor: it hides db, turns show values off, and
        // gives up the selection it owned.
        hub.services->hideValues();
        QVERIFY(db->isHidden());
        QVERIFY(!editor->showValues());
        QVERIFY(!clipboard->ownsSelection());
        // Nothing is left in the selection once ours is given up.
        QCOMPARE(clipboard->text(QClipboard::Selection), QString());

        // Another application's selection is not ours to clear.
        const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xclip.isEmpty())
            QSKIP("xclip is not installed.");
        // xclip takes the primary selection, so another program becomes its owner.
        QProcess owner;
        // -quiet keeps it in the foreground, serving the selection until killed.
        owner.start(xclip, {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary")});
        QVERIFY(owner.waitForStarted());
        owner.write("someone else's text");
        owner.closeWriteChannel();
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("someone else's text"));
        QVERIFY(!clipboard->ownsSelection());
        // hideAllValues leaves a selection another program owns as it is.
        editor->hideAllValues();
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("someone else's text"));
        // The process is killed, since -quiet keeps it serving the selection until then.
        owner.kill();
        owner.waitForFinished();
    }
};

// The class is declared in this .cpp, so its meta-object code comes from the .moc file included
// after this line.
CORVANE_GUI_TEST_MAIN(VaultEditorViewModelTest)
#include "VaultEditorViewModelTest.moc"
