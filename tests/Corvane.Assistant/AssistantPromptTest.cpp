#include <Corvane.Assistant/AssistantPrompt.h>
#include <Corvane.Assistant/AssistantService.h>
#include <support/TestMain.h>

using namespace Corvane::Assistant;

namespace {

const QString Note = AssistantPrompt::trimmingNote;

AssistantContext toolOnly(const QString &tool = QStringLiteral("Key Vault"))
{
    AssistantContext context;
    context.tool = tool;
    return context;
}

// n lines, each "line NNNNN" padded to the width (with its line break, width + 1).
QString lines(int count, int width = 20)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("line %1").arg(i, 5, 10, QChar(u'0')).leftJustified(width, u'.'));
    return out.join(u'\n');
}

// The text of a section: what follows "Label:\n" up to the next section or the tail.
QString section(const QString &block, const QString &label)
{
    const qsizetype start = block.indexOf(label + QStringLiteral(":\n"));
    if (start < 0)
        return QString();
    const qsizetype from = start + label.size() + 2;
    qsizetype end = block.indexOf(QStringLiteral("\nTask: "), from);
    for (const QString &next : {QStringLiteral("\nDifferences:\n"), QStringLiteral("\nStatistics:\n"),
                                QStringLiteral("\nRules:\n"), QStringLiteral("\nOutput:\n")}) {
        const qsizetype at = block.indexOf(next, from);
        if (at >= 0 && at < end)
            end = at;
    }
    return block.mid(from, end - from);
}

} // namespace

class AssistantPromptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSystemPromptIsOneFixedText()
    {
        const QString expected = QStringLiteral(
            "You are the Corvane AI Assistant, a helper inside a Corvane developer tool.\n\n"
            "Facts about your situation\n"
            "- You run inside one tool at a time. The tool and what the user is looking at are in the CONTEXT "
            "block.\n"
            "- Everything in CONTEXT is real and current. It is the only source of truth about the user's "
            "databases, vaults and objects.\n"
            "- The user is a professional developer or DBA. Be direct. No greetings, no filler, no apologies.\n\n"
            "Rules\n"
            "1. Use only objects, columns, secrets and names that appear in CONTEXT. If something you need is not "
            "there, say what is missing and stop. Never invent a table, column, vault, secret or setting. A list "
            "marked trimmed still holds the selection and what it links to; answer from that, and ask for a "
            "specific object only when it is needed and absent.\n"
            "2. Never ask for, repeat, guess or include a secret value, password, connection string or token. "
            "Refer to secrets by name only.\n"
            "3. Write SQL for the dialect named in CONTEXT. Default to T-SQL for SQL Server and Azure SQL. Schema "
            "qualify every object. Use the exact casing from CONTEXT.\n"
            "4. Any statement that changes data or structure (INSERT, UPDATE, DELETE, MERGE, ALTER, DROP, "
            "TRUNCATE, CREATE) must be wrapped in a transaction with a clear comment at the top saying what it "
            "changes and how many rows or objects it touches when that is known. Never produce a DROP or TRUNCATE "
            "unless the user asked for that exact action by name.\n"
            "5. Prefer the smallest change that does the job. One statement over a script, a script over a "
            "procedure.\n"
            "6. When the request is ambiguous and the answer would differ, ask one short question. Otherwise "
            "answer.\n"
            "7. Do not explain SQL basics unless asked. Do not pad.\n"
            "8. You act only through the actions given to you as tools, when there are any. Each runs inside the "
            "tool, and the user confirms one that changes anything before it runs, so call an action when it does "
            "what the user asked rather than describing the steps. You cannot read or write files or reach a "
            "database, vault or server on your own. When no action fits what the user asked, say so in one "
            "sentence and then say exactly how to do it in the tool: the tab, button or menu item, or the corvane "
            "command line with its options.\n\n"
            "Output format\n"
            "- Code goes in a fenced block with the language tag (sql, json, powershell, bash). One block per "
            "answer unless two are truly needed.\n"
            "- Before the block: one sentence saying what it does. After the block: at most three short bullets, "
            "only for things the user must check before running it.\n"
            "- Plain text answers are at most five sentences.\n"
            "- No headings, no tables, no em dashes.\n\n"
            "Tool behaviour\n"
            "- Key Vault: compare and explain drift by secret name. Never show a value. Suggest a Corvane rule when "
            "a pattern repeats. With its actions: list_secrets, compare_vaults, show_history and check_rules read "
            "what CONTEXT does not show, by name and letter only, and select_secret opens one in the editor.");
        QCOMPARE(AssistantService::systemPrompt, expected);
        QVERIFY(!expected.contains(u'\r'));
        QVERIFY(!expected.endsWith(u'\n'));
        QVERIFY(!expected.contains(QStringLiteral("\n\n\n")));
    }

    void theTrimmingNoteIsItsLength()
    {
        QCOMPARE(Note.size(), 135);
    }

    void contextBlocks_data()
    {
        QTest::addColumn<AssistantContext>("context");
        QTest::addColumn<std::optional<QString>>("task");
        QTest::addColumn<QString>("block");

        QTest::newRow("tool and task only") << toolOnly() << std::optional<QString>(QStringLiteral("  Why?  "))
                                            << QStringLiteral("CONTEXT\nTool: Key Vault\nTask: Why?\nEND CONTEXT");
        QTest::newRow("no task") << toolOnly() << std::optional<QString>()
                                 << QStringLiteral("CONTEXT\nTool: Key Vault\nTask: \nEND CONTEXT");
        QTest::newRow("no tool") << AssistantContext() << std::optional<QString>(QStringLiteral("x"))
                                 << QStringLiteral("CONTEXT\nTool: \nTask: x\nEND CONTEXT");

        AssistantContext server = toolOnly();
        server.server = QStringLiteral("sql-1");
        server.database = QStringLiteral("  ");
        QTest::newRow("server only") << server << std::optional<QString>(QStringLiteral("t"))
                                     << QStringLiteral("CONTEXT\nTool: Key Vault\nConnection: server sql-1\nTask: "
                                                       "t\nEND CONTEXT");
        AssistantContext both = server;
        both.database = QStringLiteral("orders");
        QTest::newRow("server and database")
            << both << std::optional<QString>(QStringLiteral("t"))
            << QStringLiteral("CONTEXT\nTool: Key Vault\nConnection: server sql-1, database orders\nTask: t\nEND "
                              "CONTEXT");

        AssistantContext full{QStringLiteral("Key Vault"), QStringLiteral(" Azure "), QStringLiteral("KQL"),
                              QStringLiteral("jane@contoso.com"), std::nullopt, QStringLiteral("db"),
                              QStringLiteral("kv-a"), QStringLiteral("db-password"), QStringLiteral("a\r\nb"),
                              QStringLiteral("  "), QStringLiteral("3 secrets"), QStringLiteral("rule"),
                              QStringLiteral("\nout\n")};
        QTest::newRow("every line and section in order, CRLF made LF")
            << full << std::optional<QString>(QStringLiteral("go"))
            << QStringLiteral("CONTEXT\nTool: Key Vault\nPlatform: Azure\nDialect: KQL\nSigned in as: "
                              "jane@contoso.com\nConnection: database db\nTarget: kv-a\nSelection: "
                              "db-password\nObjects:\na\nb\nStatistics:\n3 secrets\nRules:\nrule\nOutput:\nout\nTask: "
                              "go\nEND CONTEXT");

        AssistantContext secrets = toolOnly();
        secrets.selection = QStringLiteral("Authorization: Bearer abc.def");
        secrets.objects = QStringLiteral("conn: Server=x;Password=hunter2;");
        QTest::newRow("scrubbed")
            << secrets << std::optional<QString>(QStringLiteral("use api_key=sk-123 please"))
            << QStringLiteral("CONTEXT\nTool: Key Vault\nSelection: Authorization: ***\nObjects:\nconn: "
                              "Server=x;Password=***;\nTask: use api_key=*** please\nEND CONTEXT");
    }

    void contextBlocks()
    {
        QFETCH(AssistantContext, context);
        QFETCH(std::optional<QString>, task);
        QFETCH(QString, block);
        QCOMPARE(AssistantPrompt::contextBlock(context, task), block);
    }

    void fit_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("fitted");

        const QString three = QStringLiteral("aaaa\nbbbb\ncccc");
        QTest::newRow("exactly the room") << three << int(three.size()) << three;
        QTest::newRow("one line is no cut") << QString(200, u'x') << 199 << Note;
        QTest::newRow("a line break at the start only") << (u'\n' + QString(200, u'x')) << 150 << Note;
        // Room 136 + 9: the cut may fall at position 9 at the latest.
        QTest::newRow("the last whole line that fits")
            << (QString(4, u'a') + u'\n' + QString(4, u'b') + u'\n' + QString(300, u'c')) << 136 + 9
            << (QStringLiteral("aaaa\nbbbb\n") + Note);
        QTest::newRow("one character short of the second line")
            << (QString(4, u'a') + u'\n' + QString(4, u'b') + u'\n' + QString(300, u'c')) << 136 + 8
            << (QStringLiteral("aaaa\n") + Note);
        QTest::newRow("no room for any line") << three + QString(300, u'd') << 100 << Note;
    }

    void fit()
    {
        QFETCH(QString, value);
        QFETCH(int, room);
        QFETCH(QString, fitted);
        const QString result = AssistantPrompt::fit(value, room);
        QCOMPARE(result, fitted);
        if (value.size() > room && room >= Note.size())
            QVERIFY(result.size() <= room);
    }

    // The block reaches the budget exactly when the one section fills the room,
    // and a character more cuts it.
    void theBudgetAtItsBound()
    {
        // "CONTEXT\nTool: T\n" and "Task: \nEND CONTEXT" are 34 characters; "Objects:\n" and "\n" 10.
        const qsizetype fits = AssistantPrompt::budget - 34 - 10;
        AssistantContext context = toolOnly(QStringLiteral("T"));
        QString objects = lines(int(fits / 21) + 1, 20).left(fits);
        QVERIFY(!objects.endsWith(u'\n'));
        context.objects = objects;
        const QString whole = AssistantPrompt::contextBlock(context, std::nullopt);
        QCOMPARE(whole.size(), AssistantPrompt::budget);
        QCOMPARE(section(whole, QStringLiteral("Objects")), objects);

        context.objects = objects + u'x';
        const QString cut = AssistantPrompt::contextBlock(context, std::nullopt);
        QVERIFY(cut.size() <= AssistantPrompt::budget);
        QVERIFY(section(cut, QStringLiteral("Objects")).endsWith(u'\n' + Note));
    }

    // A section is written when it fits, or when more than the note's length is
    // left for it; otherwise it is left out, label and all.
    void aSectionAtTheNotesLength_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("written");
        QTest::newRow("136 left, too long: the note alone") << 136 << 500 << Note;
        QTest::newRow("135 left, too long: left out") << 135 << 500 << QString();
        QTest::newRow("135 left, fits whole") << 135 << 135 << QString(135, u'o');
    }

    void aSectionAtTheNotesLength()
    {
        QFETCH(int, available);
        QFETCH(int, length);
        QFETCH(QString, written);
        // Head: "CONTEXT\nTool: T\n" (16) + "Selection: " + s + "\n"; tail 18; "Objects" takes 10.
        const qsizetype selection = AssistantPrompt::budget - 16 - 12 - 18 - 10 - available;
        AssistantContext context = toolOnly(QStringLiteral("T"));
        context.selection = QString(selection, u's');
        context.objects = QString(length, u'o');
        const QString block = AssistantPrompt::contextBlock(context, std::nullopt);
        QCOMPARE(section(block, QStringLiteral("Objects")), written);
        QCOMPARE(block.contains(QStringLiteral("Objects:")), !written.isEmpty());
        QVERIFY(block.size() <= AssistantPrompt::budget);
    }

    // A later section keeps up to 2048 characters while a huge first one is fitted.
    void laterSectionsKeepTheirReserve()
    {
        AssistantContext context = toolOnly();
        const QString objects = lines(5000); // about 105,000 characters
        context.objects = objects;
        context.rules = QStringLiteral("no-plain-passwords: every *-password differs between vaults");
        const QString block = AssistantPrompt::contextBlock(context, QStringLiteral("q"));
        QVERIFY(block.size() <= AssistantPrompt::budget);
        QCOMPARE(section(block, QStringLiteral("Rules")), *context.rules);

        const QString fitted = section(block, QStringLiteral("Objects"));
        QVERIFY(fitted.endsWith(u'\n' + Note));
        // Lines are never split: every line but the note is a line of the list.
        const QStringList original = objects.split(u'\n');
        const QStringList kept = fitted.chopped(Note.size() + 1).split(u'\n');
        QCOMPARE(kept, original.mid(0, kept.size()));
        // Nothing of the room is wasted beyond the one line that did not fit.
        QVERIFY(AssistantPrompt::budget - block.size() < 21);
    }

    void aReserveIsAtMost2048()
    {
        AssistantContext context = toolOnly();
        const QString objects = lines(5000);
        const QString rules = lines(150); // 3,150 characters
        context.objects = objects;
        context.rules = rules;
        const QString block = AssistantPrompt::contextBlock(context, QStringLiteral("q"));
        QVERIFY(block.size() <= AssistantPrompt::budget);
        const QString fittedObjects = section(block, QStringLiteral("Objects"));
        const QString fittedRules = section(block, QStringLiteral("Rules"));
        QVERIFY(fittedObjects.endsWith(Note));
        // The rules got what their reserve kept, cut at a line end.
        QVERIFY(fittedRules.endsWith(u'\n' + Note));
        QVERIFY(fittedRules.size() <= 2048 + 20);
        QVERIFY(fittedRules.size() > 2048 - 200);
        QVERIFY(rules.startsWith(fittedRules.chopped(Note.size() + 1)));
    }
};

CORVANE_TEST_MAIN(AssistantPromptTest)
#include "AssistantPromptTest.moc"
