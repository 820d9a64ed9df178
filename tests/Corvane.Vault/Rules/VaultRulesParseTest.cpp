/*
 * Checks that VaultRules::parse refuses unusable rules texts with exact messages and accepts the
 * loose forms people write. A refusal is a VaultRulesException whose message starts with the
 * source path. After that it gives either a line number and the JSON path of the offending spot,
 * an empty-rule notice, or an invalid-pattern notice. inner() holds the underlying error where
 * there is one. Accepted texts are judged only by behaviour, through requiredNames, validate,
 * isIgnored, findRule and hasValueRule, so any spelling that yields the same rules passes.
 */
#include <Corvane.Vault/Rules/JsonReadException.h>
#include <Corvane.Vault/Rules/VaultRules.h>
#include <Corvane.Vault/Rules/VaultRulesException.h>
#include <support/TestMain.h>

using Corvane::Vault::Rules::JsonReadException;
using Corvane::Vault::Rules::VaultRules;
using Corvane::Vault::Rules::VaultRulesException;

namespace {

// Rules files in the tests are written with ' for " to stay readable.
QString json(const char *text)
{
    // Every single quote becomes a double quote, so a row that must keep a literal single quote,
    // such as the one showing single quotes are not JSON, passes a raw string instead.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

// Passed as the source to every parse call here; refusal messages begin with it, so the expected
// texts are built from it.
const QString Source = u"/home/me/corvane.json"_qs;

} // namespace

class VaultRulesParseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesUnusableFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasInner");

        // %1 is the 1-based line where reading stopped and %2 the JSON path of the value being
        // read there, or "the start of the file" when no value had begun.
        const QString notJson = Source + u" line %1: not valid rules JSON at %2."_qs;
        QTest::newRow("syntax error on the third line")
            << json("{\n  'vault': {\n    'secrets': { 'a': tru }\n  }\n}") << notJson.arg(3).arg(u"$.vault.secrets.a"_qs)
            << true;
        // Empty text and text holding only a comment both have no value at all; the comment's
        // trailing newline moves the reported line from 1 to 2.
        QTest::newRow("empty text") << u""_qs << notJson.arg(1).arg(u"the start of the file"_qs) << true;
        QTest::newRow("only a comment") << u"// nothing here\n"_qs << notJson.arg(2).arg(u"the start of the file"_qs)
                                        << true;
        QTest::newRow("boolean written as a string")
            << json("{'vault':{'secrets':{'db':{'required':'yes'}}}}")
            << notJson.arg(1).arg(u"$.vault.secrets.db.required"_qs) << true;
        QTest::newRow("boolean written as a number")
            << json("{'vault':{'secrets':{'db':{\n'differs':1}}}}") << notJson.arg(2).arg(u"$.vault.secrets.db.differs"_qs)
            << true;
        QTest::newRow("boolean written as null")
            << json("{'vault':{'secrets':{'db':{'required':null}}}}")
            << notJson.arg(1).arg(u"$.vault.secrets.db.required"_qs) << true;
        QTest::newRow("number among the allowed values")
            << json("{\n'vault': {\n'secrets': {\n'db': { 'allowed': ['a', 2] }}}}")
            << notJson.arg(4).arg(u"$.vault.secrets.db.allowed[1]"_qs) << true;
        // The path keeps the key's spelling as written, 'Pattern', while the type check still
        // applies to it.
        QTest::newRow("pattern written as a number")
            << json("{'vault':{'secrets':{'db':{'Pattern':5}}}}") << notJson.arg(1).arg(u"$.vault.secrets.db.Pattern"_qs)
            << true;
        // A key containing a dot is written in bracket form with single quotes, so the path stays
        // unambiguous; the string 'no' is the type error here.
        QTest::newRow("a name that needs brackets in the path")
            << json("{'vault':{'secrets':{'db.main':{'required':'no'}}}}")
            << notJson.arg(1).arg(u"$.vault.secrets['db.main'].required"_qs) << true;
        QTest::newRow("secrets as an array") << json("{'vault':{'secrets':[]}}")
                                             << notJson.arg(1).arg(u"$.vault.secrets"_qs) << true;
        QTest::newRow("ignore as a string") << json("{'vault':{'ignore':'temp'}}")
                                            << notJson.arg(1).arg(u"$.vault.ignore"_qs) << true;
        // An array root is refused at $ itself, while a null root is accepted (see emptyRuleSets).
        QTest::newRow("root is an array") << u"[1]"_qs << notJson.arg(1).arg(u"$"_qs) << true;
        QTest::newRow("text after the value") << u"{}\n{}"_qs << notJson.arg(2).arg(u"$"_qs) << true;
        // An unclosed block comment runs to the end of the text, so the line reported is the last
        // one: 3, after two newlines.
        QTest::newRow("comment not closed") << u"{ /* open\n\n"_qs << notJson.arg(3).arg(u"$"_qs) << true;
        // Without the comma, reading stops right after the vault object, so the path is the last
        // value read.
        QTest::newRow("missing comma") << json("{'vault': {} 'x': 1}") << notJson.arg(1).arg(u"$.vault"_qs) << true;
        // Trailing commas are accepted (see the accepting rows), but the empty slot between two
        // commas is element 1 and is refused.
        QTest::newRow("two commas") << json("{'vault':{'ignore':['a',,]}}")
                                    << notJson.arg(1).arg(u"$.vault.ignore[1]"_qs) << true;
        QTest::newRow("single quotes are not JSON") << u"{'vault': null}"_qs << notJson.arg(1).arg(u"$"_qs) << true;
        // The helper leaves \n as a real line break inside the string, which is refused at
        // ignore[0].
        QTest::newRow("line break inside a string") << json("{'vault':{'ignore':['a\nb']}}")
                                                    << notJson.arg(1).arg(u"$.vault.ignore[0]"_qs) << true;
        // 100 nested arrays exceed the nesting limit; the path stops after 64 levels of [0] below
        // the root, and it points deep inside rather than at $, so depth is refused before the
        // root's type is checked.
        QTest::newRow("nesting too deep") << (QString(100, u'[') + QString(100, u']'))
                                          << notJson.arg(1).arg(u"$"_qs + QString(u"[0]"_qs).repeated(64)) << true;

        // Empty-rule messages carry no line number, and the rows using this template expect no
        // inner exception.
        const QString emptyRule =
            Source + u": the rule for %1 is empty. Give it an object, such as { \"required\": true }, or leave it out."_qs;
        QTest::newRow("null rule") << json("{'vault':{'secrets':{'db':null}}}") << emptyRule.arg(u"db"_qs) << false;
        // Both a null rule and an invalid pattern are present; the one earlier in the file
        // decides.
        QTest::newRow("first offending entry decides: null rule first")
            << json("{'vault':{'secrets':{'a':null,'b':{'pattern':'('}}}}") << emptyRule.arg(u"a"_qs) << false;
        // Type errors are found while the JSON is read, before any rule is checked, so b's number
        // for 'required' wins over a's earlier null rule.
        QTest::newRow("a type error anywhere comes before a null rule")
            << json("{'vault':{'secrets':{'a':null,'b':{'required':0}}}}")
            << notJson.arg(1).arg(u"$.vault.secrets.b.required"_qs) << true;
    }

    // QFAIL runs only if parse returns; an exception of any other type escapes the catch and fails
    // the test as well.
    void refusesUnusableFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, hasInner);
        try {
            VaultRules::parse(text, Source);
            QFAIL("The rules were accepted");
        } catch (const VaultRulesException &error) {
            QCOMPARE(error.message(), message);
            // inner() is tested as a bool and is rethrown as a std::exception_ptr below; it is
            // empty for the empty-rule refusal.
            QCOMPARE(bool(error.inner()), hasInner);
        }
    }

    // The inner JsonReadException carries the same JSON path the outer message quotes. Its own
    // message is required only to be non-empty, not pinned to exact words.
    void theJsonErrorIsKeptInside()
    {
        try {
            VaultRules::parse(json("{'vault':\n{'secrets':{'db':{'required':'yes'}}}}"), Source);
            QFAIL("The rules were accepted");
        } catch (const VaultRulesException &error) {
            try {
                // If inner held anything but a JsonReadException, the rethrown exception would
                // escape both catches and fail the test.
                std::rethrow_exception(error.inner());
            } catch (const JsonReadException &inner) {
                QCOMPARE(inner.line(), 1);
                QCOMPARE(inner.path(), u"$.vault.secrets.db.required"_qs);
                QVERIFY(!inner.message().isEmpty());
            }
        }
    }

    void invalidPatternQuotesTheEngine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");

        QTest::newRow("open group") << json("{'vault':{'secrets':{'db':{'pattern':'ab(c'}}}}") << u"db"_qs;
        // The mirror of the null-rule-first row: here the bad pattern comes first, so the pattern
        // message wins over the later null rule.
        QTest::newRow("first offending entry decides: pattern first")
            << json("{'vault':{'secrets':{'a':{'pattern':'[z-a]'},'b':null}}}") << u"a"_qs;
        // Patterns are compiled for wildcard keys too, and the message quotes the key as written,
        // star included.
        QTest::newRow("on a wildcard rule") << json("{'vault':{'secrets':{'db-*':{'pattern':'x{2,1}'}}}}") << u"db-*"_qs;
    }

    // Only the opening of the message is fixed. The rest is the regular expression engine's own
    // wording, which may vary, so it is only required to be non-empty.
    void invalidPatternQuotesTheEngine()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        try {
            VaultRules::parse(text, Source);
            QFAIL("The rules were accepted");
        } catch (const VaultRulesException &error) {
            const QString opening = Source + u": the pattern for "_qs + key + u" is not a valid regular expression. "_qs;
            QVERIFY2(error.message().startsWith(opening), qPrintable(error.message()));
            QVERIFY(error.message().size() > opening.size()); // the engine's own words follow
            QVERIFY(error.inner());
        }
    }

    // Each row spells the same rule set in a different way: Mode required with allowed On and Off,
    // plus an ignore entry temp*. acceptsWhatPeopleWrite probes every row identically.
    void acceptsWhatPeopleWrite_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("comments and trailing commas")
            << json("// the team's rules\n{ /* one section */ 'vault': { 'secrets': { 'Mode': { 'allowed': ['On', 'Off',], "
                    "'required': true, }, }, 'ignore': ['temp*',], }, }");
        QTest::newRow("keys in any case") << json("{'Vault':{'SECRETS':{'Mode':{'Allowed':['On','Off'],'REQUIRED':true}},"
                                                  "'Ignore':['temp*']}}");
        // A leading U+FEFF byte-order mark is skipped before parsing.
        QTest::newRow("byte-order mark") << (QChar(0xFEFF) + json("{'vault':{'secrets':{'Mode':{'allowed':['On','Off'],"
                                                                   "'required':true}},'ignore':['temp*']}}"));
        // Unknown keys are skipped at any level, whatever their value's type, including nested
        // arrays, objects, null and numbers with exponents.
        QTest::newRow("unknown keys skipped")
            << json("{'$schema':'x','vault':{'notes':[1,{'a':null}],'secrets':{'Mode':{'allowed':['On','Off'],"
                    "'required':true,'owner':{'team':'ops'}}},'ignore':['temp*']},'other':-1.5e3}");
        QTest::newRow("escapes in strings") << json("{'vault':{'secrets':{'M\\u006fde':{'allowed':['\\u004fn','Off'],"
                                                    "'required':true}},'ignore':['temp\\u002a']}}");
        // Two sections whose keys differ only in case: the later one replaces the earlier one
        // whole, so x from the first is not required.
        QTest::newRow("the later of two sections wins") << json("{'vault':{'secrets':{'x':{'required':true}}},"
                                                                "'VAULT':{'secrets':{'Mode':{'allowed':['On','Off'],"
                                                                "'required':true}},'ignore':['temp*']}}");
    }

    void acceptsWhatPeopleWrite()
    {
        QFETCH(QString, text);
        const VaultRules rules = VaultRules::parse(text, Source);
        QCOMPARE(rules.requiredNames(), QStringList{u"Mode"_qs});
        QCOMPARE(rules.validate(u"mode"_qs, u"On"_qs), std::nullopt);
        // Names are looked up ignoring case ('mode' finds Mode), but allowed values compare
        // exactly, so 'on' fails; the message uses the name as passed in.
        QCOMPARE(rules.validate(u"mode"_qs, u"on"_qs), u"mode must be one of: On, Off."_qs);
        QVERIFY(rules.isIgnored(u"temp1"_qs));
        QVERIFY(!rules.isIgnored(u"Mode"_qs));
    }

    void emptyRuleSets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << u"null"_qs;
        QTest::newRow("empty object") << u"{}"_qs;
        QTest::newRow("null section") << json("{'vault':null}");
        QTest::newRow("null rules and ignore list") << json("{'vault':{'secrets':null,'ignore':null}}");
        // Blank and null ignore entries are dropped rather than matching blank names.
        QTest::newRow("ignore entries that are blank or null") << json("{'vault':{'ignore':['', '   ', null]}}");
    }

    void emptyRuleSets()
    {
        QFETCH(QString, text);
        const VaultRules rules = VaultRules::parse(text, Source);
        // The empty and blank names check that no rule or ignore entry matches them either.
        for (const QString &name : {u"db"_qs, u""_qs, u"   "_qs}) {
            QCOMPARE(rules.findRule(name), std::nullopt);
            QVERIFY(!rules.isIgnored(name));
            QVERIFY(!rules.hasValueRule(name));
            QCOMPARE(rules.validate(name, u"x"_qs), std::nullopt);
        }
        QVERIFY(rules.requiredNames().isEmpty());
    }
};

CORVANE_TEST_MAIN(VaultRulesParseTest)
#include "VaultRulesParseTest.moc"
