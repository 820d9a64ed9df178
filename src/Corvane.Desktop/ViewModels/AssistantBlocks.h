#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Corvane::Desktop::ViewModels {

// One prose or fenced-code block of an answer.
struct AssistantBlock
{
    Q_GADGET
    Q_PROPERTY(bool isCode MEMBER isCode CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    bool isCode = false; // a fenced code block
    QString language;    // the word after the opening fence; "" for prose
    QString text;

    bool operator==(const AssistantBlock &) const = default;
    QString toString() const;
};

// One run of a prose text: plain, or inline code between backticks.
struct AssistantSpan
{
    Q_GADGET
    Q_PROPERTY(bool isCode MEMBER isCode CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    bool isCode = false;
    QString text;

    bool operator==(const AssistantSpan &) const = default;
    QString toString() const;
};

// The text functions of the conversation. An answer is shown as plain text in
// blocks, never as markup: only fences and backticks are read.
class AssistantBlocks
{
public:
    AssistantBlocks() = delete;

    // Prose and fenced code blocks. A fence opens on a line starting with three
    // backticks (an indented one is prose) and closes on a line that is three
    // backticks once trimmed; a fence still open at the end is code, so a
    // streaming answer shows its code as code at once. Prose is trimmed and
    // empty prose left out; code keeps its lines as they are.
    static QList<AssistantBlock> split(const QString &text);
    // Inline code between pairs of backticks; two backticks side by side are
    // plain text, and a lone one leaves the rest of the text plain.
    static QList<AssistantSpan> spans(const QString &text);
    // A tool call's JSON object as "name: value" lines (strings without quotes,
    // other values as written); any other text unchanged, a blank one as "".
    static QString argumentLines(const std::optional<QString> &json);
    // The gathered prose lines as one trimmed block, when not empty; clears them.
    static void addProse(QList<AssistantBlock> &blocks, QStringList &lines);
};

} // namespace Corvane::Desktop::ViewModels
