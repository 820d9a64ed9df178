#include "AtomicFile.h"

#include "IOException.h"
#include "PrivateFile.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace Corvane::Core {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Makes the rename survive a power cut; a failure here leaves the new file
// complete, so it is not reported.
void syncFolder(const QString &folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

} // namespace

void AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString folder = QFileInfo(path).absolutePath();
    PrivateFolder::create(folder);

    const auto failed = [&](const QString &reason) {
        return IOException(QStringLiteral("%1 could not be written: %2").arg(shown, reason));
    };
    // rename(2) would replace the link rather than write through it, but a link
    // where the file should be is someone else's doing: refused, not removed.
    if (PrivateFile::isLink(path))
        throw failed(PrivateFile::linkRefused());

    // The random name is never expected to exist: a file or link someone placed
    // there is refused, and it is neither written through nor removed.
    const QString temporaryPath = path + u'.' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const std::unique_ptr<QFile> temporary = PrivateFile::createNew(temporaryPath);
    auto removeTemporary = qScopeGuard([&] { QFile::remove(temporaryPath); });
    if (temporary->write(bytes) != bytes.size() || !temporary->flush())
        throw failed(temporary->errorString());
    if (::fsync(temporary->handle()) != 0)
        throw failed(systemError(errno));
    temporary->close();

    // QFile::rename() refuses to replace a file; rename(2) replaces it atomically,
    // and the file keeps the temporary file's mode, 0600.
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw failed(systemError(errno));
    removeTemporary.dismiss();
    syncFolder(folder);
}

} // namespace Corvane::Core
