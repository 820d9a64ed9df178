#pragma once

#include <QString>

namespace Corvane::Core {

// The data folder and every folder in it are the user's alone (0700): nobody
// else may list, read or add anything there, whatever the umask.
class PrivateFolder
{
public:
    PrivateFolder() = delete;

    // Creates the folder and each missing parent 0700. A folder that was there
    // already loses whatever group and others may do in it; its parents are left
    // as they are. Throws IOException.
    static void create(const QString &path);

    // Takes from the folder, and from every file and folder in it at any depth,
    // whatever group and others may do, and never adds a permission: files an
    // earlier version left readable become the user's alone. A symbolic link in
    // it is neither followed nor changed; what cannot be changed is left as it
    // is, and a missing folder is no error.
    static void tighten(const QString &path);
};

} // namespace Corvane::Core
