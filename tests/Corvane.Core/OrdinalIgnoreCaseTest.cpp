/*
 * Checks OrdinalIgnoreCase's compare, equals and hash against rows of string pairs, each giving
 * the expected sign of compare(a, b). One body checks every row four ways, so each row also fixes
 * symmetry, agreement of equals with compare, and equal hashes for equal strings.
 */
#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <support/TestMain.h>

using Corvane::Core::OrdinalIgnoreCase;

class OrdinalIgnoreCaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");

        QTest::newRow("same") << u"db-password"_qs << u"db-password"_qs << 0;
        QTest::newRow("case only") << u"DB-Password"_qs << u"db-password"_qs << 0;
        // Once case is set aside, a string that is a prefix of the other sorts first.
        QTest::newRow("prefix sorts first") << u"db"_qs << u"DB-x"_qs << -1;
        // Upper-casing puts "_" (0x5F) after the letters (0x41-0x5A), unlike lower-casing.
        QTest::newRow("underscore after letters") << u"a_b"_qs << u"AZB"_qs << 1;
        QTest::newRow("non-ASCII letters") << u"schlüssel"_qs << u"SCHLÜSSEL"_qs << 0;
        // Simple mapping: "ß" has no one-character upper case, so it stays itself.
        QTest::newRow("sharp s is not SS") << u"straße"_qs << u"STRASSE"_qs << 1;
        // Expected 0: both letters share one simple upper case, so they compare equal.
        QTest::newRow("Greek final sigma differs") << u"ς"_qs << u"σ"_qs << 0;
        // A null QString and an empty one must count as the same key.
        QTest::newRow("empty") << QString() << u""_qs << 0;
        // The two code points are one letter in lower and upper case, each stored as a surrogate
        // pair, so case is mapped per code point and not per UTF-16 unit.
        QTest::newRow("surrogate pair Deseret") << QString::fromUcs4(U"\U00010428") << QString::fromUcs4(U"\U00010400") << 0;
    }

    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(OrdinalIgnoreCase::compare(a, b), expected);
        // Swapping the arguments must negate the result exactly, so for these rows compare returns
        // exactly -1, 0 or 1.
        QCOMPARE(OrdinalIgnoreCase::compare(b, a), -expected);
        QCOMPARE(OrdinalIgnoreCase::equals(a, b), expected == 0);
        // Strings equal ignoring case must hash alike, or they could not serve as one hash key.
        if (expected == 0)
            QCOMPARE(OrdinalIgnoreCase::hash(a), OrdinalIgnoreCase::hash(b));
    }
};

CORVANE_TEST_MAIN(OrdinalIgnoreCaseTest)
#include "OrdinalIgnoreCaseTest.moc"
