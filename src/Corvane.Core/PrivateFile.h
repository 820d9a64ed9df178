#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace Corvane::Core {

// Opens a file in the data folder for writing so that it is the user's alone
// (0600: nobody else may read it, whatever the umask) and so that nothing is
// ever written through a symbolic link someone placed at its name: such a link
// is refused, and whatever it points at stays untouched.
class PrivateFile
{
public:
    PrivateFile() = delete;

    // A file that must not exist yet (a temporary file, a crash report): refused
    // when anything at all is at the name, a link included. Made 0600.
    static std::unique_ptr<QFile> createNew(const QString &path, QIODevice::OpenMode mode = QIODevice::WriteOnly);

    // A file created when missing and kept when there (a log written to at its
    // end, a marker touched): refused when the name is a symbolic link. A new file
    // is 0600; an existing one loses whatever group and others may do with it.
    // `mode` takes WriteOnly or ReadWrite, with Append and Unbuffered.
    static std::unique_ptr<QFile> openOrCreate(const QString &path, QIODevice::OpenMode mode = QIODevice::WriteOnly);

    // True when a symbolic link is at the name (not followed; a dangling link counts).
    static bool isLink(const QString &path);

    // The reason given when a link is refused.
    static QString linkRefused();
};

} // namespace Corvane::Core
