/*
 * Reads JSON text into a JsonNode tree with a recursive-descent parser that accepts comments and
 * trailing commas. document skips a leading byte-order mark and any space, reads one value and
 * rejects anything after it. value picks object, array, string, number or a literal from the first
 * character. While it parses, the parser tracks the line (starting at 0), the nesting depth and a
 * path such as ".a[2]" to the value being read. Each JsonReadException carries the line and, once
 * the root value has begun, that path. pathSegment brackets property names that a plain dotted
 * segment would garble.
 */
#include "JsonNode.h"

#include "JsonReadException.h"

#include <QStringList>

#include <optional>

namespace Corvane::Vault::Rules {

namespace {

class Parser
{
public:
    explicit Parser(QStringView text)
        : m_text(text)
    {
    }

    JsonNode document()
    {
        // A U+FEFF at the very start is a byte-order mark and is skipped rather than reported as
        // an unexpected character.
        if (!m_text.isEmpty() && m_text.front() == QChar(0xFEFF))
            ++m_pos;
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("The text holds no JSON value."));
        // Failures report a path only from here on. An empty or blank text fails without one,
        // since no value has been entered yet.
        m_started = true;
        JsonNode root = value();
        skipSpace();
        if (!atEnd())
            fail(QStringLiteral("%1 follows the end of the JSON value.").arg(quoted(current())));
        return root;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar current() const { return m_text.at(m_pos); }

    static QString quoted(QChar c)
    {
        // Control characters are named by code point, so a tab reads as "The character U+0009" and
        // no invisible character goes into the message.
        if (c.unicode() < 0x20)
            return QStringLiteral("The character U+%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        return QStringLiteral("'%1'").arg(c);
    }

    [[noreturn]] void fail(const QString &message) const
    {
        std::optional<QString> path;
        // The path is "$" plus the joined segments, for example "$.rules[1]" while the second item
        // of rules is being read.
        if (m_started)
            path = QStringLiteral("$") + m_path.join(QString());
        throw JsonReadException(message, m_line, path);
    }

    void skipSpace()
    {
        while (!atEnd()) {
            const QChar c = current();
            if (c == u'\n') {
                ++m_line;
                ++m_pos;
            } else if (c == u' ' || c == u'\t' || c == u'\r') {
                ++m_pos;
            } else if (c == u'/') {
                skipComment();
            } else {
                return;
            }
        }
    }

    void skipComment()
    {
        // A '/' at the end of the text, or one followed by anything other than '/' or '*', is an
        // error here instead of falling through to value.
        if (m_pos + 1 >= m_text.size())
            fail(QStringLiteral("'/' does not start a comment."));
        const QChar kind = m_text.at(m_pos + 1);
        if (kind == u'/') {
            // A line comment stops before its newline, which leaves skipSpace to count the line.
            while (!atEnd() && current() != u'\n')
                ++m_pos;
            return;
        }
        if (kind != u'*')
            fail(QStringLiteral("'/' does not start a comment."));
        m_pos += 2;
        while (true) {
            if (atEnd())
                fail(QStringLiteral("A comment is not closed."));
            if (current() == u'*' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'/') {
                m_pos += 2;
                return;
            }
            if (current() == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    JsonNode value()
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("The text ends where a value was expected."));
        JsonNode node;
        // The node records the line its value starts on, after any leading space has been skipped.
        node.line = m_line;
        const QChar c = current();
        if (c == u'{') {
            node.kind = JsonNode::Kind::Object;
            object(node);
        } else if (c == u'[') {
            node.kind = JsonNode::Kind::Array;
            array(node);
        } else if (c == u'"') {
            node.kind = JsonNode::Kind::String;
            node.text = string();
        } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
            node.kind = JsonNode::Kind::Number;
            node.text = number();
        } else if (literal(u"true")) {
            node.kind = JsonNode::Kind::Boolean;
            node.boolean = true;
        } else if (literal(u"false")) {
            node.kind = JsonNode::Kind::Boolean;
        } else if (literal(u"null")) {
            node.kind = JsonNode::Kind::Null;
        } else {
            fail(QStringLiteral("%1 does not start a JSON value.").arg(quoted(c)));
        }
        return node;
    }

    bool literal(QStringView word)
    {
        // The word only has to match as a prefix. "nullx" reads null, and the 'x' then fails as a
        // misplaced character.
        if (!m_text.mid(m_pos).startsWith(word))
            return false;
        m_pos += word.size();
        return true;
    }

    void enter()
    {
        // Depth counts the open objects and arrays, which bounds the recursion between value,
        // object and array.
        if (++m_depth > JsonNode::MaxDepth)
            fail(QStringLiteral("The values nest deeper than %1 levels.").arg(JsonNode::MaxDepth));
    }

    void object(JsonNode &node)
    {
        enter();
        ++m_pos; // {
        while (true) {
            skipSpace();
            if (atEnd())
                fail(QStringLiteral("An object is not closed."));
            if (current() == u'}') // also after a trailing comma
                break;
            if (current() != u'"')
                fail(QStringLiteral("%1 stands where a property name in double quotes was expected.")
                         .arg(quoted(current())));
            QString name = string();
            skipSpace();
            if (atEnd() || current() != u':')
                fail(QStringLiteral("A colon was expected after the property name."));
            ++m_pos;
            // The member's segment stays on the path while its value is read, so errors inside
            // that value name it. The segment is removed once a comma or '}' follows; if neither
            // follows, it stays and the failure points at that member.
            m_path.append(JsonNode::pathSegment(name));
            JsonNode member = value();
            // Duplicate names are kept as separate members, in reading order.
            node.members.push_back(JsonNode::Member{std::move(name), std::move(member)});
            skipSpace();
            if (!atEnd() && current() == u',') {
                m_path.removeLast();
                ++m_pos;
                continue;
            }
            if (!atEnd() && current() == u'}') {
                m_path.removeLast();
                break;
            }
            fail(QStringLiteral("A comma or '}' was expected after the property's value."));
        }
        ++m_pos; // }
        --m_depth;
    }

    void array(JsonNode &node)
    {
        enter();
        ++m_pos; // [
        while (true) {
            skipSpace();
            if (atEnd())
                fail(QStringLiteral("An array is not closed."));
            if (current() == u']') // also after a trailing comma
                break;
            // The segment uses the zero-based index the item is about to get, for example "[0]"
            // for the first item.
            m_path.append(QStringLiteral("[%1]").arg(node.items.size()));
            node.items.push_back(value());
            skipSpace();
            // Unlike in object, the item's segment is dropped before the separator check, so a
            // missing comma fails at the array's own path.
            m_path.removeLast();
            if (!atEnd() && current() == u',') {
                ++m_pos;
                continue;
            }
            if (!atEnd() && current() == u']')
                break;
            fail(QStringLiteral("A comma or ']' was expected after an array item."));
        }
        ++m_pos; // ]
        --m_depth;
    }

    QString string()
    {
        ++m_pos; // "
        // Reserved so that "" reads as an empty text, never as a null one.
        QString result;
        result.reserve(16);
        while (true) {
            if (atEnd())
                fail(QStringLiteral("A string is not closed."));
            const QChar c = current();
            ++m_pos;
            if (c == u'"')
                return result;
            // Raw characters below U+0020, tabs and line breaks included, must be written as
            // escapes.
            if (c.unicode() < 0x20)
                fail(QStringLiteral("A string holds a line break or control character; write it as an escape."));
            if (c != u'\\') {
                result.append(c);
                continue;
            }
            if (atEnd())
                fail(QStringLiteral("A string is not closed."));
            const QChar e = current();
            ++m_pos;
            switch (e.unicode()) {
            case u'"': result.append(u'"'); break;
            case u'\\': result.append(u'\\'); break;
            case u'/': result.append(u'/'); break;
            case u'b': result.append(u'\b'); break;
            case u'f': result.append(u'\f'); break;
            case u'n': result.append(u'\n'); break;
            case u'r': result.append(u'\r'); break;
            case u't': result.append(u'\t'); break;
            case u'u': {
                char16_t code = 0;
                for (int i = 0; i < 4; ++i, ++m_pos) {
                    // Running out of text counts as a bad digit, so a cut-off escape fails with
                    // the same message.
                    const int digit = atEnd() ? -1 : hexDigit(current());
                    if (digit < 0)
                        fail(QStringLiteral("A \\u escape needs four hexadecimal digits."));
                    code = char16_t(code * 16 + digit);
                }
                result.append(QChar(code));
                break;
            }
            default:
                fail(QStringLiteral("%1 cannot follow a backslash in a string.").arg(quoted(e)));
            }
        }
    }

    static int hexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    // The bounds check lets number probe past the end without testing atEnd first.
    bool digitAt(qsizetype pos) const
    {
        return pos < m_text.size() && m_text.at(pos) >= u'0' && m_text.at(pos) <= u'9';
    }

    QString number()
    {
        const qsizetype start = m_pos;
        if (current() == u'-')
            ++m_pos;
        if (!digitAt(m_pos))
            fail(QStringLiteral("A number needs a digit after its sign."));
        // A leading zero stands alone. In "012" the number ends after "0", and the "1" then fails
        // as an unexpected character.
        if (current() == u'0') {
            ++m_pos;
        } else {
            while (digitAt(m_pos))
                ++m_pos;
        }
        if (!atEnd() && current() == u'.') {
            ++m_pos;
            if (!digitAt(m_pos))
                fail(QStringLiteral("A number needs a digit after its decimal point."));
            while (digitAt(m_pos))
                ++m_pos;
        }
        if (!atEnd() && (current() == u'e' || current() == u'E')) {
            ++m_pos;
            if (!atEnd() && (current() == u'+' || current() == u'-'))
                ++m_pos;
            if (!digitAt(m_pos))
                fail(QStringLiteral("A number needs a digit in its exponent."));
            while (digitAt(m_pos))
                ++m_pos;
        }
        // The number is kept as its exact source text, not converted, so "1.0" and "1e0" stay
        // distinct and no precision is lost.
        return m_text.mid(start, m_pos - start).toString();
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_line = 0;
    int m_depth = 0;
    bool m_started = false;
    QStringList m_path;
};

} // namespace

// Each call gets a fresh Parser, so no position, line or path carries over between texts.
JsonNode JsonNode::parse(QStringView text)
{
    return Parser(text).document();
}

QString JsonNode::pathSegment(const QString &name)
{
    // These characters would make a dotted segment ambiguous; any of them, or an empty name,
    // forces the bracketed form.
    static const QString special = QStringLiteral(".'/\"[]()\t\n\r\f\b\\\u0085\u2028\u2029");
    bool plain = !name.isEmpty();
    for (const QChar c : name) {
        if (special.contains(c)) {
            plain = false;
            break;
        }
    }
    // A plain name gives a dotted segment, for example ".name", while "a.b" gives "['a.b']".
    if (plain)
        return u'.' + name;
    QString escaped = name;
    // Backslashes are doubled before quotes are escaped, so "it's" becomes "['it\'s']" and an
    // escaped quote cannot be confused with a literal backslash.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral("['%1']").arg(escaped);
}

} // namespace Corvane::Vault::Rules
