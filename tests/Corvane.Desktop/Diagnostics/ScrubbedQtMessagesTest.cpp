#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Diagnostics/ScrubbedQtMessages.h>
#include <support/TestMain.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using Corvane::Desktop::Diagnostics::CrashHandler;
using Corvane::Desktop::Diagnostics::ScrubbedQtMessages;

// Each way Qt hands out a message, in a child process (this executable again,
// with "--messages-child" and the way): what reaches its stderr, through Qt's
// own handler or one installed before, holds no secret.
namespace {

Q_LOGGING_CATEGORY(testCategory, "corvane.test")

constexpr char planted[] = "REAL-SECRET";

// What was installed before the scrubbing: it marks what it is handed.
void earlierHandler(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    std::fputs(qPrintable(u"earlier handler, "_s + QString::fromLatin1(context.category) + u": "_s + message + u'\n'),
               stderr);
}

void runQml(const QByteArray &qml)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(u"qrc:/child/Messages.qml"_s));
    std::unique_ptr<QObject> object(component.create());
}

int runChild(int argc, char **argv, const char *way)
{
    QGuiApplication app(argc, argv);
    if (std::strcmp(way, "earlier") == 0)
        qInstallMessageHandler(earlierHandler);
    if (std::strcmp(way, "crash") == 0)
        CrashHandler::attach(u"Corvane Messages Child"_s); // and nothing else
    else
        ScrubbedQtMessages::install();

    if (std::strcmp(way, "warning") == 0 || std::strcmp(way, "earlier") == 0 || std::strcmp(way, "crash") == 0) {
        qWarning("Request failed: Authorization: Bearer %s, retrying", planted);
    } else if (std::strcmp(way, "critical") == 0) {
        qCCritical(testCategory, "Server=db;Password=%s;", planted);
    } else if (std::strcmp(way, "info") == 0) {
        qInfo("https://user:%s@host.example/", planted);
    } else if (std::strcmp(way, "debug") == 0) {
        qDebug("{\"client_secret\":\"%s\"}", planted);
    } else if (std::strcmp(way, "thread") == 0) {
        std::thread([] { qWarning("token=%s", planted); }).join();
    } else if (std::strcmp(way, "qml console") == 0) {
        runQml("import QtQml\nQtObject { Component.onCompleted: console.warn(\"x-api-key: REAL-SECRET\") }");
    } else if (std::strcmp(way, "qml error") == 0) {
        runQml("import QtQml\nQtObject { Component.onCompleted: { throw new Error(\"password=REAL-SECRET\") } }");
    } else if (std::strcmp(way, "fatal") == 0) {
        qFatal("The connection broke: Server=db;Password=%s;", planted);
    }
    return 0;
}

} // namespace

class ScrubbedQtMessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messagesLeaveScrubbed_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("expected");
        QTest::newRow("warning") << u"warning"_s << u"warning default: Request failed: Authorization: ***, retrying"_s;
        QTest::newRow("critical in a category") << u"critical"_s
                                                << u"critical corvane.test: Server=db;Password=***;"_s;
        QTest::newRow("info") << u"info"_s << u"info default: https://user:***@host.example/"_s;
        QTest::newRow("debug") << u"debug"_s << u"debug default: {\"client_secret\":\"***\"}"_s;
        QTest::newRow("warning from another thread") << u"thread"_s << u"warning default: token=***"_s;
        QTest::newRow("QML console") << u"qml console"_s << u"x-api-key: ***"_s;
        QTest::newRow("QML error nobody caught") << u"qml error"_s << u"Error: password=***"_s;
        QTest::newRow("fatal") << u"fatal"_s << u"fatal default: The connection broke: Server=db;Password=***;"_s;
        // The handler installed before gets the scrubbed message, with its context.
        QTest::newRow("handler installed before")
            << u"earlier"_s << u"earlier handler, default: Request failed: Authorization: ***, retrying"_s;
        // A process that only attaches the crash handler scrubs as well.
        QTest::newRow("crash handler attached")
            << u"crash"_s << u"warning default: Request failed: Authorization: ***, retrying"_s;
    }

    void messagesLeaveScrubbed()
    {
        QFETCH(QString, way);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, home.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QT_MESSAGE_PATTERN"_s, u"%{type} %{category}: %{message}"_s);
        environment.remove(u"QT_LOGGING_RULES"_s);
        environment.remove(u"QT_FATAL_WARNINGS"_s);
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(home.path());
        child.start(QCoreApplication::applicationFilePath(), {u"--messages-child"_s, way});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
            QFAIL("the child process hung");
        }
        QCOMPARE(child.exitStatus(), way == u"fatal" ? QProcess::CrashExit : QProcess::NormalExit);

        const QString errors = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(errors.contains(expected), qPrintable(errors));
        QVERIFY2(!errors.contains(QLatin1String(planted)), qPrintable(errors));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--messages-child") == 0)
        return runChild(argc, argv, argv[2]);
    return CorvaneTest::run<QGuiApplication, ScrubbedQtMessagesTest>(argc, argv);
}

#include "ScrubbedQtMessagesTest.moc"
