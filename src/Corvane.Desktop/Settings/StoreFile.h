#pragma once

#include <QString>

namespace Corvane::Desktop::Settings {

// The desktop's small files: written whole or not at all, and a file that could
// not be read kept aside for whoever wants to see what was in it.
class StoreFile
{
public:
    StoreFile() = delete;

    // Writes the text as UTF-8 (no byte-order mark) through a temporary file
    // beside the target that is flushed to disk and renamed over it; creates the
    // folder when missing. The file is private and never written through a
    // link (Core::AtomicFile). Throws Core::IOException; no temporary file stays.
    static void write(const QString &path, const QString &text);

    // Copies the file to path + ".damaged", replacing an earlier copy the way
    // write() replaces a file. A copy that fails is not reported: the copy is a
    // courtesy, the defaults go on.
    static void keepDamaged(const QString &path);
};

} // namespace Corvane::Desktop::Settings
