#pragma once

#include "DesktopSettings.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace Corvane::Desktop::Settings {

// The one keeper of "desktop.json" and of the settings in force. Made once at
// start-up, before anything else, and shared; used on the UI thread only.
//
// Followers (the theme, the diagnostics log, the main view model) add a handler
// once; every successful save runs the handlers in the order they were added,
// before save() returns, and a handler's failure comes out of save(). (A Qt
// signal is not used for this: an exception may not pass through Qt's signal
// delivery.)
class SettingsStore
{
public:
    using Handler = std::function<void(const SettingsStore &sender)>;

    // Reads the file at once; an unreadable file (not a damaged one) throws
    // Core::IOException.
    explicit SettingsStore(QString path);
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    const QString &path() const noexcept { return m_path; }
    const DesktopSettings &current() const noexcept { return m_current; }

    // The settings in the file, without making them current. No file, or the
    // JSON null: the defaults. A file that is not settings is copied to
    // path + ".damaged" and the defaults are returned; the file stays until the
    // next save replaces it. A file that cannot be read throws Core::IOException.
    DesktopSettings load() const;

    // Writes the file, makes the settings current and runs the handlers. A failed
    // write throws Core::IOException and changes nothing: the file, current() and
    // the followers keep the old settings.
    void save(const DesktopSettings &settings);

    // Adds a handler for every later save. With a context object, the handler is
    // dropped once the context is destroyed.
    void onChanged(const QObject *context, Handler handler);

private:
    struct Follower
    {
        QPointer<const QObject> context;
        bool hasContext = false;
        Handler handler;
    };

    QString m_path;
    DesktopSettings m_current;
    std::vector<Follower> m_followers;
};

} // namespace Corvane::Desktop::Settings
