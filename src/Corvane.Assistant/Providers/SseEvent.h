#pragma once

#include <QString>

#include <optional>

namespace Corvane::Assistant::Providers {

// One server-sent event.
struct SseEvent
{
    // The value of the event's last "event:" line; absent when it had none.
    std::optional<QString> name;
    // The event's "data:" values joined with "\n"; may be empty.
    QString data;

    bool operator==(const SseEvent &) const = default;
    QString toString() const;
};

} // namespace Corvane::Assistant::Providers
