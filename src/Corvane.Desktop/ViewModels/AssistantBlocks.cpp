/*
 * Turns an answer's text into what the conversation shows. split cuts it into prose and fenced
 * code blocks line by line. spans cuts prose into plain and inline-code runs. argumentLines lays a
 * tool call's JSON arguments out as lines: it first checks the text with the JSON library, and
 * only then hands it to RawMembers. RawMembers is a hand-written scanner that relies on the object
 * being valid, and so keeps each value's text exactly as written.
 */
#include "AssistantBlocks.h"

#include <Corvane.Core/Json.h>
#include <Corvane.Core/RecordText.h>

namespace Corvane::Desktop::ViewModels {

namespace Json = Core::Json;

namespace {

const QString Fence = QStringLiteral("```");

// Reads the members of a JSON object that is known to be valid, keeping each
// value's text as written (a number stays "1.50", not 1.5).
class RawMembers
{
public:
    explicit RawMembers(QByteArray text)
        : m_text(std::move(text))
    {
    }

    QStringList lines()
    {
        QStringList lines;
        skipSpace();
        // Steps over the opening brace, which a valid object has right after any leading space.
        ++m_at; // {
        skipSpace();
        while (m_at < m_text.size() && m_text[m_at] != '}') {
            const QByteArray name = value();
            skipSpace();
            ++m_at; // :
            skipSpace();
            // Example: {"price": 1.50, "tags": ["a"]} gives "price: 1.50" and "tags: ["a"]"; only
            // top-level strings lose their quotes and escapes.
            const QByteArray raw = value();
            const bool isString = raw.startsWith('"');
            lines.append(decoded(name) + QStringLiteral(": ") + (isString ? decoded(raw) : QString::fromUtf8(raw)));
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] == ',')
                ++m_at;
            skipSpace();
        }
        return lines;
    }

private:
    static QString decoded(const QByteArray &jsonString)
    {
        // The raw value still carries its quotes, so parsing it as JSON yields the unescaped
        // string.
        return QString::fromStdString(Json::parse(jsonString).get<std::string>());
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n'
                                        || m_text[m_at] == '\r'))
            ++m_at;
    }

    // One value as written: a string with its quotes, a nested object or array
    // whole, or a bare word or number.
    QByteArray value()
    {
        const qsizetype start = m_at;
        int depth = 0;
        bool inString = false;
        for (; m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            if (inString) {
                // Skips the escaped character, so an escaped quote never ends the string.
                if (c == '\\')
                    ++m_at;
                else if (c == '"') {
                    inString = false;
                    if (depth == 0) {
                        ++m_at;
                        break;
                    }
                }
                continue;
            }
            if (c == '"')
                inString = true;
            else if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                // At depth 0 a closing bracket is the enclosing object's own brace after a bare
                // value, as in 1}, and is left for lines() to find.
                if (depth == 0)
                    break;
                // The bracket that closes a nested value belongs to it, hence the step past it.
                if (--depth == 0) {
                    ++m_at;
                    break;
                }
            } else if (depth == 0 && (c == ',' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r'))
                break;
        }
        return m_text.mid(start, m_at - start);
    }

    QByteArray m_text;
    qsizetype m_at = 0;
};

} // namespace

QString AssistantBlock::toString() const
{
    return Core::RecordText("AssistantBlock")
        .field("IsCode", isCode)
        .field("Language", language)
        .field("Text", text)
        .toString();
}

QString AssistantSpan::toString() const
{
    return Core::RecordText("AssistantSpan").field("IsCode", isCode).field("Text", text).toString();
}

void AssistantBlocks::addProse(QList<AssistantBlock> &blocks, QStringList &lines)
{
    const QString prose = lines.join(u'\n').trimmed();
    if (!prose.isEmpty())
        blocks.append(AssistantBlock{false, QString(), prose});
    lines.clear();
}

QList<AssistantBlock> AssistantBlocks::split(const QString &text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QList<AssistantBlock> blocks;
    QStringList prose;
    QStringList code;
    std::optional<QString> language; // set while inside a fence
    for (const QString &line : normalised.split(u'\n')) {
        // The untrimmed line is tested, so an indented fence stays prose; the rest of the line,
        // even empty, becomes the language, and an engaged but empty optional still marks being
        // inside a fence.
        if (!language && line.startsWith(Fence)) {
            addProse(blocks, prose);
            language = line.mid(Fence.size()).trimmed();
        } else if (language && line.trimmed() == Fence) {
            blocks.append(AssistantBlock{true, *language, code.join(u'\n')});
            code.clear();
            language.reset();
        } else {
            (language ? code : prose).append(line);
        }
    }
    // A fence still open at the end, as while an answer streams in, is shown as code.
    if (language)
        blocks.append(AssistantBlock{true, *language, code.join(u'\n')});
    addProse(blocks, prose);
    return blocks;
}

QList<AssistantSpan> AssistantBlocks::spans(const QString &text)
{
    QList<AssistantSpan> spans;
    qsizetype p = 0;
    // Empty text gives no spans at all.
    while (p < text.size()) {
        const qsizetype b = text.indexOf(u'`', p);
        const qsizetype e = b < 0 ? -1 : text.indexOf(u'`', b + 1);
        if (b < 0 || e < 0) {
            spans.append(AssistantSpan{false, text.mid(p)});
            break;
        }
        if (b > p)
            spans.append(AssistantSpan{false, text.mid(p, b - p)});
        // Example: "a``b" gives plain "a", plain "``", then plain "b"; "use `ls` now" gives "use
        // ", code "ls", " now".
        if (e == b + 1)
            spans.append(AssistantSpan{false, QStringLiteral("``")});
        else
            spans.append(AssistantSpan{true, text.mid(b + 1, e - b - 1)});
        p = e + 1;
    }
    return spans;
}

QString AssistantBlocks::argumentLines(const std::optional<QString> &json)
{
    // A missing or blank text becomes an empty object, which yields no lines and so "".
    const QString text = json && !json->trimmed().isEmpty() ? *json : QStringLiteral("{}");
    const QByteArray utf8 = text.toUtf8();
    try {
        if (!Json::parse(utf8).is_object())
            return text;
    } catch (const Json::json::exception &) {
        return text;
    }
    // Reached only for a text the library parsed as an object, which is what RawMembers relies on.
    return RawMembers(utf8).lines().join(u'\n');
}

} // namespace Corvane::Desktop::ViewModels
