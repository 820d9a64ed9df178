/*
 * Opens a file for writing with POSIX calls, never through a symbolic link, and leaves it with no
 * group or other permissions. Both openers build flags in accessFlags, open through openOrThrow,
 * then hand the descriptor to finish, which checks it is a regular file, narrows its mode, clears
 * O_NONBLOCK and wraps it in a QFile that owns it. Any failure closes the descriptor and throws an
 * IOException naming the path.
 */
#include "PrivateFile.h"

#include "IOException.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane::Core {

namespace {

constexpr mode_t OwnerOnly = 0600;
constexpr mode_t GroupAndOthers = 077;

IOException failed(const QString &path, const QString &reason)
{
    return IOException(QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason));
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

int accessFlags(QIODevice::OpenMode mode)
{
    // ReadWrite contains ReadOnly, so it asks for O_RDWR; every other mode opens write-only.
    int flags = mode.testFlag(QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (mode.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    // O_NONBLOCK: a FIFO placed at the name must not hold the program up until
    // someone reads it; it is refused below like anything else but a file.
    return flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}

int openOrThrow(const QString &path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    // OwnerOnly applies only when O_CREAT actually creates the file, and the umask may narrow it
    // further; finish sets the final mode.
    const int handle = ::open(name.constData(), flags, OwnerOnly);
    if (handle >= 0)
        return handle;
    const int error = errno;
    // O_NOFOLLOW answers ELOOP for a link; O_EXCL answers EEXIST, also for a link.
    if (error == ELOOP || (error == EEXIST && PrivateFile::isLink(path)))
        throw failed(path, PrivateFile::linkRefused());
    throw failed(path, systemError(error));
}

// Makes the open file 0600 at most, and hands it over as a QFile that closes it.
std::unique_ptr<QFile> finish(int handle, const QString &path, QIODevice::OpenMode mode, bool created)
{
    const auto refuse = [&](const QString &reason) {
        ::close(handle);
        return failed(path, reason);
    };
    struct stat status{};
    if (::fstat(handle, &status) != 0)
        throw refuse(systemError(errno));
    if (!S_ISREG(status.st_mode))
        throw refuse(QStringLiteral("it is not a regular file"));
    // A new file is forced to 0600 even if the umask narrowed it; an existing 0644 file becomes
    // 0600, and a 0700 one stays 0700.
    const mode_t wanted = created ? OwnerOnly : (status.st_mode & 07777 & ~GroupAndOthers);
    if ((status.st_mode & 07777) != wanted && ::fchmod(handle, wanted) != 0)
        throw refuse(systemError(errno));
    const int flags = ::fcntl(handle, F_GETFL);
    // Non-blocking was needed only while opening; writes through the QFile must block.
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw refuse(systemError(errno));

    auto file = std::make_unique<QFile>(path);
    // Once opened, the QFile closes the descriptor itself.
    if (!file->open(handle, mode, QFileDevice::AutoCloseHandle)) {
        const QString reason = file->errorString();
        ::close(handle);
        throw failed(path, reason);
    }
    return file;
}

} // namespace

std::unique_ptr<QFile> PrivateFile::createNew(const QString &path, QIODevice::OpenMode mode)
{
    const int handle = openOrThrow(path, accessFlags(mode) | O_CREAT | O_EXCL);
    return finish(handle, path, mode, true);
}

std::unique_ptr<QFile> PrivateFile::openOrCreate(const QString &path, QIODevice::OpenMode mode)
{
    const int handle = openOrThrow(path, accessFlags(mode) | O_CREAT);
    return finish(handle, path, mode, false);
}

bool PrivateFile::isLink(const QString &path)
{
    struct stat status{};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

QString PrivateFile::linkRefused()
{
    return QStringLiteral("it is a symbolic link, and nothing is written through one");
}

} // namespace Corvane::Core
