/*
 * Tests RelayCommand, a synchronous command built from a body, an optional predicate and an
 * optional label used in error reports. The predicate is asked on each canExecute and each
 * execute, and execute does nothing when it says no. An exception thrown by the body or by the
 * predicate goes to the ScreenErrors handler instead of leaving execute. A body may take the
 * QVariant parameter or ignore it, and cleanup clears any handler a test installed.
 */
#include <Corvane.Core/Error.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <support/TestMain.h>

#include <QSignalSpy>

using Corvane::Core::Error;
using Corvane::Desktop::Diagnostics::ScreenErrors;
using Corvane::Desktop::ViewModels::RelayCommand;

class RelayCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ScreenErrors::setHandler({}); }

    void thePredicateGatesTheBody()
    {
        bool allowed = false;
        int runs = 0;
        RelayCommand command([&] { ++runs; }, [&] { return allowed; });
        QVERIFY(!command.canExecute());
        command.execute();
        QCOMPARE(runs, 0);
        allowed = true;
        QSignalSpy spy(&command, &RelayCommand::canExecuteChanged);
        // Changing allowed does not signal by itself; notifyCanExecuteChanged sends exactly one
        // canExecuteChanged.
        command.notifyCanExecuteChanged();
        QCOMPARE(spy.count(), 1);
        QVERIFY(command.canExecute());
        command.execute();
        QCOMPARE(runs, 1);
    }

    void withoutAPredicateItAlwaysRuns()
    {
        int runs = 0;
        RelayCommand command([&] { ++runs; });
        QVERIFY(command.canExecute());
        // execute can also be called by name through the meta-object.
        QVERIFY(QMetaObject::invokeMethod(&command, "execute"));
        QCOMPARE(runs, 1);
    }

    void aThrowingBodyReachesTheErrorPathAndTheCommandStaysUsable()
    {
        QStringList reported;
        ScreenErrors::setHandler([&](const QString &what, std::exception_ptr error) {
            try {
                // The handler rethrows so it can read the Error's message.
                std::rethrow_exception(error);
            } catch (const Error &e) {
                reported << what + QStringLiteral(": ") + e.message();
            }
        });
        int runs = 0;
        RelayCommand command(
            [&] {
                // Throws only on the first run, so the second run shows that the command is not
                // left stuck after a failure.
                if (++runs == 1)
                    throw Error(QStringLiteral("The file could not be written."));
            },
            {}, QStringLiteral("Saving the settings"));
        command.execute();
        QCOMPARE(reported, QStringList{QStringLiteral("Saving the settings: The file could not be written.")});
        command.execute();
        QCOMPARE(runs, 2);
        // The successful second run reports nothing.
        QCOMPARE(reported.size(), 1);
    }

    void aThrowingPredicateCountsAsNo()
    {
        int reports = 0;
        ScreenErrors::setHandler([&](const QString &, std::exception_ptr) { ++reports; });
        int runs = 0;
        // A predicate that throws on every call makes canExecute false.
        RelayCommand command([&] { ++runs; }, []() -> bool { throw std::runtime_error("broken"); });
        QVERIFY(!command.canExecute());
        command.execute();
        QCOMPARE(runs, 0);
        // A lower bound, because both canExecute and execute ask the predicate and either call may
        // report.
        QVERIFY(reports >= 1);
    }

    void aCommandMayTakeAParameter()
    {
        QVariantList seen;
        bool allowed = true;
        RelayCommand command([&seen](const QVariant &parameter) { seen.append(parameter); },
                             [&allowed] { return allowed; });
        command.execute(QStringLiteral("SELECT 1"));
        command.execute();
        allowed = false;
        command.execute(QStringLiteral("refused"));
        // execute() with no argument passes an invalid QVariant; the refused call records nothing.
        QCOMPARE(seen, (QVariantList{QStringLiteral("SELECT 1"), QVariant()}));
        // A plain body ignores the parameter.
        int runs = 0;
        RelayCommand plain([&runs] { ++runs; });
        // The parameter is dropped for a body that takes none.
        plain.execute(42);
        QCOMPARE(runs, 1);
    }
};

CORVANE_TEST_MAIN(RelayCommandTest)
#include "RelayCommandTest.moc"
