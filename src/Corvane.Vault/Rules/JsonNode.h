#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace Corvane::Vault::Rules {

// One value of a JSON text as a person writes it, read by a reader that forgives
// what people write in a hand-kept file: comments (// and /* */), trailing commas
// and a byte-order mark. Members keep their file order and exact spelling, and
// every value knows its line, so that errors can say where to look.
struct JsonNode
{
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    // A named member; declared here and defined below, because a standard
    // container may hold an incomplete type but a std::pair may not.
    struct Member;

    Kind kind = Kind::Null;
    bool boolean = false;
    QString text; // a string's value, or a number as written
    std::vector<JsonNode> items;
    std::vector<Member> members;
    int line = 0; // zero-based line on which the value starts

    bool isNull() const noexcept { return kind == Kind::Null; }

    // Reads one JSON value that fills the whole text. Throws JsonReadException
    // with the line and the path of the value being read.
    static JsonNode parse(QStringView text);

    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int MaxDepth = 64;

    // A member's path segment: ".name", or "['name']" when the name holds
    // characters that would make the dotted form ambiguous.
    static QString pathSegment(const QString &name);
};

struct JsonNode::Member
{
    QString name;
    JsonNode value;
};

} // namespace Corvane::Vault::Rules
