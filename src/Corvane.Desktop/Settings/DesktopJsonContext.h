#pragma once

#include "DesktopSettings.h"

#include <Corvane.Core/Error.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace Corvane::Desktop::Settings {

// "desktop.json" could not be read as settings: not JSON, or a value of the
// wrong kind where a setting stands.
class DesktopJsonException : public Core::Error
{
public:
    using Error::Error;
};

// The text of "desktop.json", both ways.
//
// Written: one object with the five members in a fixed order, two spaces of
// indentation, "\n" line ends and no line end after the closing brace; none is
// written as null; every character outside printable ASCII is a \u escape, so
// the file is plain ASCII.
//
// Read: strict JSON (no comments, no trailing commas) in UTF-8, or in UTF-16 or
// UTF-32 when a byte-order mark says so. Members match by exact name; others are
// ignored; a missing member keeps its default. "theme" is a name in any letter
// case or the number of a choice.
class DesktopJsonContext
{
public:
    DesktopJsonContext() = delete;

    static QString serialize(const DesktopSettings &settings);

    // None when the file holds the JSON null. Throws DesktopJsonException for
    // anything that is not settings.
    static std::optional<DesktopSettings> deserialize(const QByteArray &bytes);

    // The bytes as text: a byte-order mark of UTF-8, UTF-16 or UTF-32 selects
    // that encoding and is dropped; otherwise UTF-8. Bad sequences become U+FFFD.
    static QString decode(const QByteArray &bytes);
};

} // namespace Corvane::Desktop::Settings
