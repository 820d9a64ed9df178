#include "PrivateFolder.h"

#include "IOException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane::Core {

namespace {

constexpr mode_t OwnerOnly = 0700;
constexpr mode_t GroupAndOthers = 077;
constexpr mode_t GroupAndOthersWrite = 022;
// Deeper than anything this system makes; a loop of bind mounts ends here.
constexpr int deepest = 16;

void tightenOpen(int handle, const struct stat &status)
{
    if (status.st_uid != ::geteuid() || (status.st_mode & GroupAndOthers) == 0)
        return;
    ::fchmod(handle, status.st_mode & 07777 & ~GroupAndOthers);
}

// Everything is opened relative to its folder's handle and without following a
// link, so a link put in while this runs cannot lead it anywhere else.
void tightenTree(int folder, int depth)
{
    const int listed = ::dup(folder);
    if (listed < 0)
        return;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const int handle = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0)
            continue;
        struct stat status{};
        if (::fstat(handle, &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
            tightenOpen(handle, status);
            if (S_ISDIR(status.st_mode) && depth < deepest)
                tightenTree(handle, depth + 1);
        }
        ::close(handle);
    }
    ::closedir(entries);
}

} // namespace

void PrivateFolder::create(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray name = QFile::encodeName(absolute);
    const auto failed = [&](int error) {
        return IOException(QStringLiteral("The folder %1 could not be created: %2")
                               .arg(QDir::toNativeSeparators(absolute), QString::fromLocal8Bit(std::strerror(error))));
    };

    // From the root down: mkdir(2) answers EEXIST for a folder that is there,
    // also where this user may not create one.
    for (qsizetype end = name.indexOf('/', 1);; end = name.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? name : name.left(end);
        if (::mkdir(part.constData(), OwnerOnly) != 0 && errno != EEXIST)
            throw failed(errno);
        if (end < 0)
            break;
    }

    const int handle = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        throw failed(errno);
    struct stat status{};
    if (::fstat(handle, &status) == 0)
        tightenOpen(handle, status);
    ::close(handle);
}

void PrivateFolder::tighten(const QString &path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    struct stat status{};
    if (::fstat(handle, &status) == 0) {
        tightenOpen(handle, status);
        tightenTree(handle, 1);
    }
    ::close(handle);
}

void PrivateFolder::requireOwn(const QString &path)
{
    // The folder named, wherever a link there leads: that is the one whose files
    // are read. A folder that is not there yet is made the user's own when the
    // first file is written.
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return;
    if (const auto reason = notOwnReason(path, status.st_uid, status.st_mode, ::geteuid()))
        throw IOException(*reason);
}

std::optional<QString> PrivateFolder::notOwnReason(const QString &path, uid_t owner, mode_t mode, uid_t user)
{
    const QString folder = QDir::toNativeSeparators(path);
    if (owner != user)
        return QStringLiteral("The data folder %1 belongs to another user (user id %2), so its settings cannot be "
                              "trusted and nothing is read from it or written to it. Make the folder yours, or "
                              "remove it to start afresh.")
            .arg(folder, QString::number(owner));
    if (mode & GroupAndOthersWrite)
        return QStringLiteral("Other users can write to the data folder %1 (its permissions are %2 and could not be "
                              "made 0700), so its settings cannot be trusted and nothing is read from it or written "
                              "to it. Make the folder 0700 (chmod 700).")
            .arg(folder, QString::number(mode & 07777, 8).rightJustified(4, u'0'));
    return std::nullopt;
}

} // namespace Corvane::Core
