/*
 * Opens the logs folder under the application data folder in the desktop's file manager, creating
 * it first. open() hands the coroutine to ScreenErrors::spawn, so a click need not await it.
 */
#include "LogsFolder.h"

#include "ScreenErrors.h"

#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Core/IOException.h>
#include <Corvane.Core/PrivateFolder.h>

#include <QDesktopServices>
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
    try {
        Core::PrivateFolder::create(folder);
    } catch (const Core::IOException &) {
        // Opened all the same: the file manager tells the user what is wrong.
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void LogsFolder::open(QWindow *window)
{
    // The label names the action in whatever report a thrown error produces.
    ScreenErrors::spawn(openAsync(window), QStringLiteral("Opening the logs folder"));
}

} // namespace Corvane::Desktop::Diagnostics
