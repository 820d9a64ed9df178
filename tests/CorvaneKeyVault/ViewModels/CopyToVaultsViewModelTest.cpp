/*
 * Checks the copy-to-vaults view model against fake vaults held by a test hub. `init` builds a
 * fresh hub for each test, with a source vault holding the secret `Name`. Each test then adds
 * target vaults, creates the view model and drives `loadAsync`, `tick` and the copy command. It
 * checks the target lines, status, error and what each fake vault now holds. Hub gates hold
 * asynchronous calls, so a test can interleave a load with a copy or drop its view model while a
 * write is still pending.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <CorvaneKeyVault/ViewModels/CopyToVaultsViewModel.h>
#include <support/KeyVaultTestHub.h>
#include <support/TestMain.h>

#include <QPointer>

using namespace CorvaneKeyVault::ViewModels;
using Corvane::Fakes::FakeKeyVault;

namespace {

// Secret name shared by every test; the expected titles, questions and statuses all spell it as
// "db".
const QString Name = QStringLiteral("db");

// Each target as "name state result", in order.
QStringList targetLines(const CopyToVaultsViewModel &vm)
{
    QStringList lines;
    // Rows come in the model's order, and the fields are joined with '|', so an empty state or
    // result shows as adjacent separators, e.g. "kv-same||" before any load.
    for (const auto &target : vm.targets()->rowsAs<CopyTargetViewModel>())
        lines.append(QStringList{target->name(), target->state(), target->result()}.join(QLatin1Char('|')));
    return lines;
}

} // namespace

// The hub is optional so that `init` can emplace a new one per test function and `cleanup` can
// destroy it, keeping vaults, dialog answers and counters from leaking between tests.
class CopyToVaultsViewModelTest : public QObject
{
    Q_OBJECT

    std::optional<CorvaneTest::KeyVaultTestHub> m_hub;
    // Points into a vault owned by `m_hub`, so it is only valid between `init` and `cleanup`.
    FakeKeyVault *m_source = nullptr;

    // Passes every listed vault, including the source itself, as the candidates; the source never
    // appears among the targets, as the test with only the source shows a target count of 0.
    QSharedPointer<CopyToVaultsViewModel> open()
    {
        auto vm = CopyToVaultsViewModel::create(m_hub->info(*m_source), Name, m_hub->infos(), m_hub->services);
        return vm;
    }
    // Returns a null pointer when no row has that name.
    QSharedPointer<CopyTargetViewModel> target(const CopyToVaultsViewModel &vm, const QString &name)
    {
        for (const auto &target : vm.targets()->rowsAs<CopyTargetViewModel>())
            if (target->name() == name)
                return target;
        return {};
    }
    // `tick` dereferences `target` unchecked, so every name passed must already be a row.
    void tick(const CopyToVaultsViewModel &vm, const QStringList &names)
    {
        for (const auto &name : names)
            target(vm, name)->setIsChecked(true);
    }
    // Every write the vault refuses, with a message of several lines.
    void refuseWrites(const FakeKeyVault &vault)
    {
        // Routes PUT on the secret path to a 403 for this vault's name only, so other vaults still
        // accept writes; the copy result later keeps only the message's first line.
        m_hub->azure.cloud.route(
            "PUT", QStringLiteral("/secrets/{name}"),
            [](const auto &) {
                return FakeKeyVault::error(403, QStringLiteral("Forbidden"),
                                           QStringLiteral("The user does not have secrets set permission.\n"
                                                          "For help resolving this issue, see the documentation."),
                                           QStringLiteral("AccessDenied"));
            },
            vault.name());
    }

private Q_SLOTS:
    // Runs once before all tests; the log must switch on or the whole class fails.
    void initTestCase() { QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn()); }
    void init()
    {
        // A new hub per test, with the source vault registered first and holding "the value".
        m_hub.emplace();
        m_source = &m_hub->addVault(QStringLiteral("kv-source"));
        m_source->setSecret(Name, QStringLiteral("the value"));
    }
    void cleanup()
    {
        // Cleared before the hub goes, since it points into the hub.
        m_source = nullptr;
        m_hub.reset();
    }

    // After loading, the expected states are: a target with the source's value shows "A", a
    // different value "B", no secret "-", a disabled secret "off" and a refused read "?". The
    // source itself shows "A".
    void lettersTellEachVaultsValueApartFromTheSources()
    {
        m_hub->addVault(QStringLiteral("kv-same")).setSecret(Name, QStringLiteral("the value"));
        m_hub->addVault(QStringLiteral("kv-other")).setSecret(Name, QStringLiteral("another value"));
        m_hub->addVault(QStringLiteral("kv-missing"));
        m_hub->addVault(QStringLiteral("kv-off")).setSecret(Name, QStringLiteral("x"), {.enabled = false});
        auto &closed = m_hub->addVault(QStringLiteral("kv-closed"));
        closed.setSecret(Name, QStringLiteral("the value"));
        closed.forbid(Name);

        // The source listed twice is still no target.
        auto all = m_hub->infos();
        // The source's info is appended a second time to check that a duplicate of the source
        // still yields no target row.
        all.push_back(m_hub->info(*m_source));
        const auto vm = CopyToVaultsViewModel::create(m_hub->info(*m_source), Name, all, m_hub->services);
        QCOMPARE(vm->title(), QStringLiteral("Copy db from kv-source"));
        // Before `loadAsync`, every state and result is empty.
        QCOMPARE(targetLines(*vm), (QStringList{"kv-same||", "kv-other||", "kv-missing||", "kv-off||", "kv-closed||"}));

        // `CorvaneTest::wait` blocks until the returned future is finished.
        CorvaneTest::wait(vm->loadAsync());
        QCOMPARE(vm->sourceState(), QStringLiteral("A"));
        QCOMPARE(targetLines(*vm),
                 (QStringList{"kv-same|A|", "kv-other|B|", "kv-missing|-|", "kv-off|off|", "kv-closed|?|"}));
        QVERIFY(!vm->isBusy());
        QCOMPARE(vm->errorValue(), std::nullopt);
    }

    // The name exists in no vault, so after the load both the source state and every target state
    // stay empty and no error is set.
    void aSecretNoVaultHoldsLeavesTheLettersAsTheyWere()
    {
        m_hub->addVault(QStringLiteral("kv-target"));
        const auto vm = CopyToVaultsViewModel::create(m_hub->info(*m_source), QStringLiteral("nowhere"),
                                                      m_hub->infos(), m_hub->services);
        CorvaneTest::wait(vm->loadAsync());
        QCOMPARE(vm->sourceState(), QString());
        QCOMPARE(targetLines(*vm), QStringList{"kv-target||"});
        QCOMPARE(vm->errorValue(), std::nullopt);
    }

    // With the remembered sign-in reset, the load fails and the error is the plain message, unlike
    // a copy failure, which gets a "Not copied: " prefix.
    void aFailedLoadShowsWhyWithoutAPrefix()
    {
        m_hub->addVault(QStringLiteral("kv-target"));
        m_hub->signIn->remembered.reset();
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        QCOMPARE(vm->error(), QStringLiteral("Sign in to Corvane first."));
        QCOMPARE(vm->sourceState(), QString());
        QVERIFY(!vm->isBusy());
    }

    // With no targets nothing can be ticked, so the copy stops with an error before any question
    // is put to the dialogs.
    void withOnlyTheSourceThereIsNothingToTick()
    {
        const auto vm = open();
        QCOMPARE(vm->targets()->count(), 0);
        CorvaneTest::wait(vm->copyCommand()->executeAsync());
        QCOMPARE(vm->error(), QStringLiteral("Tick at least one vault to copy to."));
        QVERIFY(m_hub->dialogs->asked.isEmpty());
    }

    // Of the four ticked vaults, kv-same is skipped as already the same, kv-other and kv-missing
    // are written and kv-refusing fails. That gives the counts 2, 1 and 1 in the status.
    void aConfirmedCopyWritesEachTickedVaultAndReadsTheLettersAgain()
    {
        m_hub->addVault(QStringLiteral("kv-same")).setSecret(Name, QStringLiteral("the value"));
        auto &other = m_hub->addVault(QStringLiteral("kv-other"));
        other.setSecret(Name, QStringLiteral("another value"));
        auto &missing = m_hub->addVault(QStringLiteral("kv-missing"));
        auto &refusing = m_hub->addVault(QStringLiteral("kv-refusing"));
        refuseWrites(refusing);
        auto &unticked = m_hub->addVault(QStringLiteral("kv-unticked"));
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        tick(*vm, {"kv-same", "kv-other", "kv-missing", "kv-refusing"});

        // The dialogs' default answer confirms here, so the question is asked and the copy goes
        // ahead.
        CorvaneTest::wait(vm->copyCommand()->executeAsync());
        QCOMPARE(m_hub->dialogs->lastQuestion(),
                 QStringLiteral("Copy db from kv-source to kv-same, kv-other, kv-missing, kv-refusing?"));
        QCOMPARE(m_hub->dialogs->lastDetail(),
                 QStringLiteral("The value is copied inside Corvane and never shown. Vaults that already hold the "
                                "same value are skipped. Each write is a new version, so the old value stays in the "
                                "history."));
        QCOMPARE(vm->status(), QStringLiteral("Copied db to 2 vaults, 1 already the same, 1 failed."));
        QCOMPARE(vm->errorValue(), std::nullopt);
        // The states are read again after the copy: the written vaults now show "A", while
        // kv-refusing and the unticked vault still hold nothing and show "-".
        QCOMPARE(targetLines(*vm), (QStringList{"kv-same|A|already the same", "kv-other|A|copied", "kv-missing|A|copied",
                                                "kv-refusing|-|failed: The user does not have secrets set permission.",
                                                "kv-unticked|-|"}));
        QCOMPARE(other.latestValue(Name), std::optional(QStringLiteral("the value")));
        QCOMPARE(missing.latestValue(Name), std::optional(QStringLiteral("the value")));
        QCOMPARE(unticked.latestValue(Name), std::nullopt);
        QVERIFY(!vm->isBusy());
        // The command is enabled again once the copy finishes.
        QVERIFY(vm->copyCommand()->canExecute());
    }

    // The count words follow the number: 1 takes "vault", while 0 takes "vaults".
    void statusWordsFollowTheCounts_data()
    {
        QTest::addColumn<QStringList>("targetValues");
        QTest::addColumn<QString>("status");
        QTest::newRow("one written") << QStringList{"old"} << "Copied db to 1 vault, 0 already the same, 0 failed.";
        QTest::newRow("all already the same")
            << QStringList{"the value", "the value"} << "Copied db to 0 vaults, 2 already the same, 0 failed.";
    }
    void statusWordsFollowTheCounts()
    {
        QFETCH(QStringList, targetValues);
        QFETCH(QString, status);
        QStringList names;
        for (const auto &value : targetValues) {
            // The name is taken before the append, so values {"old"} give kv-t0, and two values
            // give kv-t0 and kv-t1.
            names.append(QStringLiteral("kv-t%1").arg(names.size()));
            m_hub->addVault(names.last()).setSecret(Name, value);
        }
        const auto vm = open();
        // No `loadAsync` is awaited first, so the copy must work on a view model that was never
        // loaded.
        tick(*vm, names);
        CorvaneTest::wait(vm->copyCommand()->executeAsync());
        QCOMPARE(vm->status(), status);
    }

    // Three copies run in turn. First, nothing is ticked, which sets an error without asking.
    // Second, with kv-target ticked, the question is confirmed and a result is written. Third, the
    // question is declined. That makes `asked` reach 2.
    void aDeclinedCopyChangesNothingButTheError()
    {
        auto &target = m_hub->addVault(QStringLiteral("kv-target"));
        target.setSecret(Name, QStringLiteral("old"));
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        // An error and a result from before.
        CorvaneTest::wait(vm->copyCommand()->executeAsync());
        QVERIFY(vm->hasError());
        tick(*vm, {"kv-target"});
        m_hub->dialogs->answers = {true, false};
        CorvaneTest::wait(vm->copyCommand()->executeAsync());
        const QStringList before = targetLines(*vm);
        const auto status = vm->statusValue();
        target.setSecret(Name, QStringLiteral("changed meanwhile"));
        // `vaultServicesMade` counts vault services the hub creates; an unchanged count shows the
        // declined copy reached no vault at all.
        const int services = m_hub->vaultServicesMade;
        CorvaneTest::wait(vm->copyCommand()->executeAsync());
        QCOMPARE(vm->copyCommand()->isRunning(), false);

        // Declined: the error line is cleared, and nothing is written or read.
        QCOMPARE(m_hub->dialogs->asked.size(), 2);
        QVERIFY(!vm->hasError());
        QCOMPARE(targetLines(*vm), before);
        QCOMPARE(vm->statusValue(), status);
        QCOMPARE(m_hub->vaultServicesMade, services);
        QCOMPARE(target.latestValue(Name), std::optional(QStringLiteral("changed meanwhile")));
    }

    // The source becomes unreadable only after the load, so the copy itself fails. The status is
    // cleared, the states are read again, the source now shows "?" and the target keeps "old".
    void aSourceThatCannotBeReadFailsTheCopyAndTheLettersAreReadAgain()
    {
        auto &target = m_hub->addVault(QStringLiteral("kv-target"));
        target.setSecret(Name, QStringLiteral("old"));
        const auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        tick(*vm, {"kv-target"});
        m_source->forbid(Name);
        const int services = m_hub->vaultServicesMade;
        CorvaneTest::wait(vm->copyCommand()->executeAsync());
        QVERIFY2(vm->error().startsWith(QStringLiteral("Not copied: The user, group or application")),
                 qPrintable(vm->error()));
        QCOMPARE(vm->statusValue(), std::nullopt);
        // No result, and the letters of the vaults as they are now: the target's
        // value is the first one seen.
        QCOMPARE(targetLines(*vm), QStringList{"kv-target|A|"});
        QCOMPARE(vm->sourceState(), QStringLiteral("?"));
        // Two more vault services are made during the failed copy.
        QCOMPARE(m_hub->vaultServicesMade, services + 2);
        QCOMPARE(target.latestValue(Name), std::optional(QStringLiteral("old")));
    }

    // The load is held at a gate while the copy runs. When the gate opens, the stale load must not
    // replace the lines the copy produced, and the busy flag must end false in both cases.
    void anOlderLoadCannotOverwriteTheLettersAfterACopy()
    {
        auto &target = m_hub->addVault(QStringLiteral("kv-target"));
        target.setSecret(Name, QStringLiteral("old"));
        const auto vm = open();
        CorvaneTest::Gate opening;
        // A gate appended to the hub holds the next vault call until `open` is called, and
        // `waiting` counts the calls held.
        m_hub->gates.append(&opening);
        // The load the editor starts as the dialog opens, held with the old letters.
        auto first = vm->loadAsync();
        // `QTRY_COMPARE` spins the event loop until the load reaches the gate.
        QTRY_COMPARE(opening.waiting(), 1);
        QVERIFY(vm->isBusy());
        // While the load is busy, the copy command reports that it cannot run.
        QVERIFY(!vm->copyCommand()->canExecute());

        // The copy's body runs meanwhile (called directly: its command waits for the
        // busy load), so only the generation can keep the old letters out.
        tick(*vm, {"kv-target"});
        CorvaneTest::wait(vm->copyAsync());
        QCOMPARE(targetLines(*vm), QStringList{"kv-target|A|copied"});
        QVERIFY(!vm->isBusy());

        opening.open();
        CorvaneTest::wait(std::move(first));
        QCOMPARE(targetLines(*vm), QStringList{"kv-target|A|copied"});
        QVERIFY(!vm->isBusy());
    }

    // A copy confirmed from an open dialog must keep its view model alive after the dialog closes
    // and the test drops its pointer. It must then report its status once and let the object go.
    void aConfirmedCopyEndsAfterTheDialogClosed()
    {
        auto &target = m_hub->addVault(QStringLiteral("kv-target"));
        auto vm = open();
        CorvaneTest::wait(vm->loadAsync());
        tick(*vm, {"kv-target"});
        QStringList statuses;
        connect(vm.data(), &CopyToVaultsViewModel::statusChanged, this,
                [&statuses, raw = vm.data()] { statuses.append(raw->status()); });

        // The dialog is open while the copy runs; the write's answer is held.
        CorvaneTest::Gate dialog;
        // The fake windows hold `showCopyAsync` on this gate, so the dialog counts as open until
        // the gate is opened.
        m_hub->windows->copyDialog = &dialog;
        auto shown = m_hub->windows->showCopyAsync(vm);
        CorvaneTest::Gate write;
        m_hub->gates.append(&write);
        vm->copyCommand()->execute();
        QTRY_COMPARE(write.waiting(), 1);
        // The gate holds only the write's answer, so the fake vault already stores the copied
        // value.
        QCOMPARE(target.latestValue(Name), std::optional(QStringLiteral("the value")));

        // The dialog closes; nothing of the test holds the view model.
        dialog.open();
        CorvaneTest::wait(std::move(shown));
        QCOMPARE(m_hub->windows->copiesClosed, 1);
        const QPointer<CopyToVaultsViewModel> watch(vm.data());
        vm.reset();
        // Deferred deletes are flushed; `watch` still being set proves the pending copy keeps the
        // view model alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watch);

        write.open();
        // `statusChanged` fires exactly once, with the final counts.
        QCOMPARE(statuses, QStringList{"Copied db to 1 vault, 0 already the same, 0 failed."});
        // It reads the letters again, then lets go.
        QTRY_VERIFY(!watch);
    }
};

// Supplies `main` for this test class.
CORVANE_TEST_MAIN(CopyToVaultsViewModelTest)
#include "CopyToVaultsViewModelTest.moc"
