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

namespace {

constexpr AssistantProvider Providers[] = {AssistantProvider::Anthropic, AssistantProvider::OpenAI};

// The name a provider has in the file: "anthropic" or "openai".
QString fileNameOf(AssistantProvider provider)
{
    return AssistantSettings::nameOf(provider).toLower();
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

std::optional<AssistantSettingsStore::Saved> AssistantSettingsStore::read() const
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
    return Saved{*provider, std::move(*saved)};
}

std::optional<AssistantSettings> AssistantSettingsStore::load() const
{
    const std::optional<Saved> saved = read();
    if (!saved)
        return std::nullopt;
    AssistantSettings settings;
    settings.provider = saved->provider;
    if (!isBlank(saved->file.endpoint))
        settings.endpoint = saved->file.endpoint;
    if (saved->file.model)
        settings.model = *saved->file.model;
    else
        settings.model = saved->provider == AssistantProvider::OpenAI ? QStringLiteral("")
                                                                      : AssistantSettings::defaultAnthropicModel;
    return settings;
}

QMap<AssistantProvider, QString> AssistantSettingsStore::endpoints() const
{
    QMap<AssistantProvider, QString> endpoints;
    const std::optional<Saved> saved = read();
    if (!saved)
        return endpoints;
    for (const AssistantProvider provider : Providers) {
        // "endpoint" belongs to the provider it was saved with, also in a file
        // written before the others' were kept.
        const std::optional<QString> endpoint = provider == saved->provider
                                                    ? saved->file.endpoint
                                                    : saved->file.endpoints.value(fileNameOf(provider));
        if (!isBlank(endpoint))
            endpoints.insert(provider, *endpoint);
    }
    return endpoints;
}

AssistantSettings AssistantSettingsStore::save(const AssistantSettings &settings) const
{
    const AssistantSettings checked = settings.checked();
    // A file that cannot be read has no endpoints to keep; it must not stop the
    // save that replaces it.
    std::optional<Saved> before;
    try {
        before = read();
    } catch (const Core::Error &) {
    }

    AssistantSettingsFile content;
    content.provider = checked.providerName().toLower();
    content.endpoint = checked.endpoint;
    content.model = checked.model;
    // The provider saved before keeps its endpoint for when it is chosen again;
    // entries of names this version does not know stay as they are.
    if (before) {
        content.endpoints = before->file.endpoints;
        if (!isBlank(before->file.endpoint))
            content.endpoints.insert(fileNameOf(before->provider), *before->file.endpoint);
        else
            content.endpoints.remove(fileNameOf(before->provider));
    }
    content.endpoints.remove(*content.provider);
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
