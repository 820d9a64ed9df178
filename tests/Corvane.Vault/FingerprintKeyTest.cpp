/*
 * Checks the fingerprints a FingerprintKey makes from secret values: their fixed shape, that one
 * key gives equal fingerprints for equal values and different ones for different values, and that
 * two separately made keys give different fingerprints for the same value. An absent value is
 * fingerprinted as the empty string.
 */
#include <Corvane.Vault/FingerprintKey.h>
#include <support/TestMain.h>

#include <QRegularExpression>

using Corvane::Vault::FingerprintKey;

class FingerprintKeyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The inputs run from empty through non-ASCII text with an emoji to a 100000-character value;
    // each must give exactly 64 upper-case hex digits.
    void isSixtyFourUpperCaseHexCharacters_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << u""_qs;
        QTest::newRow("text") << u"abc"_qs;
        QTest::newRow("non-ASCII") << u"Schlüssel 🔑"_qs;
        QTest::newRow("long") << QString(100000, u'x');
    }

    void isSixtyFourUpperCaseHexCharacters()
    {
        QFETCH(QString, value);
        const FingerprintKey key;
        const QString fingerprint = key.createFingerprint(value);
        static const QRegularExpression shape(u"^[0-9A-F]{64}$"_qs);
        QVERIFY2(shape.match(fingerprint).hasMatch(), qPrintable(fingerprint));
    }

    void sameValueSameKeyMatches()
    {
        const FingerprintKey key;
        QCOMPARE(key.createFingerprint(u"abc"_qs), key.createFingerprint(u"abc"_qs));
        // A value the service gives as absent counts as "".
        QCOMPARE(key.createFingerprint(std::nullopt), key.createFingerprint(u""_qs));
    }

    void differentValuesDiffer()
    {
        const FingerprintKey key;
        QVERIFY(key.createFingerprint(u""_qs) != key.createFingerprint(u"abc"_qs));
        // Values are compared exactly: a change of case or a trailing space changes the
        // fingerprint.
        QVERIFY(key.createFingerprint(u"abc"_qs) != key.createFingerprint(u"ABC"_qs));
        QVERIFY(key.createFingerprint(u"abc"_qs) != key.createFingerprint(u"abc "_qs));
    }

    // Fingerprints from two keys are never comparable, so every value in one comparison must go
    // through the same key.
    void eachOperationHasItsOwnKey()
    {
        const FingerprintKey first;
        const FingerprintKey second;
        QVERIFY(first.createFingerprint(u"abc"_qs) != second.createFingerprint(u"abc"_qs));
    }
};

CORVANE_TEST_MAIN(FingerprintKeyTest)
#include "FingerprintKeyTest.moc"
