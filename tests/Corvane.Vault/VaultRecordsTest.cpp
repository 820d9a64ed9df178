/*
 * Checks the vault layer's record types as plain values. Equality compares every field. Date-times
 * compare as instants. An absent optional differs from an empty one. toString gives a fixed text
 * form: absent values print as nothing, booleans print as True/False, nested records print inline,
 * lists print in brackets, and a secret's value is hidden. SecretSummary's Qt gadget properties
 * all exist, are read-only and can be read from an instance. The vault helper builds a VaultInfo
 * from one name, so two calls with the same name give equal records.
 */
#include <Corvane.Vault/SecretSearchResult.h>
#include <Corvane.Vault/SecretSummary.h>
#include <Corvane.Vault/SecretValue.h>
#include <Corvane.Vault/SecretWriteResult.h>
#include <Corvane.Vault/VaultInfo.h>
#include <Corvane.Vault/VaultReference.h>
#include <support/TestMain.h>

#include <QMetaProperty>

using namespace Corvane::Vault;

namespace {

// The name goes into three fields: the name itself, the https address and the resource id. Two
// calls with the same text are equal, and a change of case in the name changes all three fields.
VaultInfo vault(const QString &name)
{
    return {name, QUrl(u"https://"_qs + name + u".vault.azure.net/"_qs), u"westeurope"_qs, u"rg"_qs, u"sub-1"_qs,
            u"Main"_qs, u"tenant-1"_qs, u"/subscriptions/sub-1/vaults/"_qs + name};
}

} // namespace

class VaultRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalityIsFieldByField()
    {
        QCOMPARE(vault(u"kv-one"_qs), vault(u"kv-one"_qs));
        QVERIFY(vault(u"kv-one"_qs) != vault(u"KV-one"_qs)); // names compare case-sensitively

        // The same instant written at two offsets is one time.
        const QDateTime utc(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
        // 10:00 UTC and 12:00 at an offset of 2 * 3600 seconds are the same instant. The records
        // can only be equal if the date-time field compares as a QDateTime, which compares
        // instants, and not by its wall-clock parts.
        const QDateTime plusTwo(QDate(2024, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 2 * 3600);
        const SecretSummary a{u"s"_qs, utc, std::nullopt, true, std::nullopt, SecretAttention::None};
        const SecretSummary b{u"s"_qs, plusTwo, std::nullopt, true, std::nullopt, SecretAttention::None};
        QCOMPARE(a, b);

        // None and "" are different answers.
        const VaultReference target = VaultReference::from(vault(u"kv"_qs));
        // The two results differ only in error: one has no error at all, the other has an error
        // that is an empty string.
        const SecretWriteResult noError{target, SecretWriteOutcome::Written, u"v1"_qs, std::nullopt};
        const SecretWriteResult emptyError{target, SecretWriteOutcome::Written, u"v1"_qs, u""_qs};
        QVERIFY(noError != emptyError);

        // Lists compare by their items.
        const SecretSearchResult one{{{u"kv"_qs, target.vaultUri, u"westeurope"_qs, u"s"_qs}}, {u"kv2: gone"_qs}};
        // The copy starts out equal. Appending one problem to the copy alone makes the two differ,
        // so list fields take part in the comparison item by item.
        SecretSearchResult other = one;
        QCOMPARE(one, other);
        other.problems.append(u"kv3: gone"_qs);
        QVERIFY(one != other);
    }

    // Each row pairs a rendered string with its exact expected text. Any change to field order,
    // separators or spacing fails a row.
    void textForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        const VaultReference kv{u"kv"_qs, QUrl(u"https://kv.vault.azure.net/"_qs)};
        QTest::newRow("reference") << kv.toString() << u"VaultReference { Name = kv, VaultUri = https://kv.vault.azure.net/ }"_qs;
        QTest::newRow("absent values print as nothing, booleans as True/False")
            << SecretSummary{u"s"_qs, std::nullopt, std::nullopt, false, std::nullopt, SecretAttention::Stale}.toString()
            << u"SecretSummary { Name = s, UpdatedOn = , ContentType = , Enabled = False, ExpiresOn = , Attention = Stale }"_qs;
        // The value is replaced by (hidden), while the version and time still print. The UTC time
        // prints in ISO form with milliseconds and a Z suffix.
        QTest::newRow("a value is never shown")
            << SecretValue{u"s"_qs, ValueState::Present, u"hunter2"_qs, u"v1"_qs,
                           QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)}.toString()
            << u"SecretValue { Name = s, State = Present, Value = (hidden), Version = v1, UpdatedOn = 2024-01-02T03:04:05.000Z }"_qs;
        QTest::newRow("an absent value prints as nothing")
            << SecretValue{u"s"_qs, ValueState::Missing, std::nullopt, std::nullopt, std::nullopt}.toString()
            << u"SecretValue { Name = s, State = Missing, Value = , Version = , UpdatedOn =  }"_qs;
        // The Vault field prints the inner reference's own full text form inside the outer one.
        QTest::newRow("nested records and lists")
            << SecretWriteResult{kv, SecretWriteOutcome::Failed, std::nullopt, u"Forbidden"_qs}.toString()
            << u"SecretWriteResult { Vault = VaultReference { Name = kv, VaultUri = https://kv.vault.azure.net/ }, Outcome = Failed, Version = , Error = Forbidden }"_qs;
        QTest::newRow("list") << SecretSearchResult{{}, {u"a: x"_qs, u"b: y"_qs}}.toString()
                              << u"SecretSearchResult { Matches = [ ], Problems = [ a: x, b: y ] }"_qs;
    }

    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // Reads through the Qt meta-object rather than the C++ members, which is how property-bound
    // views see the record. Each of the six names must resolve to a valid, non-writable property,
    // and readOnGadget must work on a const instance.
    void viewsReadGadgetProperties()
    {
        const SecretSummary summary{u"s"_qs, std::nullopt, u""_qs, true, std::nullopt, SecretAttention::ExpiresSoon};
        const QMetaObject &meta = SecretSummary::staticMetaObject;
        for (const char *name : {"name", "updatedOn", "contentType", "enabled", "expiresOn", "attention"}) {
            const QMetaProperty property = meta.property(meta.indexOfProperty(name));
            QVERIFY2(property.isValid(), name);
            QVERIFY2(!property.isWritable(), name);
        }
        const auto read = [&](const char *name) { return meta.property(meta.indexOfProperty(name)).readOnGadget(&summary); };
        // An absent updatedOn reads back as an invalid QDateTime. An empty content type reads back
        // as an empty string, not as a failure.
        QVERIFY(!read("updatedOn").toDateTime().isValid());
        QCOMPARE(read("contentType").toString(), u""_qs);
        QCOMPARE(read("attention").value<SecretAttention>(), SecretAttention::ExpiresSoon);
        QCOMPARE(read("name").toString(), u"s"_qs);
    }
};

// Expands to the test program's main for this class; the moc include that follows supplies the
// code Q_OBJECT needs.
CORVANE_TEST_MAIN(VaultRecordsTest)
#include "VaultRecordsTest.moc"
