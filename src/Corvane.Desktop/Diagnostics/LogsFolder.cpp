#include "LogsFolder.h"

#include "ScreenErrors.h"

#include <Corvane.Core/CorvanePaths.h>

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace Corvane::Desktop::Diagnostics {

QString LogsFolder::path()
{
    return Core::CorvanePaths::appDataFolder() + QStringLiteral("/logs");
}

QCoro::Task<void> LogsFolder::openAsync(QPointer<QWindow> window)
{
    if (!window)
        co_return;
    const QString folder = path();
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void LogsFolder::open(QWindow *window)
{
    ScreenErrors::spawn(openAsync(window), QStringLiteral("Opening the logs folder"));
}

} // namespace Corvane::Desktop::Diagnostics
