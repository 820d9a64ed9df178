#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <support/TestMain.h>

#include <atomic>
#include <thread>
#include <vector>

using Corvane::Core::Diagnostics::SecretScrubber;
using namespace Qt::StringLiterals;

namespace {

struct Case
{
    const char *name;
    QString text;
    QString expected;
};

QString withUnit(char16_t unit, const QString &rest)
{
    return QChar(unit) + rest;
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        // Nothing to do.
        {"null text", QString(), QString()},
        {"empty text", u""_s, QString()},
        {"nothing to hide", u"GET https://kv-one.vault.azure.net/secrets?api-version=7.4 200 (12 ms)"_s,
         u"GET https://kv-one.vault.azure.net/secrets?api-version=7.4 200 (12 ms)"_s},

        // Authorization headers, masked whole before the bearer pattern sees them.
        {"header with bearer, then a comma", u"Authorization: Bearer abc.def-1, next"_s,
         u"Authorization: ***, next"_s},
        {"header with bearer, then a semicolon", u"Authorization: Bearer abc;rest"_s, u"Authorization: ***;rest"_s},
        {"header with bearer, then white space", u"authorization:Bearer abc rest"_s, u"authorization:*** rest"_s},
        {"header with equals, spaces and basic", u"AUTHORIZATION = Basic dXNlcjpwYXNz x"_s,
         u"AUTHORIZATION = *** x"_s},

        // Bearer tokens.
        {"bearer in lower case with two spaces", u"x bearer  tok-en_1.2~+/== y"_s, u"x Bearer *** y"_s},
        {"bearer glued to a word", u"xBearer abc"_s, u"xBearer abc"_s},
        {"padding ends the token", u"Bearer abc== and more"_s, u"Bearer *** and more"_s},
        {"padding before punctuation", u"Bearer abc=,x"_s, u"Bearer ***,x"_s},
        // A key and value after "Bearer" is no token: the value is masked, not the key.
        {"password after bearer", u"token type: Bearer password=hunter2"_s, u"token type: Bearer password=***"_s},
        {"client secret after bearer", u"Bearer client_secret=abc123"_s, u"Bearer client_secret=***"_s},
        {"key with spaced equals after bearer", u"Bearer pwd = s3cr3t;"_s, u"Bearer pwd = ***;"_s},

        // Web tokens.
        {"web token with an empty third part", u"id eyJhbGciOiJ.eyJzdWIiOi."_s, u"id ***"_s},
        {"web token with three parts", u"t=eyJhbGciOiJ.eyJzdWIiOi.c2lnbmF0dXJl!"_s, u"t=***!"_s},
        {"upper-case EYJ is no web token", u"id EYJhbGciOiJ.eyJzdWIiOi."_s, u"id EYJhbGciOiJ.eyJzdWIiOi."_s},

        // Passwords in URLs.
        {"url with user and password", u"https://user:p%40ss@host.example/path"_s,
         u"https://user:***@host.example/path"_s},
        {"url with a user only", u"https://user@host.example/path"_s, u"https://user@host.example/path"_s},
        {"url with a port", u"https://host.example:8443/path"_s, u"https://host.example:8443/path"_s},

        // Secret-named JSON members.
        {"json name with capital P and spaced colon", u"{\"Password\" : \"hunter2\", \"user\": \"x\"}"_s,
         u"{\"Password\":\"***\", \"user\": \"x\"}"_s},
        {"json value member with escaped quotes", uR"({"value": "any \"quoted\" \\ text"})"_s,
         uR"({"value":"***"})"_s},
        {"json name that only ends in password", u"{\"userPassword\": \"x\"}"_s, u"{\"userPassword\": \"x\"}"_s},
        {"json number value", u"{\"password\": 12345}"_s, u"{\"password\": 12345}"_s},
        {"json escape does not take a line feed", u"{\"token\": \"a\\\nb\"}"_s, u"{\"token\":\"***\"\nb\"}"_s},
        {"web token inside a json secret", u"{\"access_token\" : \"eyJhbGciOiJ.eyJzdWIiOi.c2ln\",\"n\":1}"_s,
         u"{\"access_token\":\"***\",\"n\":1}"_s},

        // A string that is never closed (as a text cut short leaves it) ends at the
        // line break, so it cannot run on into the next member and hide that
        // member's name while letting its value through.
        {"unclosed json string before LF",
         u"Outer: {\"clientSecret\":\"abc\n  Inner: {\"clientSecret\":\"REAL-SECRET\"}"_s,
         u"Outer: {\"clientSecret\":\"***\"\n  Inner: {\"clientSecret\":\"***\"}"_s},
        {"unclosed json string before CR",
         u"Outer: {\"clientSecret\":\"abc\r  Inner: {\"clientSecret\":\"REAL-SECRET\"}"_s,
         u"Outer: {\"clientSecret\":\"***\"\r  Inner: {\"clientSecret\":\"***\"}"_s},
        {"unclosed json string before CRLF",
         u"Outer: {\"clientSecret\":\"abc\r\n  Inner: {\"clientSecret\":\"REAL-SECRET\"}"_s,
         u"Outer: {\"clientSecret\":\"***\"\r\n  Inner: {\"clientSecret\":\"***\"}"_s},
        {"three nested unclosed json strings",
         u"{\"token\":\"a\n{\"password\": \"b\r\n{\"apiKey\":\"c\r{\"value\":\"REAL-SECRET\"}}}}"_s,
         u"{\"token\":\"***\"\n{\"password\":\"***\"\r\n{\"apiKey\":\"***\"\r{\"value\":\"***\"}}}}"_s},
        {"unclosed json string at the end", u"detail: {\"n\":1,\"password\":\"REAL-SEC"_s,
         u"detail: {\"n\":1,\"password\":\"***\""_s},
        {"unclosed json string at the end after a line", u"{\"token\":\"a\n{\"token\":\"REAL-SECRET"_s,
         u"{\"token\":\"***\"\n{\"token\":\"***\""_s},
        {"unclosed json string cut after a backslash", u"{\"secret\":\"REAL\\"_s, u"{\"secret\":\"***\""_s},
        {"unclosed json string empty at the end", u"{\"pwd\":\""_s, u"{\"pwd\":\"***\""_s},
        {"json escape does not take a carriage return",
         u"{\"token\": \"a\\\r {\"token\":\"REAL-SECRET\"}"_s, u"{\"token\":\"***\"\r {\"token\":\"***\"}"_s},

        // key=value secrets.
        {"storage connection string",
         u"DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=abc+/def==;EndpointSuffix=core.windows.net"_s,
         u"DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=***;EndpointSuffix=core.windows.net"_s},
        {"signature in a query string", u"https://a.blob.core.windows.net/c?sv=2022-11-02&sig=abc%2Bdef&se=2024"_s,
         u"https://a.blob.core.windows.net/c?sv=2022-11-02&sig=***&se=2024"_s},
        {"single-quoted value with spaces", u"password='two words here' next"_s, u"password=*** next"_s},
        {"double-quoted value", u"Client Secret = \"a;b c\", next"_s, u"Client Secret = ***, next"_s},
        {"name with a space between its words", u"shared access signature=xyz"_s,
         u"shared access signature=***"_s},
        {"exit code", u"Process exited with code=137."_s, u"Process exited with code=***"_s},
        {"name glued to a letter", u"mypassword=abc"_s, u"mypassword=abc"_s},
        {"name glued to a digit", u"2token=abc"_s, u"2token=abc"_s},
        {"name glued to an underscore", u"_secret=abc"_s, u"_secret=abc"_s},

        // Forms a secret also takes in headers, connection strings and JSON-like texts.
        {"header with another scheme", u"Authorization: Token REAL-SECRET"_s, u"Authorization: ***"_s},
        {"header with a hyphenated scheme, then a comma", u"Authorization: HMAC-SHA256 REAL-SECRET, next"_s,
         u"Authorization: ***, next"_s},
        {"header value in single quotes", u"Authorization: 'Bearer REAL SECRET' next"_s,
         u"Authorization: '***' next"_s},
        {"header as a json member", u"{\"Authorization\": \"Basic REAL-SECRET\", \"n\": 1}"_s,
         u"{\"Authorization\": \"***\", \"n\": 1}"_s},
        {"header as a json member with an escaped quote", uR"({"authorization":"Basic a\"REAL-SECRET"})"_s,
         uR"({"authorization":"***"})"_s},
        {"header value in quotes never closed", u"Authorization: \"Bearer REAL SECRET\nNext: 1"_s,
         u"Authorization: \"***\"\nNext: 1"_s},
        {"colon after a key name", u"password: REAL-SECRET next"_s, u"password: *** next"_s},
        {"colon after a key name, then a semicolon", u"pwd:REAL-SECRET;x"_s, u"pwd:***;x"_s},
        {"api key header", u"x-api-key: REAL-SECRET"_s, u"x-api-key: ***"_s},
        {"azure api key header", u"api-key: REAL-SECRET\r\nHost: x"_s, u"api-key: ***\r\nHost: x"_s},
        {"api key header as a json member", u"{\"x-api-key\":\"REAL-SECRET\"}"_s, u"{\"x-api-key\":\"***\"}"_s},
        {"access key in a connection string", u"Endpoint=https://c.example/;Id=a;AccessKey=REAL-SECRET;x=1"_s,
         u"Endpoint=https://c.example/;Id=a;AccessKey=***;x=1"_s},
        {"shared access key with a colon", u"SharedAccessKey : REAL-SECRET"_s, u"SharedAccessKey : ***"_s},
        {"account key with a colon", u"AccountKey: REAL-SECRET"_s, u"AccountKey: ***"_s},
        {"signature with a colon", u"sig: REAL-SECRET"_s, u"sig: ***"_s},
        {"words ending in a key name are no key", u"design=abc assign: b resign=c"_s,
         u"design=abc assign: b resign=c"_s},
        {"single-quoted member", u"{'password': 'REAL-SECRET', 'user': 'x'}"_s,
         u"{'password':'***', 'user': 'x'}"_s},
        {"double-quoted name with a single-quoted value", u"{\"password\": 'REAL-SECRET'}"_s,
         u"{\"password\":'***'}"_s},
        {"single-quoted member with an escaped quote", uR"({'secret': 'a\'REAL-SECRET'})"_s,
         uR"({'secret':'***'})"_s},
        {"password in an address with no user", u"https://:REAL-SECRET@host.example/"_s,
         u"https://:***@host.example/"_s},

        // A quoted value ends at its quote, a line break or the end of the text: a
        // quote never closed must not run on into the next line's name.
        {"double-quoted value never closed", u"password=\"REAL-SECRET"_s, u"password=***"_s},
        {"single-quoted value never closed", u"password='REAL-SECRET"_s, u"password=***"_s},
        {"double-quoted value never closed before LF", u"password=\"abc\ntoken=\"REAL-SECRET\""_s,
         u"password=***\ntoken=***"_s},
        {"single-quoted value never closed before CRLF", u"secret='abc\r\ntoken='REAL-SECRET'"_s,
         u"secret=***\r\ntoken=***"_s},
        {"unclosed json string ending in a backslash before LF",
         u"{\"password\":\"abc\\\n{\"token\":\"REAL-SECRET\"}"_s, u"{\"password\":\"***\"\n{\"token\":\"***\"}"_s},
        {"unclosed json string ending in a backslash before CRLF",
         u"{\"password\":\"REAL-SECRET\\\r\nnext"_s, u"{\"password\":\"***\"\r\nnext"_s},
        {"unclosed json string ending in a backslash before CR",
         u"{\"password\":\"REAL-SECRET\\\rnext"_s, u"{\"password\":\"***\"\rnext"_s},

        // Database error messages.
        {"two duplicate-key messages",
         u"Violation. The duplicate key value is (a). x\nThe duplicate key value is (b). y"_s,
         u"Violation. The duplicate key value is (...). y"_s},
        {"truncated value", u"Data would be truncated in table 'dbo.T', column 'C'. Truncated value: 'abc'."_s,
         u"Data would be truncated in table 'dbo.T', column 'C'. Truncated value: '...'."_s},
        {"failed conversion keeps the type",
         u"Conversion failed when converting the nvarchar value 'hunter2' to data type int."_s,
         u"Conversion failed when converting the nvarchar value '...' to data type int."_s},
        {"duplicate key runs across lines", u"The duplicate key value is (a).\nline\nother). tail"_s,
         u"The duplicate key value is (...). tail"_s},
        {"truncated value runs across lines", u"Truncated value: 'a\r\nb'.\nmore 'x'. end"_s,
         u"Truncated value: '...'. end"_s},
        {"conversion runs across lines", u"converting the int value 'a' to x\nand 'b' to y"_s,
         u"converting the int value '...' to y"_s},

        // White space is any Unicode white space, and only that.
        {"no-break space after bearer", u"Bearer\u00A0tok"_s, u"Bearer ***"_s},
        {"next line after bearer", u"Bearer\u0085tok"_s, u"Bearer ***"_s},
        {"em spaces in a header", u"Authorization:\u2003Bearer\u2003abc"_s, u"Authorization:\u2003***"_s},
        {"unicode spaces around equals", u"password\u00A0=\u2003x;y"_s, u"password\u00A0=\u2003***;y"_s},
        {"line separator ends a value", u"password=abc\u2028next"_s, u"password=***\u2028next"_s},
        {"mongolian vowel separator is no space", u"Bearer\u180Etok"_s, u"Bearer\u180Etok"_s},

        // CRLF line ends.
        {"header before CRLF", u"Authorization: Bearer abc\r\nNext: 1"_s, u"Authorization: ***\r\nNext: 1"_s},
        {"value before CRLF", u"password=abc\r\nx"_s, u"password=***\r\nx"_s},
        {"json member across CRLF", u"{\"token\":\r\n  \"abc\"}"_s, u"{\"token\":\"***\"}"_s},

        // Word starts: the joiners count as word characters, other format characters don't.
        {"zero-width joiner before a name", withUnit(0x200D, u"password=abc"_s),
         withUnit(0x200D, u"password=abc"_s)},
        {"zero-width non-joiner before bearer", withUnit(0x200C, u"Bearer abc"_s), withUnit(0x200C, u"Bearer abc"_s)},
        {"soft hyphen before a name", withUnit(0x00AD, u"password=abc"_s), withUnit(0x00AD, u"password=***"_s)},

        // Word characters: letters, non-spacing marks, decimal digits, connectors.
        {"non-spacing mark before a name", u"e\u0301token=abc"_s, u"e\u0301token=abc"_s},
        {"spacing mark before a name", u"\u0903token=abc"_s, u"\u0903token=***"_s},
        {"connector before a name", u"\u203Ftoken=abc"_s, u"\u203Ftoken=abc"_s},
        {"arabic-indic digit before a name", u"\u0663token=abc"_s, u"\u0663token=abc"_s},
        {"superscript two before a name", u"\u00B2token=abc"_s, u"\u00B2token=***"_s},
        {"type name with a combining mark", u"converting the nvarchar\u0301 value 'x' to"_s,
         u"converting the nvarchar\u0301 value '...' to"_s},

        // Text is matched unit by unit.
        {"lone surrogate inside a json secret", u"{\"password\":\"ab"_s + QChar(0xD800) + u"cd\"}"_s,
         u"{\"password\":\"***\"}"_s},
        {"lone surrogate inside a credential", u"Authorization: Bearer ab"_s + QChar(0xDC00) + u"cd rest"_s,
         u"Authorization: *** rest"_s},
        {"lone surrogate inside a row value", u"Truncated value: 'a"_s + QChar(0xD800) + u"'."_s,
         u"Truncated value: '...'."_s},

        // The words each pattern needs, in any case, and where the engine's case
        // folding takes a non-ASCII unit for an ASCII letter.
        {"header name in mixed case", u"aUtHoRiZaTiOn: bEaReR abc, x"_s, u"aUtHoRiZaTiOn: ***, x"_s},
        {"basic spelt with a long s", u"Authorization: Ba\u017Fic abc def"_s, u"Authorization: *** def"_s},
        {"bearer in upper case", u"BEARER abc"_s, u"Bearer ***"_s},
        {"key name spelt with long s", u"pa\u017F\u017Fword=abc"_s, u"pa\u017F\u017Fword=***"_s},
        {"key name spelt with the kelvin sign", u"api\u212Aey=abc"_s, u"api\u212Aey=***"_s},
        {"key name starting with long s", u"\u017Fecret=abc"_s, u"\u017Fecret=***"_s},
        {"json name starting with long s", u"{\"\u017Fecret\": \"x\"}"_s, u"{\"\u017Fecret\":\"***\"}"_s},
        {"json name in upper case", u"{\"TOKEN\":\"abc\"}"_s, u"{\"TOKEN\":\"***\"}"_s},
        {"longest key name with unicode spaces", u"Shared\u00A0Access\u2003Signature = x"_s,
         u"Shared\u00A0Access\u2003Signature = ***"_s},
        {"many spaces before equals", u"password      =   x"_s, u"password      =   ***"_s},
        {"two keys close together", u"code=1 sig=2"_s, u"code=*** sig=***"_s},
        {"web token in lower case is no web token", u"eyjhbGciOiJ.eyJzdWIiOi."_s, u"eyjhbGciOiJ.eyJzdWIiOi."_s},

        // Words at the ends of the text.
        {"header is the whole text", u"Authorization: x"_s, u"Authorization: ***"_s},
        {"web token is the whole text", u"eyJabcde.fghij.k"_s, u"***"_s},
        {"key name starts the text", u"pwd=x"_s, u"pwd=***"_s},
        {"password in an address ends the text", u"ftp://u:p@"_s, u"ftp://u:***@"_s},
        {"header name cut off at the end", u"x Authorizatio"_s, u"x Authorizatio"_s},
        {"bearer ends the text", u"token Bearer"_s, u"token Bearer"_s},
        {"key name cut off at the start", u"ssword=abc"_s, u"ssword=abc"_s},
        {"equals ends the text", u"password ="_s, u"password ="_s},
        {"row value phrase ends the text", u"The duplicate key value is ("_s, u"The duplicate key value is ("_s},

        // Nothing any pattern needs.
        {"no candidate word at all", u"plain words, 100% sure: a=b; c/d e@f"_s, u"plain words, 100% sure: a=b; c/d e@f"_s},
        {"slash before the at sign", u"https://host/a:b@c"_s, u"https://host/a:b@c"_s},
        {"only non-ASCII text", u"\u65E5\u672C\u8A9E\u00A0=\u2003\u00E9t\u00E9"_s,
         u"\u65E5\u672C\u8A9E\u00A0=\u2003\u00E9t\u00E9"_s},
    };
    return all;
}

} // namespace

class SecretScrubberTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, so that the patterns are also compiled under contention.
    void concurrentCallsAgree()
    {
        constexpr int threadCount = 8;
        constexpr int rounds = 50;
        std::atomic<int> mismatches = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&mismatches] {
                for (int round = 0; round < rounds; ++round) {
                    for (const Case &c : cases()) {
                        if (SecretScrubber::scrub(c.text) != c.expected)
                            ++mismatches;
                    }
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
    }

    void scrub_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (const Case &c : cases())
            QTest::newRow(c.name) << c.text << c.expected;
    }

    void scrub()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SecretScrubber::scrub(text), expected);
    }

    // The scrubber tries only the positions where a word its patterns need may
    // stand; the engine's own walk over every position must find the same.
    void scrubTryingEveryPositionAgrees_data() { scrub_data(); }

    void scrubTryingEveryPositionAgrees()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SecretScrubber::scrubTryingEveryPosition(text), expected);
    }

    void withoutSqlValuesTouchesOnlyRowValues()
    {
        QCOMPARE(SecretScrubber::withoutSqlValues(u"password=abc Truncated value: 'x'."_s),
                 u"password=abc Truncated value: '...'."_s);
        QCOMPARE(SecretScrubber::withoutSqlValues(QString()), QString());
    }
};

CORVANE_TEST_MAIN(SecretScrubberTest)
#include "SecretScrubberTest.moc"
