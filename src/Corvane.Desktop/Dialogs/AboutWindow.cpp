/*
 * Opens the about box from its QML file over an owner window, giving it the name, note, version
 * text and the product's links as initial properties. The default version is the build's version
 * text reduced to three parts.
 */
#include "AboutWindow.h"

#include <Corvane.Core/CorvaneLinks.h>
#include <Corvane.Desktop/Views/OwnedWindow.h>

#include <QQuickWindow>
#include <QVersionNumber>

namespace Corvane::Desktop::Dialogs {

QQuickWindow *AboutWindow::show(QQuickWindow *owner, const QString &name, const QString &note,
                                const std::optional<QString> &version)
{
    using Core::CorvaneLinks;
    QQuickWindow *window = Views::OwnedWindow::create(
        owner, QStringLiteral("Dialogs/AboutWindow.qml"),
        {{QStringLiteral("name"), name},
         {QStringLiteral("note"), note},
         {QStringLiteral("version"), version.value_or(QString())},
         {QStringLiteral("websiteDomain"), CorvaneLinks::websiteDomain()},
         {QStringLiteral("website"), CorvaneLinks::website()},
         {QStringLiteral("supportAddress"), CorvaneLinks::supportAddress()},
         // Without a version the subject is the name and a space, which the link trims.
         {QStringLiteral("supportLink"), CorvaneLinks::supportMail(name + u' ' + version.value_or(QString()))}});
    // Closing hides the window; it is not needed after that.
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        // deleteLater waits for the event loop, because this runs inside the window's own signal.
        if (!visible)
            window->deleteLater();
    });
    Views::OwnedWindow::show(window, owner, Qt::WindowModal);
    return window;
}

std::optional<QString> AboutWindow::buildVersion()
{
    return threeParts(QStringLiteral(CORVANE_VERSION));
}

std::optional<QString> AboutWindow::threeParts(const QString &version)
{
    qsizetype end = 0;
    const QVersionNumber number = QVersionNumber::fromString(version, &end);
    // end is where parsing stopped: "1.2.3-beta" stops at 5 of 10 characters and is refused, while
    // an empty text gives a null number.
    if (number.isNull() || end != version.size())
        return std::nullopt;
    return QStringLiteral("%1.%2.%3").arg(number.majorVersion()).arg(number.minorVersion()).arg(number.microVersion());
}

} // namespace Corvane::Desktop::Dialogs
