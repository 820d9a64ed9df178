#include "AtomicFile.h"

#include "IOException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    std::error_code created;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), created);
    if (created)
        throw IOException(QStringLiteral("The folder %1 could not be created: %2")
                              .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(created.message())));

    const QString temporaryPath = path + u'.' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const auto removeTemporary = qScopeGuard([&] { QFile::remove(temporaryPath); });
    const auto failed = [&](const QString &reason) {
        return IOException(QStringLiteral("%1 could not be written: %2").arg(shown, reason));
    };

    // NewOnly: the random name is never expected to exist, and a file or link
    // someone placed there is not written through.
    QFile temporary(temporaryPath);
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw failed(temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        throw failed(temporary.errorString());
    if (::fsync(temporary.handle()) != 0)
        throw failed(systemError(errno));
    temporary.close();

    // QFile::rename() refuses to replace a file; rename(2) replaces it atomically.
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw failed(systemError(errno));
    syncFolder(folder);
}

} // namespace Corvane::Core
