#pragma once

// Where a message stands against what it is about, measured on the laid-out
// items by what the text paints: an error right under the button that caused
// it, a line that explains an empty list in the list's place.
//     CORVANE_VERIFY_EMPTY(CorvaneTest::notUnder(error, button));
//     CORVANE_VERIFY_EMPTY(CorvaneTest::notInPlaceOf(note, listArea));

#include "support/Layout.h"

#include <QQuickItem>
#include <QRectF>
#include <QString>

namespace CorvaneTest {

namespace place {

// What the text paints, in the window.
inline QRectF ink(const QQuickItem *text)
{
    return layout::sceneRect(text, layout::inkRect(text));
}

inline QString shown(const QQuickItem *a, const QQuickItem *b)
{
    if (!a || !b)
        return QStringLiteral("missing item");
    if (!a->isVisible() || !b->isVisible())
        return QStringLiteral("%1 or %2 is not on show").arg(layout::where(a), layout::where(b));
    return {};
}

} // namespace place

// Why the text does not stand right under the button (starting at most
// `reach` below its foot, within its width); empty when it does.
inline QString notUnder(const QQuickItem *text, const QQuickItem *button, qreal reach = 12)
{
    if (const QString why = place::shown(text, button); !why.isEmpty())
        return why;
    const QRectF ink = place::ink(text);
    const QRectF cause = layout::sceneRect(button);
    const qreal below = ink.top() - cause.bottom();
    const bool within = ink.left() >= cause.left() - layout::slack && ink.right() <= cause.right() + layout::slack;
    if (below >= -layout::slack && below <= reach && within)
        return {};
    return QStringLiteral("%1 at %2 is not right under %3 at %4")
        .arg(layout::where(text), layout::geometry(ink), layout::where(button), layout::geometry(cause));
}

// Why the text does not stand in the list area's place, where its rows would be:
// inside it, at most `reach` below its top; empty when it does.
inline QString notInPlaceOf(const QQuickItem *text, const QQuickItem *area, qreal reach = 24)
{
    if (const QString why = place::shown(text, area); !why.isEmpty())
        return why;
    const QRectF ink = place::ink(text);
    const QRectF list = layout::sceneRect(area);
    if (list.adjusted(-layout::slack, -layout::slack, layout::slack, layout::slack).contains(ink)
        && ink.top() - list.top() <= reach)
        return {};
    return QStringLiteral("%1 at %2 is not at the top of %3 at %4")
        .arg(layout::where(text), layout::geometry(ink), layout::where(area), layout::geometry(list));
}

// Why the text does not stand under the list's rows (below the last one shown);
// empty when it does.
inline QString notUnderTheRows(const QQuickItem *text, const QQuickItem *lastRow)
{
    if (const QString why = place::shown(text, lastRow); !why.isEmpty())
        return why;
    const QRectF ink = place::ink(text);
    const QRectF row = layout::sceneRect(lastRow);
    if (ink.top() >= row.bottom() - layout::slack)
        return {};
    return QStringLiteral("%1 at %2 is not under the last row %3 at %4")
        .arg(layout::where(text), layout::geometry(ink), layout::where(lastRow), layout::geometry(row));
}

} // namespace CorvaneTest
