#include <Corvane.Core/Identity/AzureCliCredential.h>
#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Diagnostics/ProcessPrivacy.h>
#include <support/TestMain.h>

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using Corvane::Core::Identity::AzureCliCredential;
using Corvane::Desktop::Diagnostics::CrashHandler;
using Corvane::Desktop::Diagnostics::ProcessPrivacy;

// A process that signed in and then died must leave its crash report, and
// nothing else: no core file holding its tokens. The dying process is this
// executable again ("--signed-in-child"), started in a folder of its own with
// core files allowed, as a user's shell may allow them.
namespace {

const QByteArray MarkedToken = "marked-token-4f9c1e7a-never-on-disk";

// Not instrumented for null checks: the point is a real invalid access.
__attribute__((no_sanitize("undefined"), noinline)) void touchInvalidMemory()
{
    *reinterpret_cast<volatile int *>(static_cast<std::uintptr_t>(16)) = 1;
}

int runSignedInChild(int argc, char **argv)
{
    // What the user's shell would allow (the sanitizer turns cores off at its
    // own start): a core of any size.
    rlimit allowed{};
    ::getrlimit(RLIMIT_CORE, &allowed);
    allowed.rlim_cur = allowed.rlim_max;
    ::setrlimit(RLIMIT_CORE, &allowed);

    // The application's start-up, in main's order.
    ProcessPrivacy::apply();
    QGuiApplication app(argc, argv);
    CrashHandler::attach(u"Corvane Privacy Child"_s);

    // Signed in through the (fake) Azure CLI: the token now sits in this
    // process's memory, in the credential's cache and in the answer.
    AzureCliCredential cli;
    const auto token = QCoro::waitFor(cli.getTokenAsync({{u"https://vault.azure.net/.default"_s}, {}}));
    if (token.token.toUtf8() != MarkedToken)
        return 4;

    // Both, since where the system sends a core (a pipe to a crash collector,
    // say) the working folder below stays empty either way.
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    std::printf("dumpable=%d core=%llu/%llu\n", ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),
                static_cast<unsigned long long>(core.rlim_cur), static_cast<unsigned long long>(core.rlim_max));
    std::fflush(stdout);
    touchInvalidMemory();
    return 3; // still alive: the test fails on this exit code
}

bool fileHolds(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

} // namespace

class ProcessPrivacyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCrashOfASignedInProcessLeavesNoCoreFile()
    {
        QTemporaryDir workingFolder;
        QTemporaryDir home;
        QVERIFY(workingFolder.isValid() && home.isValid());

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, home.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"PATH"_s, QStringLiteral(CORVANE_TEST_SOURCE_DIR "/fakes/az:") + environment.value(u"PATH"_s));
        environment.insert(u"FAKE_AZ_MODE"_s, u"epoch"_s);
        environment.insert(u"FAKE_AZ_TOKEN"_s, QString::fromUtf8(MarkedToken));
        // The sanitizers' own handlers of the signal would report instead of ours.
        environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0:handle_segv=0:handle_abort=0"_s);
        environment.insert(u"CORVANE_DIAGNOSTICS"_s, u"0"_s);
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(workingFolder.path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--signed-in-child"_s});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
            QFAIL("the dying process hung");
        }
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("dumpable=0 core=0/0\n"));

        // The crash report is still there, and the token is in no file at all.
        const QString logs = home.path() + u"/Corvane/logs"_s;
        QVERIFY(CrashHandler::takeLastCrash(logs));
        for (const QString &folder : {workingFolder.path(), home.path()}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                QVERIFY2(!QFileInfo(path).fileName().startsWith(u"core"_s), qPrintable(path));
                QVERIFY2(!fileHolds(path, MarkedToken), qPrintable(path));
            }
        }
    }
};

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--signed-in-child") == 0)
        return runSignedInChild(argc, argv);
    return CorvaneTest::run<QGuiApplication, ProcessPrivacyTest>(argc, argv);
}

#include "ProcessPrivacyTest.moc"
