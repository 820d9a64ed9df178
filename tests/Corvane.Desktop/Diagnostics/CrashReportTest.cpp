#include <Corvane.Core/CorvaneLinks.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Diagnostics/ProgramInfo.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Desktop/Diagnostics/CrashReport.h>
#include <support/TestMain.h>

#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using Corvane::Core::CorvaneLinks;
using Corvane::Core::Error;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Core::Diagnostics::ProgramInfo;
using Corvane::Desktop::Diagnostics::CrashReport;

class CrashReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { DiagnosticLog::turnOff(); }

    void theReportReadsLineByLineWithTheSecretsScrubbed()
    {
        const QDateTime when(QDate(2026, 3, 14), QTime(9, 30, 12, 345), QTimeZone(3600));
        const auto inner = std::make_exception_ptr(Error(u"Server=db;Password=hunter2;"_s));
        const auto error = std::make_exception_ptr(
            Error(u"The vault refused: Authorization: Bearer eyJ0eXAi.eyJzdWIi.c2lnbg"_s, inner));

        const QString report = CrashReport::build(u"Corvane Test"_s, error, when, true);

        const QString expected = u"Corvane Test "_s + ProgramInfo::versionOrUnknown() + u"\n"_s
            u"When: 2026-03-14 09:30:12 +01:00\n"_s
            u"System: "_s + ProgramInfo::system() + u"\n"_s
            u"Where: the screen's thread; the app kept going\n"_s
            u"Diagnostics log: off\n"_s
            u"Support: "_s + CorvaneLinks::supportAddress() + u"\n"_s
            u"\n"_s
            u"Corvane::Core::Error: The vault refused: Authorization: ***\n"_s
            u"  Inner: Corvane::Core::Error: Server=db;Password=***;\n"_s;
        QCOMPARE(report, expected);
        QVERIFY(!report.contains(u"hunter2"_s));
        QVERIFY(!report.contains(u"eyJ"_s));
    }

    // The first and third lines as the reader expects them: a three-part
    // version, and the architecture by its common name.
    void theVersionHasThreePartsAndX64IsNamedSo()
    {
        const QStringList lines =
            CrashReport::build(u"Corvane Test"_s, u"Boom"_s, QDateTime::currentDateTime(), false).split(u'\n');
        QVERIFY2(QRegularExpression(u"^Corvane Test \\d+\\.\\d+\\.\\d+$"_s).match(lines.at(0)).hasMatch(),
                 qPrintable(lines.at(0)));
        if (QSysInfo::buildCpuArchitecture() == u"x86_64"_s)
            QVERIFY2(lines.at(2).contains(u" (X64), Qt "_s), qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), u"Where: a background thread; the app had to close"_s);
    }

    // The "Where: " line says what became of the app, a failed start included.
    void whereSaysWhatBecameOfTheApp_data()
    {
        QTest::addColumn<CrashReport::Where>("where");
        QTest::addColumn<QString>("line");
        QTest::newRow("the screen's thread") << CrashReport::Where::ScreenThread
                                            << u"Where: the screen's thread; the app kept going"_s;
        QTest::newRow("a background thread") << CrashReport::Where::BackgroundThread
                                            << u"Where: a background thread; the app had to close"_s;
        QTest::newRow("start-up") << CrashReport::Where::StartUp << u"Where: start-up; the app could not start"_s;
    }

    void whereSaysWhatBecameOfTheApp()
    {
        QFETCH(CrashReport::Where, where);
        QFETCH(QString, line);
        QCOMPARE(CrashReport::build(u"X"_s, u"Boom"_s, QDateTime::currentDateTime(), where).split(u'\n').at(3), line);
    }

    void theOffsetIsWrittenWithItsSign_data()
    {
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<QString>("when");
        QTest::newRow("UTC") << 0 << u"When: 2026-01-02 03:04:05 +00:00"_s;
        QTest::newRow("west, half hours") << -(3 * 3600 + 1800) << u"When: 2026-01-02 03:04:05 -03:30"_s;
        QTest::newRow("east, far") << 13 * 3600 << u"When: 2026-01-02 03:04:05 +13:00"_s;
    }

    void theOffsetIsWrittenWithItsSign()
    {
        QFETCH(int, offsetSeconds);
        QFETCH(QString, when);
        const QDateTime time(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(offsetSeconds));
        QCOMPARE(CrashReport::build(u"X"_s, u"Boom"_s, time, true).split(u'\n').at(1), when);
    }

    void anOpenLogIsNamedByItsPath()
    {
        QTemporaryDir folder;
        const std::optional<QString> path = DiagnosticLog::turnOn(folder.path());
        QVERIFY(path);
        const QString report = CrashReport::build(u"X"_s, u"Boom"_s, QDateTime::currentDateTime(), true);
        QCOMPARE(report.split(u'\n').at(4), u"Diagnostics log: "_s + *path);
    }
};

CORVANE_TEST_MAIN(CrashReportTest)
#include "CrashReportTest.moc"
