// Runs the QML-level tests: every tst_*.qml under Corvane.Desktop/qml, against
// the real Corvane.Desktop module, in the same process set-up as the C++ view tests.

#include <support/Desktop.h>
#include <support/ViewFaults.h>

#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup()
    {
        CorvaneTest::prepareDesktopProcess();
    }

public Q_SLOTS:
    void applicationAvailable()
    {
        CorvaneTest::prepareDesktopApplication();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        Corvane::Desktop::Views::PlainToolTips::apply(engine);
        // Qt Quick Test starts its logging only once a test case runs, after
        // this, so a handler put in front of its own now would be pushed back:
        // the engine tells of each warning before it prints it.
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                CorvaneTest::ViewFaults::report(warning.toString());
        });
    }
};

namespace {
// A home of its own for the whole run, as every other test has.
CorvaneTest::TemporaryHome home;
} // namespace

// QUICK_TEST_MAIN_WITH_SETUP, but a QML warning outside any test function
// fails the run as well.
int main(int argc, char **argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    int result = 0;
    {
        Setup setup;
        result = quick_test_main_with_setup(argc, argv, "Corvane.Desktop", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return CorvaneTest::ViewFaults::finish(result);
}

#include "QmlTest.moc"
