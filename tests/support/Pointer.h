#pragma once

// The pointer as a person moves it: to where a control is drawn, never to where
// it stood before its window caught up. Qt Quick places items at the window's
// next polish (a menu just opened has every entry at its top until then), and a
// window that grows to its content has its new size only once the window manager
// applied it, so a position read straight after what changed it can lie beside
// the control or outside the window. Every helper here first lets the window lay
// out what is pending; tests read positions for the pointer through them only.
//
//     CorvaneTest::click(saveButton);
//     CorvaneTest::click(row, Qt::RightButton);
//     QTest::mouseMove(window, CorvaneTest::centreOf(tab));

#include <QCoreApplication>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <optional>

namespace CorvaneTest {

// Lets the window lay out what is pending: a render polishes every item that
// asked for it (which may ask for more, or for new size limits), a window whose
// size lies outside its limits is waited for until it is brought within them
// (a dialog's limits follow its content, and it is resized to them a turn
// later), and so is the window manager's answer to a new size, since the content
// keeps the old one until then. A window that never settles (10 s) fails the
// test, as nothing read from it then could be trusted.
inline bool layOutPending(QQuickWindow *window)
{
    if (!window)
        return false;
    const bool settled = QTest::qWaitFor(
        [window] {
            if (QQuickTest::qIsPolishScheduled(window))
                (void)window->grabWindow();
            const QSize size = window->size();
            return !QQuickTest::qIsPolishScheduled(window)
                && size == size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize())
                && window->contentItem()->size() == QSizeF(size);
        },
        10000);
    if (!settled)
        QTest::qFail("The window did not finish laying out within 10 s", __FILE__, __LINE__);
    return settled;
}

// For what reads the whole window (the layout checks, screenshots): what is
// pending, then what that posts, drawn twice, as one layout's change may ask
// another to polish again.
inline void layOut(QQuickWindow *window)
{
    for (int i = 0; i < 2; ++i) {
        (void)layOutPending(window);
        QCoreApplication::processEvents();
        (void)window->grabWindow();
    }
}

// The place in the item (its centre when none is given) in its window's
// coordinates, read once the window has laid out what is pending.
inline QPoint pointOn(const QQuickItem *item, std::optional<QPointF> place = std::nullopt)
{
    if (!item || !item->window())
        return {};
    (void)layOutPending(item->window());
    return item->mapToScene(place.value_or(item->boundingRect().center())).toPoint();
}

inline QPoint centreOf(const QQuickItem *item)
{
    return pointOn(item);
}

// A real click in the middle of the item (or at `place` in it); false when
// there is no item or it is in no window.
inline bool click(const QQuickItem *item, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = {}, std::optional<QPointF> place = std::nullopt)
{
    if (!item || !item->window())
        return false;
    QTest::mouseClick(item->window(), button, modifiers, pointOn(item, place));
    return true;
}

inline bool doubleClick(const QQuickItem *item, std::optional<QPointF> place = std::nullopt)
{
    if (!item || !item->window())
        return false;
    QTest::mouseDClick(item->window(), Qt::LeftButton, {}, pointOn(item, place));
    return true;
}

// Presses on the item (at its centre, or at `place` in it), moves the pointer
// in even steps to `to` (in the window's coordinates) and lets go there. Each
// step comes once the window has laid out what the step before changed, as a
// person's pointer moves at most once a frame: a list dragged by its scroll bar
// makes its rows, and so changes its length, as it lays out, and without that
// how far it scrolled followed how busy the machine was.
inline bool drag(const QQuickItem *item, QPoint to, int steps = 4, std::optional<QPointF> place = std::nullopt)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window || steps < 1)
        return false;
    const QPoint from = pointOn(item, place);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step) {
        (void)layOutPending(window);
        QTest::mouseMove(window, from + (to - from) * step / steps);
    }
    (void)layOutPending(window);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    return true;
}

// Takes the pointer onto the item (a hover, a tool tip), without a click.
inline bool moveOnto(const QQuickItem *item, std::optional<QPointF> place = std::nullopt)
{
    if (!item || !item->window())
        return false;
    QTest::mouseMove(item->window(), pointOn(item, place));
    return true;
}

} // namespace CorvaneTest
