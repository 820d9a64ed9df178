#pragma once

#include "../AssistantReply.h"

#include <QLatin1String>
#include <QString>

#include <map>
#include <optional>

namespace Corvane::Assistant::Providers {

// What one streamed answer gathers while its events are read, one after the
// other, and the reply it makes at the end.
struct StreamedReply
{
    struct Call
    {
        QString id;
        QString name;
        QString arguments; // the pieces as they came, unchecked
    };

    explicit StreamedReply(QString model)
        : model(std::move(model)) {}

    QString text;  // every piece in the order received
    QString model; // the settings' model until the stream names one
    qint32 inputTokens = 0;
    qint32 outputTokens = 0;
    std::optional<QString> stopReason;
    std::map<qint32, Call> calls; // by index, so calls come out in index order

    // Refused when the stop reason is the vendor's refusal; a call that got no
    // arguments has "{}"; no calls at all leaves Calls absent.
    AssistantReply reply(QLatin1String refusal) const;
};

} // namespace Corvane::Assistant::Providers
