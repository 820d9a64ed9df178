#include "AssistantSettingsStore.h"

#include "AssistantJsonContext.h"

#include <Corvane.Core/AtomicFile.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/IOException.h>
#include <Corvane.Core/Json.h>

#include <QDir>
#include <QFile>

namespace Corvane::Assistant {

AssistantSettingsStore::AssistantSettingsStore(QString path)
    : m_path(std::move(path))
{
}

std::optional<AssistantSettings> AssistantSettingsStore::load() const
{
    QFile file(m_path);
    if (!file.exists())
        return std::nullopt;
    const auto unreadable = [&] {
        return Core::Error(QStringLiteral("The assistant settings in %1 could not be read: %2")
                               .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Read as text first, so that a stray invalid byte inside a string becomes a
    // replacement character rather than a refused file.
    bytes = QString::fromUtf8(bytes).toUtf8();

    std::optional<AssistantSettingsFile> saved;
    try {
        saved = AssistantJsonContext::deserialize(bytes);
    } catch (const Core::Json::json::exception &) {
        return std::nullopt;
    }
    if (!saved)
        return std::nullopt;
    const std::optional<AssistantProvider> provider = AssistantSettings::parse(saved->provider);
    if (!provider)
        return std::nullopt;

    AssistantSettings settings;
    settings.provider = *provider;
    if (saved->endpoint && !saved->endpoint->trimmed().isEmpty())
        settings.endpoint = saved->endpoint;
    if (saved->model)
        settings.model = *saved->model;
    else
        settings.model = *provider == AssistantProvider::OpenAI ? QStringLiteral("")
                                                                : AssistantSettings::defaultAnthropicModel;
    return settings;
}

AssistantSettings AssistantSettingsStore::save(const AssistantSettings &settings) const
{
    const AssistantSettings checked = settings.checked();

    AssistantSettingsFile content;
    content.provider = checked.providerName().toLower();
    content.endpoint = checked.endpoint;
    content.model = checked.model;
    const QByteArray text = AssistantJsonContext::serialize(content) + '\n';

    // The new file replaces the old one only once it is whole, so a save cut
    // short leaves the earlier settings rather than half a file.
    try {
        Core::AtomicFile::write(m_path, text);
    } catch (const Core::IOException &failure) {
        throw Core::Error(QStringLiteral("The assistant settings could not be saved: %1").arg(failure.message()),
                          std::current_exception());
    }
    return checked;
}

} // namespace Corvane::Assistant
