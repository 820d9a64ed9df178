/*
 * Builds the CONTEXT block that travels as the last user message. Every context field is first
 * scrubbed through SecretScrubber. Fixed header lines and the task tail are always written whole.
 * The list sections share what is left of the budget: each is fitted with fit, cut at a line end,
 * while keeping some room back for the sections after it (at most maxReserve each). Line endings
 * are normalised last.
 */
#include "AssistantPrompt.h"

#include <Corvane.Core/Diagnostics/SecretScrubber.h>

#include <QList>

#include <algorithm>
#include <utility>

namespace Corvane::Assistant {

using Core::Diagnostics::SecretScrubber;

namespace {

bool isBlank(const std::optional<QString> &text)
{
    // Blank means absent or whitespace only, so such values are dropped rather than written as
    // empty lines.
    return !text || text->trimmed().isEmpty();
}

std::optional<QString> scrubbed(const std::optional<QString> &text)
{
    if (isBlank(text))
        return std::nullopt;
    return SecretScrubber::scrub(*text);
}

} // namespace

AssistantContext AssistantPrompt::scrub(const AssistantContext &context)
{
    // The tool stays present, as an empty string when absent, because the header always writes a
    // Tool line. Every other field goes through scrubbed, so blank ones become absent.
    return AssistantContext{SecretScrubber::scrub(context.tool.value_or(QString())),
                            scrubbed(context.platform),
                            scrubbed(context.dialect),
                            scrubbed(context.signedInAs),
                            scrubbed(context.server),
                            scrubbed(context.database),
                            scrubbed(context.target),
                            scrubbed(context.selection),
                            scrubbed(context.objects),
                            scrubbed(context.differences),
                            scrubbed(context.statistics),
                            scrubbed(context.rules),
                            scrubbed(context.output)};
}

void AssistantPrompt::line(QString &builder, const QString &label, const std::optional<QString> &value)
{
    if (isBlank(value))
        return;
    builder += label + QStringLiteral(": ") + value->trimmed() + u'\n';
}

QString AssistantPrompt::fit(const QString &value, qsizetype room)
{
    // Worked example: with room 1000 and a longer value, limit is 1000 - trimmingNote.size() - 1.
    // The search runs backwards from limit, so the kept text, the newline and the note together
    // take at most 1000 characters.
    if (value.size() <= room)
        return value;
    // Capping at size - 1 keeps the search start inside the string. Below zero is clamped to 0,
    // which leaves no usable line end.
    const qsizetype limit = std::min(value.size() - 1, std::max<qsizetype>(room - trimmingNote.size() - 1, 0));
    const qsizetype cut = value.lastIndexOf(u'\n', limit);
    // A newline only at position 0, or none at all, keeps nothing of the value. The note alone may
    // then exceed the room.
    if (cut > 0)
        return value.left(cut) + u'\n' + trimmingNote;
    return trimmingNote;
}

QString AssistantPrompt::contextBlock(const AssistantContext &original, const std::optional<QString> &task)
{
    const AssistantContext context = scrub(original);

    QString head = QStringLiteral("CONTEXT\nTool: ") + context.tool.value_or(QString()) + u'\n';
    line(head, QStringLiteral("Platform"), context.platform);
    line(head, QStringLiteral("Dialect"), context.dialect);
    line(head, QStringLiteral("Signed in as"), context.signedInAs);
    // Server and database share one Connection line. Scrubbing has already made blank ones absent,
    // so no bare "server " part appears.
    if (context.server || context.database) {
        QStringList parts;
        if (context.server)
            parts.append(QStringLiteral("server ") + *context.server);
        if (context.database)
            parts.append(QStringLiteral("database ") + *context.database);
        head += QStringLiteral("Connection: ") + parts.join(QStringLiteral(", ")) + u'\n';
    }
    line(head, QStringLiteral("Target"), context.target);
    line(head, QStringLiteral("Selection"), context.selection);

    const QString taskText = task ? SecretScrubber::scrub(*task).trimmed() : QString();
    const QString tail = QStringLiteral("Task: ") + taskText + QStringLiteral("\nEND CONTEXT");

    // Room can be negative when the header and tail alone pass the budget. Then no non-empty
    // section qualifies below, and the block is just head plus tail.
    const qsizetype room = budget - head.size() - tail.size();

    QList<std::pair<QString, QString>> sections;
    const std::pair<QString, const std::optional<QString> *> candidates[] = {
        {QStringLiteral("Objects"), &context.objects},       {QStringLiteral("Differences"), &context.differences},
        {QStringLiteral("Statistics"), &context.statistics}, {QStringLiteral("Rules"), &context.rules},
        {QStringLiteral("Output"), &context.output}};
    for (const auto &[label, value] : candidates)
        if (!isBlank(*value))
            sections.append({label, (*value)->trimmed()});

    // A later section keeps some room for itself, so that a huge first list
    // cannot crowd out the ones after it.
    QString body;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        qsizetype reserve = 0;
        for (qsizetype later = i + 1; later < sections.size(); ++later)
            reserve += std::min(sections[later].first.size() + sections[later].second.size() + 3, maxReserve);
        const auto &[label, value] = sections[i];
        const qsizetype available = room - body.size() - reserve - label.size() - 3;
        // A section that neither fits whole nor has room beyond the note's length is skipped
        // entirely rather than shown as a bare note.
        if (value.size() <= available || available > trimmingNote.size())
            body += label + QStringLiteral(":\n") + fit(value, available) + u'\n';
    }

    QString block = head + body + tail;
    // Normalising after the size checks can only shorten the block, so the budget still holds.
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return block;
}

} // namespace Corvane::Assistant
