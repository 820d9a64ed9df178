/*
 * Tests how assistant text becomes what the chat shows. AssistantBlocks::split cuts a reply into
 * prose and fenced code blocks, spans cuts prose into plain and inline-code runs, and
 * argumentLines turns a tool call's JSON arguments into one line per field. The last two tests go
 * through AssistantMessageViewModel. Its block list must keep the same block objects as streamed
 * text grows, and its label, arguments and copy state depend on whether it is a user message, an
 * answer or an action.
 */
#include <Corvane.Desktop/ViewModels/AssistantBlockViewModel.h>
#include <Corvane.Desktop/ViewModels/AssistantBlocks.h>
#include <Corvane.Desktop/ViewModels/AssistantMessageViewModel.h>
#include <support/TestMain.h>

#include <QSignalSpy>

using namespace Corvane::Desktop::ViewModels;

namespace {

AssistantBlock prose(const QString &text)
{
    // Prose is a block with the code flag false and no language.
    return AssistantBlock{false, QString(), text};
}

AssistantBlock code(const QString &language, const QString &text)
{
    return AssistantBlock{true, language, text};
}

AssistantSpan plain(const QString &text)
{
    // A span is a code flag and its text.
    return AssistantSpan{false, text};
}

AssistantSpan inlineCode(const QString &text)
{
    return AssistantSpan{true, text};
}

} // namespace

class AssistantBlocksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<AssistantBlock>>("blocks");

        QTest::newRow("empty") << QString() << QList<AssistantBlock>();
        QTest::newRow("blank") << QStringLiteral(" \n\t\n") << QList<AssistantBlock>();
        // Prose is trimmed only at both ends; blank lines inside it stay.
        QTest::newRow("prose is trimmed, inner blank lines kept")
            << QStringLiteral("\n  Three secrets differ.\n\nCheck them.  \n")
            << QList<AssistantBlock>{prose(QStringLiteral("Three secrets differ.\n\nCheck them."))};
        // CRLF line ends come out as \n in every block. Code keeps its leading blanks, while the
        // prose after the fence loses its own.
        QTest::newRow("prose around code; code keeps its indentation and blank lines")
            << QStringLiteral("Run this:\r\n```sql\r\nSELECT 1\r\n\r\n    FROM t;\r\n```\r\n  Then check.\r\n")
            << QList<AssistantBlock>{prose(QStringLiteral("Run this:")),
                                     code(QStringLiteral("sql"), QStringLiteral("SELECT 1\n\n    FROM t;")),
                                     prose(QStringLiteral("Then check."))};
        QTest::newRow("an unclosed fence at the end is code")
            << QStringLiteral("Here:\n```json\n{\n  \"a\": 1")
            << QList<AssistantBlock>{prose(QStringLiteral("Here:")),
                                     code(QStringLiteral("json"), QStringLiteral("{\n  \"a\": 1"))};
        // The fence's language is trimmed, so ' bash ' becomes bash, and with nothing after the
        // fence the code text is empty.
        QTest::newRow("a fence just opened is an empty code block")
            << QStringLiteral("Here:\n``` bash ")
            << QList<AssistantBlock>{prose(QStringLiteral("Here:")), code(QStringLiteral("bash"), QString())};
        // Only a fence at the start of a line opens code; an indented one stays part of the prose
        // text.
        QTest::newRow("an indented fence is prose")
            << QStringLiteral("a\n  ```sql\nb")
            << QList<AssistantBlock>{prose(QStringLiteral("a\n  ```sql\nb"))};
        // Inside code, '```sql' is content, because a closer may have nothing but blanks after its
        // backticks; the indented '   ```  ' does close the block.
        QTest::newRow("a closing fence may be indented; one with more after it is code")
            << QStringLiteral("```\nx\n```sql\n   ```  \nafter")
            << QList<AssistantBlock>{code(QString(), QStringLiteral("x\n```sql")), prose(QStringLiteral("after"))};
        // The blank line between the two fences would be empty prose, which is dropped.
        QTest::newRow("two code blocks side by side, no empty prose between")
            << QStringLiteral("```a\n1\n```\n\n```b\n2\n```")
            << QList<AssistantBlock>{code(QStringLiteral("a"), QStringLiteral("1")),
                                     code(QStringLiteral("b"), QStringLiteral("2"))};
        QTest::newRow("an empty code block") << QStringLiteral("```\n```")
                                             << QList<AssistantBlock>{code(QString(), QString())};
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(QList<AssistantBlock>, blocks);
        QCOMPARE(AssistantBlocks::split(text), blocks);
    }

    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<AssistantSpan>>("spans");

        QTest::newRow("empty") << QString() << QList<AssistantSpan>();
        QTest::newRow("plain") << QStringLiteral("no code") << QList<AssistantSpan>{plain(QStringLiteral("no code"))};
        QTest::newRow("a lone backtick") << QStringLiteral("it`s here")
                                         << QList<AssistantSpan>{plain(QStringLiteral("it`s here"))};
        QTest::newRow("plain, code, plain")
            << QStringLiteral("Open `db-password` now")
            << QList<AssistantSpan>{plain(QStringLiteral("Open ")), inlineCode(QStringLiteral("db-password")),
                                    plain(QStringLiteral(" now"))};
        // Two adjacent backticks would enclose empty code, so they stay plain as a span of their
        // own between their neighbours.
        QTest::newRow("two backticks side by side")
            << QStringLiteral("a``b") << QList<AssistantSpan>{plain(QStringLiteral("a")), plain(QStringLiteral("``")),
                                                               plain(QStringLiteral("b"))};
        // A backtick with no partner stays inside the plain text around it.
        QTest::newRow("code at both ends, a third backtick left over")
            << QStringLiteral("`x` and `y` `z")
            << QList<AssistantSpan>{inlineCode(QStringLiteral("x")), plain(QStringLiteral(" and ")),
                                    inlineCode(QStringLiteral("y")), plain(QStringLiteral(" `z"))};
    }

    void spans()
    {
        QFETCH(QString, text);
        QFETCH(QList<AssistantSpan>, spans);
        QCOMPARE(AssistantBlocks::spans(text), spans);
    }

    void argumentLines_data()
    {
        QTest::addColumn<std::optional<QString>>("json");
        QTest::addColumn<QString>("lines");

        QTest::newRow("absent") << std::optional<QString>() << QString();
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral("  ")) << QString();
        QTest::newRow("empty object") << std::optional<QString>(QStringLiteral("{}")) << QString();
        // Strings lose their quotes, and numbers keep their written form, so 1.50 is not shortened
        // to 1.5.
        QTest::newRow("a string and a number as written")
            << std::optional<QString>(QStringLiteral("{\"vault\": \"kv-a\", \"days\": 1.50}"))
            << QStringLiteral("vault: kv-a\ndays: 1.50");
        // Fields come out in source order, and nested arrays and objects appear as their source
        // text; a brace inside a string does not end them. Escapes in keys and strings are
        // decoded, so \n becomes a real line break.
        QTest::newRow("nested values, escapes, booleans and null in order")
            << std::optional<QString>(QStringLiteral(
                   "{ \"b\" : [1, \"x,y\"], \"a\\\"q\": {\"k\": \"}\"},\"t\":true ,\"n\":null,\"s\":\"l1\\nl2\"}"))
            << QStringLiteral("b: [1, \"x,y\"]\na\"q: {\"k\": \"}\"}\nt: true\nn: null\ns: l1\nl2");
        // Anything but a JSON object, including text that fails to parse, is returned unchanged.
        QTest::newRow("an array is shown as it is") << std::optional<QString>(QStringLiteral("[1, 2]"))
                                                    << QStringLiteral("[1, 2]");
        QTest::newRow("not JSON") << std::optional<QString>(QStringLiteral("{vault: kv}"))
                                  << QStringLiteral("{vault: kv}");
    }

    void argumentLines()
    {
        QFETCH(std::optional<QString>, json);
        QFETCH(QString, lines);
        QCOMPARE(AssistantBlocks::argumentLines(json), lines);
    }

    // While an answer streams, its blocks stay the same objects.
    void blocksFollowAGrowingText()
    {
        AssistantMessageViewModel answer(false, QString());
        answer.appendText(QStringLiteral("Run `this`:\n"));
        QCOMPARE(answer.blocks()->count(), 1);
        // A QPointer turns null if its object is deleted, so comparing it later proves the same
        // block object survived.
        const QPointer<QObject> first = answer.blocks()->at(0);
        answer.appendText(QStringLiteral("```sql\nSELECT"));
        QCOMPARE(answer.blocks()->count(), 2);
        QCOMPARE(answer.blocks()->at(0), first.data());
        const auto codeBlock = answer.blocks()->rowAt<AssistantBlockViewModel>(1);
        // The spies are attached before the closing text arrives, to count what that one update
        // emits.
        QSignalSpy text(codeBlock.data(), &AssistantBlockViewModel::textChanged);
        QSignalSpy language(codeBlock.data(), &AssistantBlockViewModel::languageChanged);
        answer.appendText(QStringLiteral(" 1;\n```"));
        QCOMPARE(answer.blocks()->rowAt<AssistantBlockViewModel>(1), codeBlock);
        QCOMPARE(codeBlock->text(), QStringLiteral("SELECT 1;"));
        // Completing the code emits one text change and no language change, since the fence line
        // itself is unchanged.
        QCOMPARE(text.count(), 1);
        QCOMPARE(language.count(), 0);
        const auto proseBlock = answer.blocks()->rowAt<AssistantBlockViewModel>(0);
        // The prose 'Run `this`:' splits into plain, inline code and plain.
        QCOMPARE(proseBlock->spans().size(), 3);
        QCOMPARE(proseBlock->spans().at(1).value<AssistantSpan>(), inlineCode(QStringLiteral("this")));

        answer.setText(QStringLiteral("Only prose."));
        QCOMPARE(answer.blocks()->count(), 1);
        // Replacing the whole text still reuses the first block object for the one prose block.
        QCOMPARE(answer.blocks()->at(0), first.data());
        answer.setText(QString());
        QCOMPARE(answer.blocks()->count(), 0);
    }

    void bubbleKinds()
    {
        const AssistantMessageViewModel user(true, QStringLiteral("q"));
        const AssistantMessageViewModel answer(false, QStringLiteral("a"));
        // An action is built from a call of id, tool name and JSON arguments, plus the text shown
        // with it.
        AssistantMessageViewModel action(
            Corvane::Assistant::AssistantCall{QStringLiteral("c1"), QStringLiteral("show_history"),
                                              QStringLiteral("{\"name\":\"db\",\"top\":3}")},
            QStringLiteral("Looking."));
        QCOMPARE(user.who(), QStringLiteral("You"));
        QCOMPARE(answer.who(), QStringLiteral("Assistant"));
        QCOMPARE(action.who(), QStringLiteral("Action: show_history"));
        QVERIFY(user.isUser() && !user.isAnswer() && !user.isAction());
        QVERIFY(answer.isAnswer() && !answer.isAction());
        QVERIFY(action.isAction() && !action.isAnswer() && !action.isUser());
        // Action arguments pass through argumentLines; an answer has none.
        QCOMPARE(action.arguments(), QStringLiteral("name: db\ntop: 3"));
        QCOMPARE(answer.arguments(), QString());
        QCOMPARE(action.text(), QStringLiteral("Looking."));

        // Copying: an answer with text; an action only once it has a result.
        QVERIFY(!user.canCopy());
        QVERIFY(answer.canCopy());
        QVERIFY(!action.canCopy());
        QSignalSpy canCopy(&action, &AssistantMessageViewModel::canCopyChanged);
        // An empty result leaves copying off, yet canCopyChanged is still emitted, so two results
        // give two emissions.
        action.setResult(QString());
        QVERIFY(!action.canCopy());
        action.setResult(QStringLiteral("3 versions"));
        QVERIFY(action.canCopy());
        QCOMPARE(canCopy.count(), 2);
    }
};

CORVANE_TEST_MAIN(AssistantBlocksTest)
#include "AssistantBlocksTest.moc"
