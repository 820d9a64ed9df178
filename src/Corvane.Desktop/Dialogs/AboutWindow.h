#pragma once

#include <QString>

#include <optional>

class QQuickWindow;

namespace Corvane::Desktop::Dialogs {

// The about box: the application's name, version and a note, with the product's
// web site and the support address as links.
class AboutWindow
{
public:
    AboutWindow() = delete;

    // Shows the box window-modal over the owner; it deletes itself once closed.
    // With no version, "Version unknown" is shown. Returns the window.
    static QQuickWindow *show(QQuickWindow *owner, const QString &name, const QString &note,
                              const std::optional<QString> &version = buildVersion());

    // The application's version in three parts (major.minor.patch), from the
    // build; none when the build has none.
    static std::optional<QString> buildVersion();
    // Any version text in three parts; none when it is not a version.
    static std::optional<QString> threeParts(const QString &version);
};

} // namespace Corvane::Desktop::Dialogs
