#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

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

    // The folder, when it is there, must be the user's own and closed to writes by
    // group and others (after tighten): anyone who may write to it can put
    // settings there that the user never chose. Throws IOException saying why,
    // naming the folder.
    static void requireOwn(const QString &path);
    // Why a folder with this owner and mode is not `user`'s own; none when it is.
    static std::optional<QString> notOwnReason(const QString &path, uid_t owner, mode_t mode, uid_t user);
};

} // namespace Corvane::Core
