#pragma once

// A view's scroll bars as the user meets them: whether one shows without the
// pointer on it, and dragging it with the mouse.
//
//     QQuickItem *bar = CorvaneTest::scrollBar(list, Qt::Vertical);
//     QTRY_VERIFY(CorvaneTest::scrollBarShows(bar));
//     CorvaneTest::dragToEnd(bar);

#include "Pointer.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace CorvaneTest {

// The scroll bar of that direction that belongs to the view (a list's or a
// scroll view's), shown or not; null when it has none.
inline QQuickItem *scrollBar(QQuickItem *view, Qt::Orientation orientation)
{
    if (!view)
        return nullptr;
    for (QQuickItem *child : view->childItems())
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == orientation)
            return child;
    return nullptr;
}

inline QQuickItem *handleOf(QQuickItem *bar)
{
    return bar ? bar->property("contentItem").value<QQuickItem *>() : nullptr;
}

// The bar is drawn with its handle and has something to scroll: the user sees
// that there is more than the view shows.
inline bool scrollBarShows(QQuickItem *bar)
{
    QQuickItem *handle = handleOf(bar);
    return handle && bar->isVisible() && bar->width() > 0 && bar->height() > 0 && handle->isVisible()
        && handle->opacity() > 0.99 && bar->opacity() > 0.99 && bar->property("size").toReal() < 1.0;
}

// Drags the bar's handle with the mouse to the far end of the bar (the bottom
// or the right), as a user does to see the rest.
inline void dragToEnd(QQuickItem *bar)
{
    QQuickItem *handle = handleOf(bar);
    if (!handle)
        return;
    const bool vertical = bar->property("orientation").toInt() == Qt::Vertical;
    drag(handle, pointOn(bar, vertical ? QPointF(bar->width() / 2, bar->height() - 1)
                                       : QPointF(bar->width() - 1, bar->height() / 2)));
}

} // namespace CorvaneTest
