#pragma once

#include "AssistantSettings.h"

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
    // Validates (AssistantException, nothing written), writes the file and
    // returns the checked settings. A file that cannot be written throws Core::Error.
    AssistantSettings save(const AssistantSettings &settings) const;

private:
    QString m_path;
};

} // namespace Corvane::Assistant
