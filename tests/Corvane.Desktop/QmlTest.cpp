// Runs the QML-level tests: every tst_*.qml under Corvane.Desktop/qml, against
// the real Corvane.Desktop module, in the same process set-up as the C++ view tests.

#include <support/Desktop.h>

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
    }
};

namespace {
// A home of its own for the whole run, as every other test has.
CorvaneTest::TemporaryHome home;
} // namespace

QUICK_TEST_MAIN_WITH_SETUP(Corvane.Desktop, Setup)

#include "QmlTest.moc"
