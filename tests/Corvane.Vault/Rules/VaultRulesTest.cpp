/*
 * Exercises VaultRules after parsing: how validate judges a value against allowed lists and
 * patterns, which rule a name gets among exact and wildcard keys, how ignore entries match names,
 * what requiredNames reports, and how files are loaded. rulesOf wraps a secrets object and an
 * ignore array into a full rules text, so each data row states only the part it tests. Loading is
 * asynchronous; CorvaneTest::wait gives its result or rethrows the failure it ended in.
 */
#include <Corvane.Vault/Rules/VaultRules.h>
#include <Corvane.Vault/Rules/VaultRulesException.h>
#include <support/TestMain.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

using Corvane::Core::Error;
using Corvane::Vault::Rules::SecretRule;
using Corvane::Vault::Rules::VaultRules;
using Corvane::Vault::Rules::VaultRulesException;

namespace {

// Rules files in the tests are written with ' for " to stay readable.
QString json(const char *text)
{
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

// The pieces are joined as text with no checks of their own, so a malformed argument surfaces as a
// parse exception in the calling test; both go through json, so rows write ' for ".
VaultRules rulesOf(const char *secrets, const char *ignore = "[]")
{
    return VaultRules::parse(json("{'vault':{'secrets':") + json(secrets) + json(",'ignore':") + json(ignore) + u"}}"_qs,
                             u"corvane.json"_qs);
}

} // namespace

class VaultRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validate_data()
    {
        QTest::addColumn<QString>("secrets");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // "" for a value that passes

        // A name no key matches is ungoverned, and any value passes.
        QTest::newRow("ungoverned") << u"{'db':{'allowed':['a']}}"_qs << u"api"_qs << u"x"_qs << u""_qs;
        QTest::newRow("allowed, names ignore case") << u"{'Mode':{'allowed':['On','Off']}}"_qs << u"MODE"_qs << u"Off"_qs
                                                    << u""_qs;
        QTest::newRow("allowed values are case-sensitive")
            << u"{'Mode':{'allowed':['On','Off']}}"_qs << u"mode"_qs << u"on"_qs << u"mode must be one of: On, Off."_qs;
        // An empty allowed list is still a constraint, one that no value meets; the message lists
        // nothing after the colon.
        QTest::newRow("empty allowed list allows nothing") << u"{'k':{'allowed':[]}}"_qs << u"k"_qs << u""_qs
                                                           << u"k must be one of: ."_qs;
        // A null entry shows as an empty item in the message, yet it matches no value, not even an
        // empty one, unlike the '' entry in the next row.
        QTest::newRow("a null entry allows nothing, not even empty")
            << u"{'k':{'allowed':['a',null]}}"_qs << u"k"_qs << u""_qs << u"k must be one of: a, ."_qs;
        QTest::newRow("an empty entry allows empty") << u"{'k':{'allowed':['a','']}}"_qs << u"k"_qs << u""_qs << u""_qs;
        // Patterns search anywhere in the value rather than matching it whole; only anchors force
        // a full match.
        QTest::newRow("pattern matches anywhere") << u"{'k':{'pattern':'abc'}}"_qs << u"k"_qs << u"xabcx"_qs << u""_qs;
        QTest::newRow("anchored pattern refuses") << u"{'k':{'pattern':'^abc$'}}"_qs << u"k"_qs << u"xabcx"_qs
                                                  << u"k does not match the pattern ^abc$."_qs;
        QTest::newRow("anchored pattern passes") << u"{'k':{'pattern':'^abc$'}}"_qs << u"k"_qs << u"abc"_qs << u""_qs;
        QTest::newRow("pattern is case-sensitive") << u"{'k':{'pattern':'^abc$'}}"_qs << u"k"_qs << u"ABC"_qs
                                                   << u"k does not match the pattern ^abc$."_qs;
        QTest::newRow("pattern quoted as written") << u"{'k':{'pattern':'^\\\\d{4}$'}}"_qs << u"k"_qs << u"12a4"_qs
                                                   << u"k does not match the pattern ^\\d{4}$."_qs;
        QTest::newRow("empty pattern is no pattern") << u"{'k':{'pattern':''}}"_qs << u"k"_qs << u"x"_qs << u""_qs;
        // When the allowed list refuses, the pattern is not tried, so only one message comes back.
        QTest::newRow("allowed first, the pattern not tried")
            << u"{'k':{'allowed':['a'],'pattern':'^b$'}}"_qs << u"k"_qs << u"c"_qs << u"k must be one of: a."_qs;
        QTest::newRow("allowed passes, then the pattern")
            << u"{'k':{'allowed':['a'],'pattern':'^b$'}}"_qs << u"k"_qs << u"a"_qs << u"k does not match the pattern ^b$."_qs;
        // Specificity is the count of characters other than *: 'db-*' has 3 against 'Db*' with 2,
        // so the db-* rule decides for DB-main, and b is refused.
        QTest::newRow("more literal characters win") << u"{'Db*':{'allowed':['b']},'db-*':{'allowed':['a']}}"_qs
                                                     << u"DB-main"_qs << u"b"_qs << u"DB-main must be one of: a."_qs;
        // 'a*' and '*a' both have 1 literal character; the earlier key in the file wins, so 2 is
        // checked against ['1'].
        QTest::newRow("equal counts: file order") << u"{'a*':{'allowed':['1']},'*a':{'allowed':['2']}}"_qs << u"aa"_qs
                                                  << u"2"_qs << u"aa must be one of: 1."_qs;
        // An exact key beats every wildcard even when its rule is empty, so zzz passes.
        QTest::newRow("an empty exact rule shadows wildcards")
            << u"{'db-*':{'allowed':['a']},'db-main':{}}"_qs << u"DB-MAIN"_qs << u"zzz"_qs << u""_qs;
        QTest::newRow("keys differing in case: the later wins")
            << u"{'Mode':{'allowed':['x']},'MODE':{'allowed':['y']}}"_qs << u"mode"_qs << u"x"_qs << u"mode must be one of: y."_qs;
        QTest::newRow("the same key twice: the later wins")
            << u"{'k':{'allowed':['x']},'k':{'allowed':['y']}}"_qs << u"k"_qs << u"x"_qs << u"k must be one of: y."_qs;
        QTest::newRow("wildcard required rule still constrains")
            << u"{'api-*':{'required':true,'pattern':'^https://'}}"_qs << u"api-url"_qs << u"http://x"_qs
            << u"api-url does not match the pattern ^https://."_qs;
        // Nested quantifiers over 5000 a's followed by ! make the match backtrack a very long
        // time; validate stops and reports that the check took too long instead of blocking.
        QTest::newRow("runaway pattern answers, never hangs")
            << u"{'k':{'pattern':'^(a+)+$'}}"_qs << u"k"_qs << (QString(5000, u'a') + u'!')
            << u"k: the pattern ^(a+)+$ took too long to check."_qs;
        // A linear pattern over 25000 characters must finish and pass, so the time limit does not
        // act as a plain length cap.
        QTest::newRow("a long value under a sound pattern is checked")
            << u"{'k':{'pattern':'^[A-Za-z0-9+/]+=*$'}}"_qs << u"k"_qs << QString(25000, u'Q') << u""_qs;
    }

    void validate()
    {
        QFETCH(QString, secrets);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const VaultRules rules = rulesOf(secrets.toUtf8().constData());
        // value_or maps "no problem" to an empty string, matching the expected column's "" for a
        // value that passes.
        QCOMPARE(rules.validate(name, value).value_or(QString()), expected);
    }

    void validateLooksAtNeitherRequiredNorIgnore()
    {
        // k is both required and ignored, yet validate still refuses b: ignore and required are
        // left to the callers.
        const VaultRules rules = rulesOf("{'k':{'required':true,'allowed':['a']}}", "['k']");
        QVERIFY(rules.isIgnored(u"k"_qs));
        QCOMPARE(rules.validate(u"k"_qs, u"b"_qs), u"k must be one of: a."_qs);
    }

    // governed compares findRule's presence, valueRule compares hasValueRule, and ignored compares
    // isIgnored, all for the same name.
    void lookup_data()
    {
        QTest::addColumn<QString>("secrets");
        QTest::addColumn<QString>("ignore");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("governed");
        QTest::addColumn<bool>("valueRule");
        QTest::addColumn<bool>("ignored");

        // An entry without * matches the whole name only, ignoring case: Temp matches temp but not
        // temp1.
        QTest::newRow("ignore Temp: temp") << u"{}"_qs << u"['Temp']"_qs << u"temp"_qs << false << false << true;
        QTest::newRow("ignore Temp: temp1") << u"{}"_qs << u"['Temp']"_qs << u"temp1"_qs << false << false << false;
        // The star also matches nothing, so temp* matches TEMP.
        QTest::newRow("ignore temp*: temp") << u"{}"_qs << u"['temp*']"_qs << u"TEMP"_qs << false << false << true;
        QTest::newRow("ignore temp*: temp1") << u"{}"_qs << u"['temp*']"_qs << u"temp1"_qs << false << false << true;
        QTest::newRow("ignore blank entry") << u"{}"_qs << u"['  ']"_qs << u"  "_qs << false << false << false;
        QTest::newRow("ignore *-old: a-b-old") << u"{}"_qs << u"['*-old']"_qs << u"a-b-OLD"_qs << false << false << true;
        // Stars match in order: a*b*c needs a, then b, then c, so acb fails.
        QTest::newRow("ignore a*b*c: aXbYc") << u"{}"_qs << u"['a*b*c']"_qs << u"aXbYc"_qs << false << false << true;
        QTest::newRow("ignore a*b*c: acb") << u"{}"_qs << u"['a*b*c']"_qs << u"acb"_qs << false << false << false;
        // 'a*a' needs two a's, and the one-letter name cannot supply both from one character.
        QTest::newRow("ignore a*a: a (no overlap)") << u"{}"_qs << u"['a*a']"_qs << u"a"_qs << false << false << false;
        // Regex characters in ignore entries are literal: '.' does not match x, and '+' must
        // appear in the name.
        QTest::newRow("ignore regex characters are literal") << u"{}"_qs << u"['a.b(c)+']"_qs << u"axb(c)"_qs << false
                                                             << false << false;
        QTest::newRow("ignore regex characters match themselves") << u"{}"_qs << u"['a.b(c)+']"_qs << u"A.B(C)+"_qs
                                                                  << false << false << true;
        // Case is ignored beyond ASCII as well: ü matches Ü.
        QTest::newRow("ignore non-ASCII ignoring case") << u"{}"_qs << u"['schlüssel-*']"_qs << u"SCHLÜSSEL-1"_qs << false
                                                        << false << true;
        // An empty object governs the name but sets no value rule.
        QTest::newRow("empty object rule") << u"{'k':{}}"_qs << u"[]"_qs << u"K"_qs << true << false << false;
        // An empty allowed list counts as a value rule even though it names nothing.
        QTest::newRow("empty allowed list is a value rule") << u"{'k':{'allowed':[]}}"_qs << u"[]"_qs << u"k"_qs << true
                                                            << true << false;
        QTest::newRow("empty pattern is no value rule") << u"{'k':{'pattern':''}}"_qs << u"[]"_qs << u"k"_qs << true
                                                        << false << false;
        QTest::newRow("pattern is a value rule") << u"{'k':{'pattern':'.'}}"_qs << u"[]"_qs << u"k"_qs << true << true
                                                 << false;
        // The exact 'key' rule has no constraint and shadows k*'s pattern, so KEY gets no value
        // rule.
        QTest::newRow("exact rule without constraint shadows wildcard value rule")
            << u"{'k*':{'pattern':'.'},'key':{}}"_qs << u"[]"_qs << u"KEY"_qs << true << false << false;
        // A lone * governs every name; 'differs' alone is not a value rule.
        QTest::newRow("star alone governs every name") << u"{'*':{'differs':true}}"_qs << u"[]"_qs << u"anything"_qs
                                                       << true << false << false;
    }

    void lookup()
    {
        QFETCH(QString, secrets);
        QFETCH(QString, ignore);
        QFETCH(QString, name);
        QFETCH(bool, governed);
        QFETCH(bool, valueRule);
        QFETCH(bool, ignored);
        const VaultRules rules = rulesOf(secrets.toUtf8().constData(), ignore.toUtf8().constData());
        QCOMPARE(rules.findRule(name).has_value(), governed);
        QCOMPARE(rules.hasValueRule(name), valueRule);
        QCOMPARE(rules.isIgnored(name), ignored);
    }

    void findRuleGivesTheRuleAsWritten()
    {
        const VaultRules rules = rulesOf("{'db-*':{'allowed':['a','b'],'pattern':'^x','differs':true}}");
        // The rule of the wildcard key comes back unchanged: allowed list, pattern, then required
        // (absent here, so false), then differs.
        const SecretRule expected{QStringList{u"a"_qs, u"b"_qs}, u"^x"_qs, false, true};
        QCOMPARE(rules.findRule(u"DB-1"_qs), expected);
    }

    void requiredNamesAreExactInFirstOrderLastSpelling()
    {
        // Only exact keys count, so x-* is left out. Keys equal ignoring case merge: Db and DB
        // keep Db's first place but take DB's spelling. api becomes required through the later
        // Api, and old drops out because the later OLD says false.
        const VaultRules rules = rulesOf("{'Db':{'required':true},'api':{'required':false},'x-*':{'required':true},"
                                         "'DB':{'required':true},'Api':{'required':true},'old':{'required':true},"
                                         "'OLD':{'required':false}}");
        QCOMPARE(rules.requiredNames(), (QStringList{u"DB"_qs, u"Api"_qs}));
    }

    void copiesShareOneRuleSet()
    {
        // A default-constructed VaultRules has no rules; assigning and then copying keep the
        // parsed rules in effect.
        VaultRules copy;
        QVERIFY(!copy.findRule(u"k"_qs));
        copy = rulesOf("{'k':{'allowed':['a']}}");
        const VaultRules other = copy;
        QCOMPARE(other.validate(u"k"_qs, u"b"_qs), u"k must be one of: a."_qs);
    }

    void loadOptionalWithoutPathIsEmpty()
    {
        // With no path, nothing is read and an empty rule set comes back.
        const VaultRules rules = CorvaneTest::wait(VaultRules::loadOptionalAsync(std::nullopt));
        QVERIFY(rules.requiredNames().isEmpty());
        QVERIFY(!rules.findRule(u"anything"_qs));
    }

    void loadOptionalOfMissingFile_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("no such file") << u"missing.json"_qs;
        // An empty relative path names the temporary folder itself; a folder gets the same
        // not-found message as an absent file.
        QTest::newRow("a folder") << u""_qs;
    }

    void loadOptionalOfMissingFile()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        const QString path = dir.filePath(relative);
        try {
            CorvaneTest::wait(VaultRules::loadOptionalAsync(path));
            QFAIL("A missing file was loaded");
        } catch (const Error &error) {
            QCOMPARE(error.message(), u"Rules file not found: "_qs + path);
        }
    }

    void loadReadsEncodings_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::newRow("UTF-8") << int(QStringConverter::Utf8) << false;
        QTest::newRow("UTF-8 with BOM") << int(QStringConverter::Utf8) << true;
        QTest::newRow("UTF-16LE with BOM") << int(QStringConverter::Utf16LE) << true;
        QTest::newRow("UTF-16BE with BOM") << int(QStringConverter::Utf16BE) << true;
    }

    void loadReadsEncodings()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"corvane.json"_qs);
        // The encoder writes a byte-order mark only when bom is set, so the load must detect
        // UTF-16 from the mark and default to UTF-8 otherwise.
        QStringEncoder encoder(QStringConverter::Encoding(encoding),
                               bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encoder.encode(json("{'vault':{'secrets':{'Größe':{'allowed':['ä'],'required':true}}}}")));
        file.close();

        const VaultRules rules = CorvaneTest::wait(VaultRules::loadOptionalAsync(path));
        // The required name keeps the spelling from the file, which survives every encoding.
        QCOMPARE(rules.requiredNames(), QStringList{u"Größe"_qs});
        QCOMPARE(rules.validate(u"GRÖSSE"_qs, u"ä"_qs), std::nullopt); // ß has no one-letter upper case
        // The message echoes the name as it was asked for, not as the file spells it.
        QCOMPARE(rules.validate(u"größe"_qs, u"a"_qs), u"größe must be one of: ä."_qs);
    }

    void loadNamesTheFileInErrors()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"corvane.json"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\n  \"vault\": {\n    \"secrets\": { \"db\": null }\n  }\n}\n");
        file.close();
        try {
            CorvaneTest::wait(VaultRules::loadAsync(path));
            QFAIL("A null rule was accepted");
        } catch (const VaultRulesException &error) {
            QCOMPARE(error.message(), path + u": the rule for db is empty. Give it an object, such as "
                                             "{ \"required\": true }, or leave it out."_qs);
        }
    }
};

CORVANE_TEST_MAIN(VaultRulesTest)
#include "VaultRulesTest.moc"
