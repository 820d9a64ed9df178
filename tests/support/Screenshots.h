#pragma once

// Screenshots of a view in both themes, for people to look at: every view test
// calls saveScreenshots() once with representative data,
//     CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(window, "settings"));
// and finds screenshots/settings-light.png and -dark.png under the build tree.
// Each screenshot also passes the contrast check (Contrast.h): what people are
// to look at, every text of it readable.

#include "Contrast.h"
#include "Desktop.h"
#include "VerifyEmpty.h"

#include <Corvane.Desktop/Themes/Theme.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <memory>

namespace CorvaneTest {

inline QString screenshotFolder()
{
    return QStringLiteral(CORVANE_SCREENSHOT_DIR);
}

namespace detail {

// Why the image is not a screenshot, or nothing.
inline QString emptiness(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return QStringLiteral("the render gave no image");
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return {};
    return QStringLiteral("the render is one colour: nothing was drawn");
}

} // namespace detail

// Renders the window in the light theme and then the dark one and writes both
// PNGs; the theme asked for before is put back. The window need not be shown.
// Returns why a render failed and every text too faint to read in either
// render, or an empty text.
inline QString saveScreenshots(QQuickWindow *window, const QString &name)
{
    using Corvane::Desktop::Themes::Theme;
    if (!window)
        return QStringLiteral("%1: no window to render").arg(name);
    if (!QDir().mkpath(screenshotFolder()))
        return QStringLiteral("cannot make %1").arg(screenshotFolder());
    Theme *theme = Theme::instance();
    const Theme::Variant before = theme->requestedVariant();
    QString failure;
    for (const auto &[variant, suffix] : {std::pair{Theme::Variant::Light, QStringLiteral("light")},
                                          std::pair{Theme::Variant::Dark, QStringLiteral("dark")}}) {
        theme->setRequestedVariant(variant);
        // Lets queued layout and polish work settle before the frame is drawn.
        QCoreApplication::processEvents();
        const QImage image = window->grabWindow();
        const QString path = screenshotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix);
        if (const QString empty = detail::emptiness(image); !empty.isEmpty()) {
            failure = QStringLiteral("%1-%2: %3").arg(name, suffix, empty);
            break;
        }
        if (!image.save(path)) {
            failure = QStringLiteral("cannot write %1").arg(path);
            break;
        }
        QStringList faint;
        detail::collectContrastProblems(window->contentItem(), image, faint);
        for (const QString &problem : std::as_const(faint))
            failure += QStringLiteral("%1%2-%3: %4").arg(failure.isEmpty() ? QString() : QStringLiteral("\n"), name,
                                                         suffix, problem);
    }
    theme->setRequestedVariant(before);
    return failure;
}

// The same for one item (a component): it is shown alone, at its own size or
// the size given, in a window of its own over the theme's background, and then
// handed back to its parent item.
inline QString saveScreenshots(QQuickItem *item, const QString &name, QSize size = {})
{
    if (!item)
        return QStringLiteral("%1: no item to render").arg(name);
    QQmlEngine *engine = qmlEngine(item);
    if (!engine)
        return QStringLiteral("%1: the item was not made by a QML engine").arg(name);
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "import QtQuick.Controls\n"
                                        "import QtQuick.Controls.Universal\n"
                                        "import Corvane.Desktop\n"
                                        "ApplicationWindow {\n"
                                        "    Universal.theme: Theme.universalTheme\n"
                                        "    color: Theme.backgroundColor\n"
                                        "}\n"),
                      QUrl(QStringLiteral("qrc:/test/ScreenshotWindow.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window)
        return QStringLiteral("%1: no window: %2").arg(name, component.errorString());
    QPointer<QQuickItem> previousParent = item->parentItem();
    const QPointF previousPosition = item->position();
    if (size.isEmpty())
        size = QSizeF(item->width() > 0 ? item->width() : item->implicitWidth(),
                      item->height() > 0 ? item->height() : item->implicitHeight())
                   .toSize();
    if (size.isEmpty())
        return QStringLiteral("%1: the item has no size").arg(name);
    item->setParentItem(window->contentItem());
    item->setPosition({0, 0});
    item->setSize(size);
    window->resize(size);
    const QString failure = saveScreenshots(window.get(), name);
    item->setParentItem(previousParent);
    item->setPosition(previousPosition);
    return failure;
}

} // namespace CorvaneTest
