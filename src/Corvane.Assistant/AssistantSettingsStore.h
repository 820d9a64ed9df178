#pragma once

#include "AssistantSettings.h"
#include "AssistantSettingsFile.h"

#include <QMap>
#include <QString>

#include <optional>

namespace Corvane::Assistant {

// The assistant settings in "assistant.json" (in the application's data folder).
// The API key is never written here: AssistantSecrets keeps it.
class AssistantSettingsStore
{
public:
    static inline const QString fileName = QStringLiteral("assistant.json");

    explicit AssistantSettingsStore(QString path);

    // The file's full path, shown by the settings dialog.
    const QString &path() const { return m_path; }

    // The saved settings, not validated; none when the file is missing, is not
    // JSON of the expected shape, holds null, or names no known provider.
    // A file that exists but cannot be read throws Core::Error.
    std::optional<AssistantSettings> load() const;
    // The endpoint saved for each provider, as written: the saved provider's
    // "endpoint", and for the other the one it had when it was last saved. A
    // provider without one is left out; empty when load() gives none.
    QMap<AssistantProvider, QString> endpoints() const;
    // Validates (AssistantException, nothing written), writes the file and
    // returns the checked settings. The endpoint saved for the other provider is
    // kept for it. A file that cannot be read or written throws Core::Error.
    AssistantSettings save(const AssistantSettings &settings) const;

private:
    // The file as written, with the provider it names; none as for load().
    struct Saved
    {
        AssistantProvider provider;
        AssistantSettingsFile file;
    };
    std::optional<Saved> read() const;

    QString m_path;
};

} // namespace Corvane::Assistant
