#pragma once

// Whether a window's declared size holds its content. A window manager that
// honours the size hints never makes a window smaller than the minimum it
// declares (nor larger than its maximum), and it may hand the window a size of
// its own choosing while the content still settles; whatever does not fit in
// the declared size is then cut off for the user.
//
//     CORVANE_VERIFY_EMPTY(CorvaneTest::cutAtDeclaredSize(window));

#include "Pointer.h" // layOut
#include "X11Windows.h"

#include <Corvane.Desktop/Themes/Theme.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>
#include <QTest>

namespace CorvaneTest {

// The two themes as the rows of a test's table ("light" and "dark", in a column
// "dark"), and the theme of a row asked for, for checks made in each.
inline void addThemeRows()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

inline void useTheme(bool dark)
{
    using Corvane::Desktop::Themes::Theme;
    Theme::instance()->setRequestedVariant(dark ? Theme::Variant::Dark : Theme::Variant::Light);
}

namespace detail {

inline QString nameOf(QQuickItem *item)
{
    QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                : item->objectName();
    const QString text = item->property("text").toString();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

inline QString rectText(const QRectF &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

inline QString squeezed(QQuickItem *item, const char *way, qreal needs, qreal has)
{
    return QStringLiteral("%1 needs %2 %3 and has %4").arg(nameOf(item)).arg(needs).arg(QLatin1String(way)).arg(has);
}

// Layouts place items on whole pixels; a pixel either way is not a cut.
constexpr qreal slack = 1.0;

// `bounds` is the part of the window the item can show in; `across` is set
// inside a list that scrolls up and down, where only the sides count. Inside
// an item found outside, only the named items are told.
inline void collectCut(QQuickItem *item, const QRectF &bounds, bool across, QStringList &cut, bool within = false)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->width() > 0 && item->height() > 0) {
        const bool outside = rect.left() < bounds.left() - slack || rect.right() > bounds.right() + slack
            || (!across && (rect.top() < bounds.top() - slack || rect.bottom() > bounds.bottom() + slack));
        if (outside && (!within || !item->objectName().isEmpty()))
            cut << QStringLiteral("%1 at %2 lies outside %3").arg(nameOf(item), rectText(rect), rectText(bounds));
        within = within || outside;
    }
    // A text that neither wraps nor ends in an ellipsis needs its whole line,
    // and every text the height of its lines.
    if (item->inherits("QQuickText")) {
        const bool elided = item->property("elide").toInt() != 0;
        const bool wraps = item->property("wrapMode").toInt() != 0;
        if (!elided && !wraps && item->implicitWidth() > item->width() + slack)
            cut << squeezed(item, "wide", item->implicitWidth(), item->width());
        if (!elided && item->implicitHeight() > item->height() + slack)
            cut << squeezed(item, "high", item->implicitHeight(), item->height());
    }
    if (item->inherits("QQuickAbstractButton") && item->implicitWidth() > item->width() + slack)
        cut << squeezed(item, "wide", item->implicitWidth(), item->width());

    // A list that scrolls up and down shows part of its rows by design, but
    // never part of a row's width; anything else that clips or scrolls is
    // taken as a whole.
    if (item->inherits("QQuickListView") && item->property("orientation").toInt() == Qt::Vertical) {
        for (QQuickItem *child : item->childItems())
            collectCut(child, rect.intersected(bounds), true, cut, within);
        return;
    }
    if (item->clip() || item->inherits("QQuickFlickable"))
        return;
    for (QQuickItem *child : item->childItems())
        collectCut(child, bounds, across, cut, within);
}

} // namespace detail

// What of the window's content is cut off at its present size: an item shown
// that lies partly outside the window, a text without the room for its line,
// a button narrower than its caption. One line each; empty when all fits.
inline QStringList cutContent(QQuickWindow *window)
{
    QStringList cut;
    layOut(window);
    detail::collectCut(window->contentItem(), QRectF(0, 0, window->width(), window->height()), false, cut);
    return cut;
}

// Hands the window a size 60 lower than it has, as a window manager may while
// the window's content still settles, then the smallest size the window now
// declares to the window manager, as one that honours the hints makes it at
// the most; says what of the content is cut off there. Empty when all fits.
inline QString cutAtDeclaredSize(QQuickWindow *window)
{
    layOut(window);
    // The window reports a size asked for at once; its content has it once the
    // display server has applied it.
    const auto contentHas = [window](QSize size) { return window->contentItem()->size().toSize() == size; };
    const QSize handed(window->width(), qMax(1, window->height() - 60));
    window->resize(handed);
    // A window manager may refuse it; then the window keeps its size.
    (void)QTest::qWaitFor([&] { return contentHas(handed); }, 1000);
    layOut(window);
    const DeclaredSizes declared = declaredSizes(window);
    if (declared.minimum.isEmpty())
        return QStringLiteral("%1 declares no minimum size").arg(window->objectName());
    window->resize(declared.minimum);
    if (!QTest::qWaitFor([&] { return contentHas(declared.minimum); }))
        return QStringLiteral("%1 did not take its declared minimum size %2x%3")
            .arg(window->objectName())
            .arg(declared.minimum.width())
            .arg(declared.minimum.height());
    const QStringList cut = cutContent(window);
    if (cut.isEmpty())
        return {};
    return QStringLiteral("%1 declares a minimum of %2x%3, which cuts:\n  %4")
        .arg(window->objectName())
        .arg(declared.minimum.width())
        .arg(declared.minimum.height())
        .arg(cut.join(QStringLiteral("\n  ")));
}

} // namespace CorvaneTest
