/*
 * Reads the settings once when constructed and keeps them as current(). save() writes the file
 * first and only then replaces the current settings and runs the followers added through
 * onChanged(). load() gives the defaults for a missing file or the JSON null, and sets a damaged
 * file aside through StoreFile.
 */
#include "SettingsStore.h"

#include "DesktopJsonContext.h"
#include "StoreFile.h"

#include <Corvane.Core/IOException.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Corvane::Desktop::Settings {

SettingsStore::SettingsStore(QString path)
    : m_path(std::move(path))
    , m_current(load())
{
}

DesktopSettings SettingsStore::load() const
{
    const QFileInfo info(m_path);
    if (!info.exists() || info.isDir())
        return {};
    QFile file(m_path);
    const auto unreadable = [&] {
        return Core::IOException(QStringLiteral("The settings in %1 could not be read: %2")
                                     .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    try {
        return DesktopJsonContext::deserialize(bytes).value_or(DesktopSettings());
    } catch (const DesktopJsonException &) {
        StoreFile::keepDamaged(m_path);
        return {};
    }
}

void SettingsStore::save(const DesktopSettings &settings)
{
    StoreFile::write(m_path, DesktopJsonContext::serialize(settings));
    m_current = settings;
    // A handler may add another; the new one hears from the next save on.
    const std::vector<Follower> followers = m_followers;
    for (const Follower &follower : followers)
        if (!follower.hasContext || follower.context)
            follower.handler(*this);
}

void SettingsStore::onChanged(const QObject *context, Handler handler)
{
    m_followers.push_back(Follower{context, context != nullptr, std::move(handler)});
}

} // namespace Corvane::Desktop::Settings
