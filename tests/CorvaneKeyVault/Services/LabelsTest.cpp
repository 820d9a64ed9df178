/*
 * Tests the pure label helpers with data-driven rows: cell markers and group letters, marker
 * detection, local date and time text, and names for secret operations. Each test function reads
 * one row at a time through QFETCH, and initTestCase sets a fixed time zone first, so the date
 * rows expect one local wall clock wherever the tests run.
 */
#include <CorvaneKeyVault/Services/Labels.h>
#include <support/TestMain.h>

#include <ctime>

using CorvaneKeyVault::Services::Labels;
using Corvane::Vault::ValueCell;
using Corvane::Vault::ValueState;

class LabelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // tzset makes the C library reread TZ in this process, so local conversions from now on use
    // the new zone.
    void initTestCase()
    {
        // A zone half an hour off the hour, ahead of UTC: a date near midnight
        // UTC falls on the next local day.
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    }

    // States are carried as int because the enum is not registered as a test data type; cell()
    // casts them back.
    void cell_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("label");
        // A group of -1 goes with the non-present states, which show a marker rather than a
        // letter.
        QTest::newRow("missing") << int(ValueState::Missing) << -1 << "-";
        QTest::newRow("disabled") << int(ValueState::Disabled) << -1 << "off";
        QTest::newRow("unreadable") << int(ValueState::Unreadable) << -1 << "?";
        QTest::newRow("first value") << int(ValueState::Present) << 0 << "A";
        QTest::newRow("second value") << int(ValueState::Present) << 1 << "B";
        // Groups 0 to 25 map to A to Z; from 26 on the label is the group plus one after "#", so
        // 26 gives "#27" and 99 gives "#100".
        QTest::newRow("last letter") << int(ValueState::Present) << 25 << "Z";
        QTest::newRow("first number") << int(ValueState::Present) << 26 << "#27";
        QTest::newRow("hundredth value") << int(ValueState::Present) << 99 << "#100";
    }
    void cell()
    {
        QFETCH(int, state);
        QFETCH(int, group);
        QFETCH(QString, label);
        QCOMPARE(Labels::cell(ValueCell{ValueState(state), group}), label);
    }

    // Only the three exact marker texts count: the rows show the match is case-sensitive,
    // untrimmed, and false for empty and null strings.
    void isMarker_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marker");
        QTest::newRow("missing") << "-" << true;
        QTest::newRow("disabled") << "off" << true;
        QTest::newRow("unreadable") << "?" << true;
        QTest::newRow("capitalised") << "Off" << false;
        QTest::newRow("letter") << "A" << false;
        QTest::newRow("number") << "#27" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << QString() << false;
        QTest::newRow("padded") << " - " << false;
    }
    void isMarker()
    {
        QFETCH(QString, text);
        QFETCH(bool, marker);
        QCOMPARE(Labels::isMarker(text), marker);
    }

    // The first two rows tell "no value" (nullopt) apart from "a value that is invalid"; both must
    // give empty text.
    void dates_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("date");
        QTest::newRow("none") << QDateTime() << false << "" << "";
        QTest::newRow("invalid") << QDateTime() << true << "" << "";
        // With the zone at UTC+5:30, 18:00 UTC becomes 23:30 on 9 March, while 18:45 UTC crosses
        // to 00:15 on 10 March.
        QTest::newRow("UTC before local midnight")
            << QDateTime(QDate(2024, 3, 9), QTime(18, 0), Qt::UTC) << true << "2024-03-09 23:30" << "2024-03-09";
        QTest::newRow("UTC after local midnight")
            << QDateTime(QDate(2024, 3, 9), QTime(18, 45), Qt::UTC) << true << "2024-03-10 00:15" << "2024-03-10";
        // 23:59:59 at UTC-8 is 07:59:59 UTC on 1 January; adding 5:30 gives 13:29:59, shown as
        // 13:29, so the seconds are dropped rather than rounded.
        QTest::newRow("another offset")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -8 * 3600) << true
            << "2025-01-01 13:29" << "2025-01-01";
    }
    void dates()
    {
        QFETCH(QDateTime, value);
        QFETCH(bool, given);
        QFETCH(QString, when);
        QFETCH(QString, date);
        // given false turns the row into nullopt; given true passes the QDateTime, even an invalid
        // one.
        const std::optional<QDateTime> input = given ? std::optional(value) : std::nullopt;
        QCOMPARE(Labels::when(input), when);
        QCOMPARE(Labels::date(input), date);
    }

    // Operation names are matched without regard to case; an unknown name comes back unchanged and
    // empty stays empty.
    void operation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("set") << "SecretSet" << "value set";
        QTest::newRow("update") << "SecretUpdate" << "properties changed";
        QTest::newRow("delete") << "SecretDelete" << "deleted";
        QTest::newRow("recover") << "SecretRecover" << "recovered";
        QTest::newRow("purge") << "SecretPurge" << "purged";
        QTest::newRow("restore") << "SecretRestore" << "restored";
        QTest::newRow("lower case") << "secretset" << "value set";
        QTest::newRow("upper case") << "SECRETRESTORE" << "restored";
        QTest::newRow("unknown, as given") << "SecretBackup" << "SecretBackup";
        QTest::newRow("empty") << "" << "";
    }
    void operation()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(Labels::operation(name), label);
    }
};

// The moc output is included after it because the Q_OBJECT class is declared in this .cpp file.
CORVANE_TEST_MAIN(LabelsTest)
#include "LabelsTest.moc"
