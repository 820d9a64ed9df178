/*
 * Checks Regex replacement with named and numbered groups, option flags, surrogate pairs and code
 * units, plus error reporting, the match limit and group lookup. Each replace row is checked
 * twice. replace walks the subject itself. replaceInto is given every position as a start. Both
 * must give the expected result.
 */
#include <Corvane.Core/Regex.h>
#include <support/TestMain.h>


#include <numeric>
#include <vector>

using Corvane::Core::Regex;
using Corvane::Core::RegexLimitException;

class RegexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replace_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");

        QTest::newRow("named group kept") << u"(?<name>key=)\\w+"_qs << 0 << u"a key=abc; key=d"_qs
                                          << u"${name}***"_qs << u"a key=***; key=***"_qs;
        QTest::newRow("numbered group") << u"(a)(b)"_qs << 0 << u"abab"_qs << u"${2}${1}"_qs << u"baba"_qs;
        // Only ${...} refers to a group; a bare $1 and $$ are copied as written.
        QTest::newRow("dollar without braces is literal") << u"x"_qs << 0 << u"x"_qs << u"$1 $$"_qs << u"$1 $$"_qs;
        // A group name the pattern lacks leaves the ${...} text as it is.
        QTest::newRow("unknown group is literal") << u"x"_qs << 0 << u"x"_qs << u"${nope}"_qs << u"${nope}"_qs;
        QTest::newRow("ignore case") << u"bearer"_qs << int(Regex::IgnoreCase) << u"BeArEr t"_qs << u"B"_qs << u"B t"_qs;
        // The a at 0 cannot reach a z without crossing the line feed, so the only match is "az" at
        // the end, giving "a1\nz -".
        QTest::newRow("dot without DotAll stops at line feed") << u"a.*z"_qs << 0 << u"a1\nz az"_qs << u"-"_qs << u"a1\nz -"_qs;
        // With DotAll, greedy .* runs from the first ( to the last ), so "(1)\n(2)" becomes a
        // single "()".
        QTest::newRow("dot with DotAll is greedy across lines") << u"\\(.*\\)"_qs << int(Regex::DotAll)
                                                                << u"(1)\n(2) x"_qs << u"()"_qs << u"() x"_qs;
        // x* matches empty before and after the emoji but not between its two UTF-16 units, so "-"
        // goes in twice, not three times.
        QTest::newRow("empty matches step over surrogate pairs") << u"x*"_qs << 0 << QString::fromUcs4(U"\U0001F600")
                                                                 << u"-"_qs << QString::fromUcs4(U"-\U0001F600-");
        // A lone surrogate in the subject does not stop matching elsewhere.
        QTest::newRow("lone surrogate in subject") << u"b"_qs << 0 << (u"a"_qs + QChar(0xD800) + u"b"_qs) << u"c"_qs
                                                   << (u"a"_qs + QChar(0xD800) + u"c"_qs);
        // With CodeUnits, . matches the lone 0xD800 as one character, so all of "a?c" becomes "-".
        QTest::newRow("code units: a lone surrogate is a character") << u"a.c"_qs << int(Regex::CodeUnits)
                                                                    << (u"a"_qs + QChar(0xD800) + u"c"_qs) << u"-"_qs << u"-"_qs;
        // The emoji is two UTF-16 units, so ^..$ matches it whole.
        QTest::newRow("code units: a pair is two characters") << u"^..$"_qs << int(Regex::CodeUnits)
                                                              << QString::fromUcs4(U"\U0001F600") << u"-"_qs << u"-"_qs;
        QTest::newRow("no match returns subject") << u"q"_qs << 0 << u"abc"_qs << u"-"_qs << u"abc"_qs;
    }

    void replace()
    {
        QFETCH(QString, pattern);
        QFETCH(int, options);
        QFETCH(QString, subject);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        const Regex regex(pattern, Regex::Options(options));
        QVERIFY2(regex.isValid(), qPrintable(regex.errorMessage()));
        QCOMPARE(regex.replace(subject, replacement), expected);

        // Given every position as a possible start, the engine tries each one
        // anchored and must find exactly what its own walk finds.
        std::vector<qsizetype> starts(std::size_t(subject.size()) + 1);
        std::iota(starts.begin(), starts.end(), 0);
        // A marker value: replaceInto must leave result untouched when it replaces nothing.
        QString result = u"left over"_qs;
        const bool replaced = regex.replaceInto(result, subject, replacement, starts);
        QCOMPARE(replaced ? result : subject, expected);
        // Every row whose expected text differs from its subject must report a replacement.
        QCOMPARE(replaced, expected != subject);
        if (!replaced)
            QCOMPARE(result, u"left over"_qs);
    }

    // Positions left out are never tried, however well the pattern would match there.
    void replaceIntoTriesOnlyTheGivenStarts()
    {
        const Regex regex(u"ab"_qs);
        QString result;
        // At 1 the text is "b ", so nothing matches; 3 and 6 each start "ab", giving "ab - -".
        QVERIFY(regex.replaceInto(result, u"ab ab ab"_qs, u"-"_qs, std::vector<qsizetype>{1, 3, 6}));
        QCOMPARE(result, u"ab - -"_qs);
        // With no starts nothing matches, so the call returns false and result keeps its earlier
        // text.
        QVERIFY(!regex.replaceInto(result, u"ab ab"_qs, u"-"_qs, std::vector<qsizetype>{}));
        QCOMPARE(result, u"ab - -"_qs);
    }

    void invalidPatternReportsWhereItStopped()
    {
        const Regex regex(u"ab(c"_qs);
        QVERIFY(!regex.isValid());
        QVERIFY(!regex.errorMessage().isEmpty());
        // 4 is the end of the four-character pattern, where the open group is found unclosed.
        QCOMPARE(regex.errorOffset(), 4);
    }

    // Without the limit this match would run for longer than the test's time-out.
    void catastrophicBacktrackingHitsTheLimit()
    {
        // Nested + quantifiers over 40 a's followed by "!" fail only after trying exponentially
        // many splits; the match limit of one million stops the search with an exception.
        const Regex regex(u"^(a+)+$"_qs, Regex::NoOptions, Regex::Limits{.match = 1'000'000});
        QVERIFY_THROWS_EXCEPTION(RegexLimitException, regex.match(QString(40, u'a') + u'!'));
    }

    void namedGroupsAreFound()
    {
        const Regex regex(u"(?<type>\\w+) value"_qs);
        const QString subject = u"the int value"_qs;
        const auto match = regex.match(subject);
        QVERIFY(match);
        // captured reads the group's text out of subject through the match and the group number.
        QCOMPARE(Regex::captured(subject, *match, regex.groupNumber(u"type"_qs)), u"int"_qs);
        // A name the pattern does not define gives -1.
        QCOMPARE(regex.groupNumber(u"missing"_qs), -1);
    }
};

CORVANE_TEST_MAIN(RegexTest)
#include "RegexTest.moc"
