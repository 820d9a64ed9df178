#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane::Core {

// Replaces a file so that a reader, a crash or a power cut sees either the old
// file whole or the new one whole, never a mix: the bytes go to a temporary file
// beside the target (target + "." + 32 random hex digits + ".tmp"), are flushed to
// the disk, and the temporary file is renamed over the target.
//
// The file is the user's alone (0600, in folders made 0700; see PrivateFile and
// PrivateFolder), and a symbolic link at the target's name is refused: nothing is
// written through it, and it stays.
class AtomicFile
{
public:
    AtomicFile() = delete;

    // Creates the target's folder (and its parents) when missing. Throws
    // IOException naming the step that failed; the temporary file is gone
    // afterwards in every case, and a failure leaves the old target untouched.
    static void write(const QString &path, const QByteArray &bytes);
};

} // namespace Corvane::Core
