#include "CorvanePaths.h"

#include <QDir>

namespace Corvane::Core {

QString CorvanePaths::appDataFolder()
{
    // A relative XDG_DATA_HOME is invalid by the XDG rules and would make the
    // folder depend on the working directory, so it counts as unset.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Corvane"));
}

} // namespace Corvane::Core
