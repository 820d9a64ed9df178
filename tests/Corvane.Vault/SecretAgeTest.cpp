/*
 * Pins SecretAge::classify, which sorts a secret into Expired, ExpiresSoon, Stale or None from the
 * current time, an optional last update and an optional expiry. The rows walk each boundary to the
 * millisecond. An expiry at or before now is Expired, and one within 30 days inclusive is
 * ExpiresSoon. An update 365 days ago or earlier is Stale. Either expiry state outranks staleness.
 */
#include <Corvane.Vault/SecretAge.h>
#include <support/TestMain.h>

using Corvane::Vault::SecretAge;
using Corvane::Vault::SecretAttention;

namespace {

constexpr qint64 Day = 24LL * 60 * 60 * 1000;
constexpr qint64 None = std::numeric_limits<qint64>::min(); // no such time

// A fixed instant keeps every result independent of the real clock.
const QDateTime Now = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// Turns the None sentinel into an absent time and any other offset into Now plus that many
// milliseconds.
std::optional<QDateTime> at(qint64 offsetMs)
{
    if (offsetMs == None)
        return std::nullopt;
    return Now.addMSecs(offsetMs);
}

} // namespace

class SecretAgeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classify_data()
    {
        // Times are milliseconds from now.
        QTest::addColumn<qint64>("lastUpdate");
        QTest::addColumn<qint64>("expiry");
        QTest::addColumn<SecretAttention>("expected");

        QTest::newRow("expiry equal to now") << None << 0LL << SecretAttention::Expired;
        QTest::newRow("expiry 1 ms after now") << None << 1LL << SecretAttention::ExpiresSoon;
        QTest::newRow("expiry 1 ms before now") << None << -1LL << SecretAttention::Expired;
        QTest::newRow("expiry exactly 30 days ahead") << None << 30 * Day << SecretAttention::ExpiresSoon;
        // One millisecond past the 30-day window is no longer "soon", so with an old update the
        // staleness shows through in the next row.
        QTest::newRow("expiry 30 days and 1 ms ahead") << None << 30 * Day + 1 << SecretAttention::None;
        QTest::newRow("expiry 30 days and 1 ms ahead, old update")
            << -400 * Day << 30 * Day + 1 << SecretAttention::Stale;
        QTest::newRow("update exactly 365 days ago") << -365 * Day << None << SecretAttention::Stale;
        QTest::newRow("update 1 ms later than 365 days ago") << -365 * Day + 1 << None << SecretAttention::None;
        QTest::newRow("nothing known") << None << None << SecretAttention::None;
        QTest::newRow("update two years ago") << -730 * Day << None << SecretAttention::Stale;
        // 40 days ahead is outside the window, so the two-year-old update decides.
        QTest::newRow("expiry 40 days ahead, update two years ago") << -730 * Day << 40 * Day << SecretAttention::Stale;
        QTest::newRow("expiry wins over staleness") << -730 * Day << 10 * Day << SecretAttention::ExpiresSoon;
        QTest::newRow("expired wins over staleness") << -730 * Day << -Day << SecretAttention::Expired;
    }

    void classify()
    {
        QFETCH(qint64, lastUpdate);
        QFETCH(qint64, expiry);
        QFETCH(SecretAttention, expected);
        QCOMPARE(SecretAge::classify(Now, at(lastUpdate), at(expiry)), expected);
    }

    void comparesInstantsNotClockTimes()
    {
        // 13:00 at +02:00 is 11:00 UTC: one hour before now, so already expired,
        // though its clock time reads later than now's.
        const QDateTime expiry(QDate(2024, 6, 1), QTime(13, 0), Qt::OffsetFromUTC, 2 * 3600);
        QCOMPARE(SecretAge::classify(Now, std::nullopt, expiry), SecretAttention::Expired);
    }
};

CORVANE_TEST_MAIN(SecretAgeTest)
#include "SecretAgeTest.moc"
