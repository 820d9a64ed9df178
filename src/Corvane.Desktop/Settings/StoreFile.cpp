/*
 * Thin wrappers over Core::AtomicFile: write() encodes the text as UTF-8 and writes it whole, and
 * keepDamaged() copies a file's raw bytes to a file beside it.
 */
#include "StoreFile.h"

#include <Corvane.Core/AtomicFile.h>
#include <Corvane.Core/IOException.h>

#include <QFile>

namespace Corvane::Desktop::Settings {

void StoreFile::write(const QString &path, const QString &text)
{
    Core::AtomicFile::write(path, text.toUtf8());
}

void StoreFile::keepDamaged(const QString &path)
{
    QFile source(path);
    // A source that cannot be opened or fully read leaves no copy and raises nothing.
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return;
    try {
        Core::AtomicFile::write(path + QStringLiteral(".damaged"), bytes);
    } catch (const Core::IOException &) {
        // The copy is a courtesy: the defaults go on without it.
    }
}

} // namespace Corvane::Desktop::Settings
