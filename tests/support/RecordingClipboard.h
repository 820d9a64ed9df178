#pragma once

// The clipboard of the application's view-model tests: notes every text put on
// it, or fails as a machine without a clipboard tool does.

#include <Corvane.Core/Error.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace CorvaneTest {

class RecordingClipboard
{
public:
    // Every text written, in order.
    QStringList texts;
    // When set, every write fails with this message.
    std::optional<QString> failure;

    // The writer for the service hub; the clipboard must outlive it.
    std::function<void(const QString &)> writer()
    {
        return [this](const QString &text) {
            if (failure)
                throw Corvane::Core::InvalidOperationException(*failure);
            texts.append(text);
        };
    }
};

} // namespace CorvaneTest
