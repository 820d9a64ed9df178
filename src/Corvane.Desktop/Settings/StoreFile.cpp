#include "StoreFile.h"

#include <Corvane.Core/AtomicFile.h>

#include <QFile>

#include <filesystem>
#include <system_error>

namespace Corvane::Desktop::Settings {

void StoreFile::write(const QString &path, const QString &text)
{
    Core::AtomicFile::write(path, text.toUtf8());
}

void StoreFile::keepDamaged(const QString &path)
{
    const std::filesystem::path source(QFile::encodeName(path).toStdString());
    std::filesystem::path copy = source;
    copy += ".damaged";
    std::error_code ignored;
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ignored);
}

} // namespace Corvane::Desktop::Settings
