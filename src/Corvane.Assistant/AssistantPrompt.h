#pragma once

#include "AssistantContext.h"

#include <QString>

#include <optional>

namespace Corvane::Assistant {

// The CONTEXT block: one plain-text message that tells the model what the host
// application shows, scrubbed of secrets, bounded in size, with long lists cut
// at line ends so that every listed object stays whole.
class AssistantPrompt
{
public:
    AssistantPrompt() = delete;

    // The most characters the block aims at (the fixed lines are never cut).
    static constexpr qsizetype budget = 32768;
    // The most room a later section keeps for itself while an earlier one is fitted.
    static constexpr qsizetype maxReserve = 2048;
    // Appended where a section was cut (135 characters).
    static inline const QString trimmingNote = QStringLiteral(
        "(the list is trimmed here, as it was too long; it keeps the selection and what it links to; ask for a "
        "missing object rather than guess)");

    // The block for the context and the task, at most `budget` characters unless
    // the fixed lines alone are longer.
    static QString contextBlock(const AssistantContext &context, const std::optional<QString> &task);
    // A scrubbed copy: the tool always present ("" when absent), every other
    // field absent when absent or blank.
    static AssistantContext scrub(const AssistantContext &context);
    // label + ": " + the value trimmed + "\n"; nothing for an absent or blank value.
    static void line(QString &builder, const QString &label, const std::optional<QString> &value);
    // The value cut at a line end so that it and the trimming note fit the room;
    // the note alone when no line end allows that.
    static QString fit(const QString &value, qsizetype room);
};

} // namespace Corvane::Assistant
