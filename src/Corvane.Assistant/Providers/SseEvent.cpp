/*
 * Gives an event a readable text form, with its name and its data.
 */
#include "SseEvent.h"

#include "../RecordText.h"

namespace Corvane::Assistant::Providers {

QString SseEvent::toString() const
{
    return RecordText("SseEvent").field("Name", name).field("Data", data).toString();
}

} // namespace Corvane::Assistant::Providers
