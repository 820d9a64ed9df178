/*
 * Checks how the name and value drift reports are built from per-vault reads and how vault rules
 * then filter and mark their rows. The helpers let each case be written as short words: readAll
 * turns a string such as "X - D" into one read map per vault, and describe turns a row's cells
 * back into a compact string of state initial and group number. The tests cover merging names
 * across vaults without regard to case, the argument checks on list counts, the row flags that
 * decide drift, and applyRules marking expected differences and dropping ignored names. Each test
 * makes its own FingerprintKey and fingerprints all its reads with that one key.
 */
#include <Corvane.Vault/FingerprintKey.h>
#include <Corvane.Vault/NameDriftReport.h>
#include <Corvane.Vault/Rules/VaultRules.h>
#include <Corvane.Vault/ValueDriftReport.h>

#include <Corvane.Core/ArgumentException.h>
#include <support/TestMain.h>

using namespace Corvane::Vault;
using Corvane::Core::ArgumentException;
using Corvane::Vault::Rules::VaultRules;

namespace {

// Builds count vault references named kv-1 to kv-count, each with a matching vault URI; vaults(2)
// gives kv-1 and kv-2. Equal counts give equal lists, so report.vaults() can be compared with a
// freshly built list.
QList<VaultReference> vaults(int count)
{
    QList<VaultReference> list;
    for (int i = 1; i <= count; ++i)
        list.append({u"kv-%1"_qs.arg(i), QUrl(u"https://kv-%1.vault.azure.net/"_qs.arg(i))});
    return list;
}

// Rules are written with single quotes so the JSON fits in plain C++ literals; every single quote
// is turned into a double quote before parsing, so the text cannot hold an apostrophe inside a
// string.
VaultRules rules(const char *text)
{
    return VaultRules::parse(QString::fromUtf8(text).replace(u'\'', u'"'), u"corvane.json"_qs);
}

// One vault's reads of one secret, written as a word: "value" is a present
// value, "-" missing, "D" disabled, "U" unreadable.
SecretFingerprints readOne(const FingerprintKey &key, const QString &name, const QString &word)
{
    // An empty map leaves the name out of this vault's reads, which the report later shows as a
    // Missing cell.
    if (word == u"-")
        return {};
    // Disabled and unreadable reads carry no fingerprint, only their state.
    if (word == u"D")
        return {{name, {ValueState::Disabled, std::nullopt}}};
    if (word == u"U")
        return {{name, {ValueState::Unreadable, std::nullopt}}};
    // Any other word, including an empty one, is a present value; the same word under the same key
    // gives the same fingerprint, and that is what puts two cells in one group.
    return {{name, {ValueState::Present, key.createFingerprint(word)}}};
}

// Splits on single spaces, one word per vault, so " X" yields an empty word then "X": two vaults,
// the first holding the empty value. Each map holds only this one secret.
QList<SecretFingerprints> readAll(const FingerprintKey &key, const QString &name, const QString &words)
{
    QList<SecretFingerprints> perVault;
    for (const QString &word : words.split(u' '))
        perVault.append(readOne(key, name, word));
    return perVault;
}

// Writes each cell as its state's first letter and its group, e.g. Present in group 0 as "P0"; the
// expected strings show cells that are not present carry group -1, as in "M-1".
QString describe(const QList<ValueCell> &cells)
{
    QStringList words;
    for (const ValueCell &cell : cells)
        words.append(enumName(cell.state).left(1) + QString::number(cell.group));
    return words.join(u' ');
}

} // namespace

class DriftReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Names equal without regard to case share one row, spelled as the first vault that has it
    // spells it ("Db-Pass" from kv-1, "api" rather than "Api"), and rows sort ignoring case: api,
    // Beta, Db-Pass, zeta. driftCount is 3 because only Db-Pass is in every vault.
    void nameRowsMergeNamesIgnoringCase()
    {
        const NameDriftReport report = NameDriftReport::build(
            vaults(3), {{u"Db-Pass"_qs, u"zeta"_qs, u"api"_qs}, {u"db-pass"_qs, u"Api"_qs}, {u"DB-PASS"_qs, u"Beta"_qs}});
        QCOMPARE(report.vaults(), vaults(3));
        const QList<NameDriftRow> expected{
            {u"api"_qs, {true, true, false}},
            {u"Beta"_qs, {false, false, true}},
            {u"Db-Pass"_qs, {true, true, true}},
            {u"zeta"_qs, {true, false, false}},
        };
        QCOMPARE(report.rows(), expected);
        QCOMPARE(report.driftCount(), 3);
        QVERIFY(!report.rows().at(2).hasDrift());
    }

    // Before rules temp-1, TEMP-2 and api each sit in one vault, so three rows drift. The pattern
    // 'temp-*' drops both temp rows whatever their case, leaving api as the one drift and db in
    // both vaults.
    void nameRulesDropIgnoredRows()
    {
        const NameDriftReport report =
            NameDriftReport::build(vaults(2), {{u"temp-1"_qs, u"db"_qs, u"api"_qs}, {u"db"_qs, u"TEMP-2"_qs}});
        QCOMPARE(report.driftCount(), 3);
        const NameDriftReport kept = report.applyRules(rules("{'vault':{'ignore':['temp-*']}}"));
        QCOMPARE(kept.vaults(), report.vaults());
        QCOMPARE(kept.rows(), (QList<NameDriftRow>{{u"api"_qs, {true, false}}, {u"db"_qs, {true, true}}}));
        QCOMPARE(kept.driftCount(), 1);
    }

    // With no vaults both builders give no rows, and the value report no errors.
    void noVaultsNoRows()
    {
        QVERIFY(NameDriftReport::build({}, {}).rows().isEmpty());
        const ValueDriftReport values = ValueDriftReport::build({}, {}, {});
        QVERIFY(values.rows().isEmpty());
        QVERIFY(values.errors().isEmpty());
    }

    // Two name lists for three vaults throw with paramName NamesPerVault. The value builder is
    // then tried for two vaults with one error entry and with three, so too few and too many error
    // entries both throw even when the fingerprint count is right.
    void mismatchedCountsAreArgumentErrors()
    {
        try {
            NameDriftReport::build(vaults(3), {{u"a"_qs}, {u"b"_qs}});
            QFAIL("Built with two name lists for three vaults");
        } catch (const ArgumentException &error) {
            QCOMPARE(error.message(), u"There must be one list of names per vault."_qs);
            QCOMPARE(error.paramName(), u"NamesPerVault"_qs);
        }
        const FingerprintKey key;
        const QList<SecretFingerprints> two = readAll(key, u"s"_qs, u"a b"_qs);
        for (const auto &errors : {QList<std::optional<QString>>{std::nullopt}, QList<std::optional<QString>>(3)}) {
            try {
                ValueDriftReport::build(vaults(2), two, errors);
                QFAIL("Built with mismatched counts");
            } catch (const ArgumentException &error) {
                QCOMPARE(error.message(), u"There must be one set of fingerprints and one error entry per vault."_qs);
                QCOMPARE(error.paramName(), u"FingerprintsPerVault"_qs);
            }
        }
    }

    // Groups number the distinct present fingerprints in order of first appearance, so "Y X Z X"
    // gives P0 P1 P2 P1. The rows show that a disabled cell beside a present one counts as
    // differing values, an unreadable one does not, and a missing cell is drift even when the
    // present values agree.
    void valueRow_data()
    {
        QTest::addColumn<QString>("reads"); // one word per vault
        QTest::addColumn<QString>("cells");
        QTest::addColumn<bool>("valuesDiffer");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("hasDrift");

        QTest::newRow("X Y X") << u"X Y X"_qs << u"P0 P1 P0"_qs << true << false << false << true;
        QTest::newRow("all equal") << u"X X X"_qs << u"P0 P0 P0"_qs << false << false << false << false;
        QTest::newRow("groups in order of first appearance") << u"Y X Z X"_qs << u"P0 P1 P2 P1"_qs << true << false
                                                             << false << true;
        QTest::newRow("empty value is a value") << u" X"_qs << u"P0 P1"_qs << true << false << false << true;
        QTest::newRow("present beside disabled") << u"X D"_qs << u"P0 D-1"_qs << true << false << false << true;
        QTest::newRow("both disabled") << u"D D"_qs << u"D-1 D-1"_qs << false << false << false << false;
        QTest::newRow("present beside unreadable") << u"X U"_qs << u"P0 U-1"_qs << false << false << true << false;
        QTest::newRow("missing somewhere") << u"X - X"_qs << u"P0 M-1 P0"_qs << false << true << false << true;
        QTest::newRow("missing and unreadable only") << u"- U"_qs << u"M-1 U-1"_qs << false << true << true << true;
    }

    // buildRow makes one row with no rules applied, so expectedToDiffer stays false and hasDrift
    // follows from the cells alone.
    void valueRow()
    {
        QFETCH(QString, reads);
        QFETCH(QString, cells);
        QFETCH(bool, valuesDiffer);
        QFETCH(bool, missing);
        QFETCH(bool, unreadable);
        QFETCH(bool, hasDrift);
        const FingerprintKey key;
        const ValueDriftRow row = ValueDriftReport::buildRow(u"s"_qs, readAll(key, u"s"_qs, reads));
        QCOMPARE(describe(row.cells), cells);
        QCOMPARE(row.valuesDiffer(), valuesDiffer);
        QCOMPARE(row.isMissingSomewhere(), missing);
        QCOMPARE(row.isUnreadableSomewhere(), unreadable);
        QVERIFY(!row.expectedToDiffer);
        QCOMPARE(row.hasDrift(), hasDrift);
    }

    // Db-Pass and db-pass become one row with both cells in group 0, since "x" fingerprints alike
    // under one key. api exists only as unreadable in kv-2, so kv-1's cell is Missing. Errors come
    // back exactly as given, and rows sort ignoring case, so api comes before Db-Pass.
    void valueReportMergesNamesAndKeepsErrors()
    {
        const FingerprintKey key;
        QList<SecretFingerprints> perVault{readOne(key, u"Db-Pass"_qs, u"x"_qs), readOne(key, u"db-pass"_qs, u"x"_qs)};
        // merge puts api's read into kv-2's map beside db-pass.
        perVault[1].merge(readOne(key, u"api"_qs, u"U"_qs));
        const QList<std::optional<QString>> errors{std::nullopt, u"Some values could not be read."_qs};

        const ValueDriftReport report = ValueDriftReport::build(vaults(2), perVault, errors);
        QCOMPARE(report.vaults(), vaults(2));
        QCOMPARE(report.errors(), errors);
        const QList<ValueDriftRow> expected{
            {u"api"_qs, {{ValueState::Missing, -1}, {ValueState::Unreadable, -1}}},
            {u"Db-Pass"_qs, {{ValueState::Present, 0}, {ValueState::Present, 0}}},
        };
        QCOMPARE(report.rows(), expected);
    }

    void valueRulesMarkExpectedDifferencesAndDropIgnored()
    {
        const FingerprintKey key;
        // One read map per vault; add spreads each secret's words across them, the i-th word into
        // vault i.
        QList<SecretFingerprints> perVault(3);
        const auto add = [&](const QString &name, const QString &words) {
            const QList<SecretFingerprints> reads = readAll(key, name, words);
            for (int i = 0; i < 3; ++i)
                perVault[i].merge(SecretFingerprints(reads[i]));
        };
        add(u"conn"_qs, u"a b a"_qs);     // differs, and the rules say so
        add(u"conn-old"_qs, u"a - b"_qs); // missing somewhere: drift whatever the rules say
        add(u"plain"_qs, u"a b a"_qs);    // differs, no rule
        add(u"temp"_qs, u"a b -"_qs);     // ignored
        const ValueDriftReport report = ValueDriftReport::build(vaults(3), perVault, QList<std::optional<QString>>(3));

        // 'conn*' marks both conn and conn-old as expected to differ, 'plain' has an entry without
        // differs so it stays unmarked, and 'TEMP' drops temp without regard to case. conn's
        // differing values are then no drift, while conn-old still drifts because it is missing
        // from kv-2.
        const VaultRules differs = rules("{'vault':{'secrets':{'conn*':{'differs':true},'plain':{}},'ignore':['TEMP']}}");
        const ValueDriftReport marked = report.applyRules(differs);
        QCOMPARE(marked.vaults(), report.vaults());
        QCOMPARE(marked.errors(), report.errors());
        QStringList names;
        for (const ValueDriftRow &row : marked.rows())
            names.append(u"%1:%2:%3"_qs.arg(row.secretName).arg(row.expectedToDiffer).arg(row.hasDrift()));
        QCOMPARE(names, (QStringList{u"conn:1:0"_qs, u"conn-old:1:1"_qs, u"plain:0:1"_qs}));

        // Applying other rules starts over: an earlier mark is not kept.
        const ValueDriftReport again = marked.applyRules(VaultRules::empty());
        // Empty rules clear the marks: the rows equal the unfiltered report's first three (temp
        // sorts last), and conn drifts again.
        QCOMPARE(again.rows(), report.rows().first(3)); // as built: conn, conn-old, plain
        QVERIFY(again.rows().at(0).hasDrift());
    }

    // toString lists the computed flags after the stored members. Setting only expectedToDiffer
    // makes the two rows unequal and turns hasDrift off for the marked one.
    void computedMembersAreInTheTextButNotInEquality()
    {
        ValueDriftRow row{u"s"_qs, {{ValueState::Present, 0}, {ValueState::Present, 1}}};
        QCOMPARE(row.toString(), u"ValueDriftRow { SecretName = s, Cells = [ ValueCell { State = Present, Group = 0 }, "
                                 "ValueCell { State = Present, Group = 1 } ], IsMissingSomewhere = False, "
                                 "IsUnreadableSomewhere = False, ValuesDiffer = True, ExpectedToDiffer = False, "
                                 "HasDrift = True }"_qs);
        ValueDriftRow expected = row;
        expected.expectedToDiffer = true;
        QVERIFY(row != expected);
        QVERIFY(!expected.hasDrift());
    }
};

CORVANE_TEST_MAIN(DriftReportTest)
#include "DriftReportTest.moc"
