#pragma once

// The layout check every view passes at every window size: nothing a user needs
// is cut off, covered or out of line.
//     CorvaneTest::layOut(window);
//     CORVANE_VERIFY_EMPTY(CorvaneTest::layoutProblems(window));
//
// It looks at every visible interactive control, as the accessibility check
// counts them (buttons, tick boxes, tabs, menu items, combo boxes, text boxes,
// lists; what is inside a control is its own), and at every visible caption: a
// text outside the controls (labels, headings, notes, values on show, column
// captions). It reports one line for each one that
//  - lies partly or wholly outside the window, or outside an item that clips
//    it. What lies past the view of a list (or any flickable) that scrolls,
//    along the way it scrolls, is scrolled out of view rather than cut, whether
//    the list or an item around it clips it; an item scrolled wholly out of
//    view is not looked at. Cut across the way its list scrolls, or where
//    nothing scrolls, it is reported;
//  - overlaps another such control or caption (by more than half a pixel each
//    way). A list and its rows do not count, nor an open popup and what lies
//    under it;
//  - being a column caption (Corvane.Desktop's ColumnCaption), does not start
//    over its column's cells;
//  - being a control, is laid out at no width or height though it has content
//    to show: nobody can see or reach it;
//  - being a button (push button, tab, tick box, switch, menu entry), is
//    narrower than its content, or shows its caption cut: elided, or painted
//    past the button's edges. A button in a list's row (a vault to tick) may
//    elide the name it shows: the name shows whole in its tool tip.
// Every scroll bar on show (visible, of some size, and drawn: always on, or as
// needed while active) is held to the first rule too, but for its breadth: a
// bar cut across its breadth is reported even where a page around it scrolls
// that way (scrolled away whole, it is not), as it reads as broken. It is also
// reported where it overlaps another scroll bar on show: two bars side by side
// each need their own room, or the one drawn over the other cannot be reached.
// What lies under a bar is not looked at.
// In a window at least `wideWindow` wide it also reports every page that
// scrolls sideways (a flickable whose content is wider than its view and that
// may move that way): a window that wide shows each page whole across.
// A text is measured by what it paints (its content, placed by its alignment
// and padding), not by the room its layout gives it. Items that are hidden,
// scrolled wholly out of view or (but for the controls above) of zero size are
// left out.
//
// Which cells a column caption heads is read from the layout, so views name
// nothing for it; the rows only repeat the header's order of columns:
//  - The header is the nearest of the caption itself and its Row or RowLayout
//    ancestors that is followed, in its own parent, by an item holding a list
//    view (ListView, GridView): it heads that list's rows. Looking stops at a
//    list's row: a caption in a row with no list after it within the row (the
//    name over an assistant's message) heads no column.
//  - The caption's place is its path in the header: at each level down, its
//    index among the laid-out children (visible, not a Repeater). A caption that
//    is its own header (one column over a list) heads the rows themselves.
//  - In every row in view, the first Row or RowLayout found breadth-first in the
//    row lays out the cells; the caption's cell is the item at its path there.
//  - The caption starts over its cell when their left edges are within a pixel
//    (their centres, for a centred caption). A cell that is a single item where
//    the caption is wrapped in a box of its own is the caption's cell.

#include "Accessibility.h" // detail::interactiveKind, detail::isPartOfControl
#include "Pointer.h"       // layOut
#include "Screenshots.h"   // CORVANE_VERIFY_EMPTY

#include <QAccessible>
#include <QCoreApplication>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <optional>

namespace CorvaneTest {

namespace layout {

// A hair's breadth: layouts place items on fractions of a pixel.
inline constexpr qreal slack = 0.5;

// From this window width on, no page may scroll sideways.
inline constexpr int wideWindow = 1024;

inline bool isColumnCaption(const QQuickItem *item)
{
    for (const QMetaObject *meta = item->metaObject(); meta; meta = meta->superClass())
        if (qstrncmp(meta->className(), "ColumnCaption_QMLTYPE_", 22) == 0)
            return true;
    return false;
}

// A text that is not a control: a label, a heading, a read-only text box.
inline bool isText(const QQuickItem *item)
{
    if (item->inherits("QQuickText"))
        return true;
    return (item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput"))
        && item->property("readOnly").toBool();
}

inline bool isRowLike(const QQuickItem *item)
{
    return item->inherits("QQuickRow") || item->inherits("QQuickRowLayout");
}

// The children a row or layout places, in their order.
inline QList<QQuickItem *> laidOut(const QQuickItem *item)
{
    QList<QQuickItem *> children;
    for (QQuickItem *child : item->childItems())
        if (child->isVisible() && !child->inherits("QQuickRepeater"))
            children << child;
    return children;
}

inline QRectF sceneRect(const QQuickItem *item, const QRectF &local)
{
    return item->mapRectToScene(local);
}

inline QRectF sceneRect(const QQuickItem *item)
{
    return sceneRect(item, QRectF(0, 0, item->width(), item->height()));
}

inline qreal real(const QQuickItem *item, const char *name)
{
    return item->property(name).toReal();
}

// Where a text paints, in its own coordinates: its content placed by its
// alignment inside its padding.
inline QRectF inkRect(const QQuickItem *item)
{
    const qreal width = real(item, "contentWidth");
    const qreal height = real(item, "contentHeight");
    const qreal left = real(item, "leftPadding");
    const qreal right = real(item, "rightPadding");
    const qreal top = real(item, "topPadding");
    const qreal bottom = real(item, "bottomPadding");
    const int horizontal = item->property("effectiveHorizontalAlignment").toInt();
    const int vertical = item->property("verticalAlignment").toInt();
    qreal x = left;
    if (horizontal & Qt::AlignRight)
        x = item->width() - right - width;
    else if (horizontal & Qt::AlignHCenter)
        x = left + (item->width() - left - right - width) / 2;
    qreal y = top;
    if (vertical & Qt::AlignBottom)
        y = item->height() - bottom - height;
    else if (vertical & Qt::AlignVCenter)
        y = top + (item->height() - top - bottom - height) / 2;
    return QRectF(x, y, width, height);
}

inline QString number(qreal value)
{
    return QString::number(std::round(value * 10) / 10);
}

inline QString geometry(const QRectF &rect)
{
    return QStringLiteral("(%1, %2) %3 x %4")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

// The item's own name in the tree: its object name, or its type without Qt's decorations.
inline QString shortName(const QQuickItem *item)
{
    if (!item->objectName().isEmpty())
        return item->objectName();
    QString type = QString::fromLatin1(item->metaObject()->className());
    type.remove(QRegularExpression(QStringLiteral("(_QMLTYPE_\\d+|_QML_\\d+)+$")));
    if (type.startsWith(QLatin1String("QQuick")))
        type = type.mid(6);
    return type;
}

// Where an item sits among the named parts of its window.
inline QString where(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
        if (!at->objectName().isEmpty())
            path.prepend(at->objectName());
    path << shortName(item);
    return path.join(QLatin1Char('/'));
}

// What a person or a screen reader calls it, and where it sits.
inline QString describe(const QQuickItem *item, const QString &kind)
{
    QString name;
    if (QAccessible::isActive())
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(item)))
            name = face->text(QAccessible::Name).trimmed();
    if (name.isEmpty())
        name = item->property("text").toString().simplified();
    if (name.size() > 40)
        name = name.left(39) + QChar(0x2026);
    return QStringLiteral("%1%2 [%3]")
        .arg(kind, name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name), where(item));
}

inline bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
        if (at == ancestor)
            return true;
    return false;
}

// The open popup the item belongs to (its item in the window's overlay), or null.
inline const QQuickItem *popupOf(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at && at->parentItem(); at = at->parentItem())
        if (at->parentItem()->inherits("QQuickOverlay"))
            return at;
    return nullptr;
}

// True when the item is a list or other flickable whose content reaches past
// its view that way, so that the user scrolls to what is out of view.
inline bool scrolls(const QQuickItem *item, Qt::Orientation orientation)
{
    if (!item->inherits("QQuickFlickable"))
        return false;
    // Flickable.HorizontalFlick 1, VerticalFlick 2, both 3; the rest go as the content needs.
    const int ways = item->property("flickableDirection").toInt() & 0x3;
    if (orientation == Qt::Horizontal)
        return (ways == 0 || (ways & 0x1)) && real(item, "contentWidth") > item->width() + slack;
    return (ways == 0 || (ways & 0x2)) && real(item, "contentHeight") > item->height() + slack;
}

// True when the item is a scroll bar the user sees. A bar that its policy hides
// (ScrollBar.AlwaysOff), or that shows only while active (AsNeeded) and is not,
// draws nothing, though it keeps its place and size.
inline bool isShownScrollBar(const QQuickItem *item)
{
    if (!item->inherits("QQuickScrollBar") || !item->isVisible() || item->width() <= slack || item->height() <= slack)
        return false;
    // ScrollBar.AsNeeded 0, AlwaysOff 1, AlwaysOn 2.
    const int policy = item->property("policy").toInt();
    return policy == 2 || (policy == 0 && item->property("active").toBool());
}

struct Checked
{
    const QQuickItem *item;
    QString description;
    QRectF shown; // what of it is on screen, in the window
    const QQuickItem *popup;
};

// Why the item (at `rect` in the window) is cut, or nothing; `shown` becomes
// what of it is on screen, empty when it is cut away whole. An item a list has
// scrolled wholly out of view is not cut: nothing, and nothing shown.
// What lies past a scrolling list's view along the ways in `scrolledAway` is
// scrolled out of view; along the other ways the item is on show whole or
// scrolled away whole, and what is in between is cut.
inline QString cutting(const QQuickItem *item, const QQuickWindow *window, QRectF rect, QRectF &shown,
                       Qt::Orientations scrolledAway = Qt::Horizontal | Qt::Vertical)
{
    shown = {};
    QString why;
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        const QRectF area = sceneRect(at);
        // What lies past a scrolling list's view along its way is only scrolled
        // out of view, whether the list or an item around it clips it.
        if (scrolls(at, Qt::Horizontal)) {
            if (rect.left() >= area.right() - slack || rect.right() <= area.left() + slack)
                return {};
            if (scrolledAway & Qt::Horizontal) {
                rect.setLeft(std::max(rect.left(), area.left()));
                rect.setRight(std::min(rect.right(), area.right()));
            }
        }
        if (scrolls(at, Qt::Vertical)) {
            if (rect.top() >= area.bottom() - slack || rect.bottom() <= area.top() + slack)
                return {};
            if (scrolledAway & Qt::Vertical) {
                rect.setTop(std::max(rect.top(), area.top()));
                rect.setBottom(std::min(rect.bottom(), area.bottom()));
            }
        }
        if (rect.width() <= slack || rect.height() <= slack)
            return {};
        if (!at->clip())
            continue;
        if (why.isEmpty() && !area.adjusted(-slack, -slack, slack, slack).contains(rect))
            why = QStringLiteral("cut by %1 at %2").arg(where(at), geometry(area));
        rect = rect.intersected(area);
        if (rect.width() <= slack || rect.height() <= slack)
            return why; // cut away whole
    }
    const QRectF area(0, 0, window->width(), window->height());
    if (why.isEmpty() && !area.adjusted(-slack, -slack, slack, slack).contains(rect))
        why = QStringLiteral("outside the window of %1 x %2").arg(number(area.width()), number(area.height()));
    shown = rect.intersected(area);
    if (shown.width() <= slack || shown.height() <= slack)
        shown = {};
    return why;
}

// True when the item is a row (a delegate) of a list view.
inline bool isListRow(const QQuickItem *item)
{
    const QQuickItem *content = item->parentItem();
    return content && content->parentItem() && content->parentItem()->inherits("QQuickItemView")
        && content->parentItem()->property("contentItem").value<QQuickItem *>() == content;
}

// True when the item is a list's row or lies in one.
inline bool isInListRow(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (isListRow(at))
            return true;
    return false;
}

// True when a text inside the item is elided.
inline bool hasElidedText(const QQuickItem *item)
{
    for (const QQuickItem *child : item->childItems())
        if (child->isVisible()
            && ((child->inherits("QQuickText") && child->property("truncated").toBool()) || hasElidedText(child)))
            return true;
    return false;
}

// The first text inside the button that is cut (elided, or painted past the
// button's edges), as a reason; or nothing.
inline QString cutCaption(const QQuickItem *button, const QQuickItem *item, bool mayElide)
{
    for (const QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty()) {
            const QString caption = child->property("text").toString().simplified();
            if (child->property("truncated").toBool() && !mayElide)
                return QStringLiteral("its caption \"%1\" is cut to fit").arg(caption);
            const QRectF ink = child->mapRectToItem(button, inkRect(child));
            const QRectF own(0, 0, button->width(), button->height());
            if (!own.adjusted(-slack, -slack, slack, slack).contains(ink))
                return QStringLiteral("its caption \"%1\" at %2 runs past its edges")
                    .arg(caption, geometry(sceneRect(child, inkRect(child))));
        }
        if (const QString why = cutCaption(button, child, mayElide); !why.isEmpty())
            return why;
    }
    return {};
}

// Why a control is too small for what it shows, or nothing.
inline QString squeezed(const QQuickItem *item)
{
    const qreal width = item->width();
    const qreal height = item->height();
    if ((width <= slack && item->implicitWidth() > slack) || (height <= slack && item->implicitHeight() > slack))
        return QStringLiteral("laid out at no width or height, where its content needs %1 x %2")
            .arg(number(item->implicitWidth()), number(item->implicitHeight()));
    if (width <= slack || height <= slack || !item->inherits("QQuickAbstractButton"))
        return {};
    // A list's row names a thing (a vault to tick) and may cut that name.
    const bool namesRow = isInListRow(item) && hasElidedText(item);
    if (!namesRow && width + slack < item->implicitWidth())
        return QStringLiteral("narrower than its content, which needs %1").arg(number(item->implicitWidth()));
    return cutCaption(item, item, namesRow);
}

// Every page in view that scrolls sideways, as problems.
inline void collectSideways(const QQuickItem *item, QStringList &problems)
{
    if (!item->isVisible() || item->width() <= slack || item->height() <= slack)
        return;
    if (scrolls(item, Qt::Horizontal))
        problems << QStringLiteral("%1 at %2 scrolls sideways: its content is %3 wide")
                        .arg(where(item), geometry(sceneRect(item)), number(real(item, "contentWidth")));
    for (const QQuickItem *child : item->childItems())
        collectSideways(child, problems);
}

inline void collect(const QQuickItem *item, const QQuickWindow *window, QList<Checked> &checked,
                    QList<Checked> &bars, QList<const QQuickItem *> &captions, QStringList &problems)
{
    if (!item->isVisible())
        return;
    if (isShownScrollBar(item)) {
        const QString description = describe(item, QStringLiteral("scroll bar"));
        // A bar in a page that scrolls may run past the page's view along its
        // length, as any part of the page does; cut in its breadth, it reads as
        // broken wherever the page stands.
        const auto along = Qt::Orientation(item->property("orientation").toInt());
        QRectF shown;
        if (const QString why = cutting(item, window, sceneRect(item), shown, along); !why.isEmpty())
            problems << QStringLiteral("%1 at %2: %3").arg(description, geometry(sceneRect(item)), why);
        if (!shown.isEmpty())
            bars.append({item, description, shown, popupOf(item)});
        // Its track and handle are its own.
        return;
    }
    QString kind = detail::interactiveKind(item);
    const bool control = !kind.isEmpty() && !detail::isPartOfControl(item);
    const bool text = kind.isEmpty() && isText(item);
    if (control || text) {
        if (text)
            kind = isColumnCaption(item) ? QStringLiteral("column caption") : QStringLiteral("caption");
        const QRectF local = text ? inkRect(item) : QRectF(0, 0, item->width(), item->height());
        if (control)
            if (const QString why = squeezed(item); !why.isEmpty())
                problems << QStringLiteral("%1 at %2: %3").arg(describe(item, kind), geometry(sceneRect(item)), why);
        if (local.width() > slack && local.height() > slack) {
            QRectF shown;
            const QString description = describe(item, kind);
            const QString why = cutting(item, window, sceneRect(item, local), shown);
            if (!why.isEmpty())
                problems << QStringLiteral("%1 at %2: %3").arg(description, geometry(sceneRect(item, local)), why);
            if (!shown.isEmpty()) {
                checked.append({item, description, shown, popupOf(item)});
                if (text && isColumnCaption(item))
                    captions << item;
            }
        }
        // A list's rows are controls of their own; any other control's inside is its own.
        if (kind != QLatin1String("list"))
            return;
    }
    for (const QQuickItem *child : item->childItems())
        collect(child, window, checked, bars, captions, problems);
}

// One line for each two of the items that overlap, but for an item and what
// lies inside it, and an open popup and what lies under it.
inline void collectOverlaps(const QList<Checked> &checked, QStringList &problems)
{
    for (qsizetype i = 0; i < checked.size(); ++i)
        for (qsizetype j = i + 1; j < checked.size(); ++j) {
            const Checked &a = checked.at(i);
            const Checked &b = checked.at(j);
            if (a.popup != b.popup || isAncestor(a.item, b.item) || isAncestor(b.item, a.item))
                continue;
            const QRectF both = a.shown.intersected(b.shown);
            if (both.width() > slack && both.height() > slack)
                problems << QStringLiteral("%1 at %2 overlaps %3 at %4")
                                .arg(a.description, geometry(a.shown), b.description, geometry(b.shown));
        }
}

// The first list view in the item's tree, the item included (shown or not: a
// list hidden while it loads still owns its header).
inline const QQuickItem *listIn(const QQuickItem *item)
{
    if (item->inherits("QQuickItemView"))
        return item;
    for (const QQuickItem *child : item->childItems())
        if (const QQuickItem *found = listIn(child))
            return found;
    return nullptr;
}

struct Column
{
    const QQuickItem *list = nullptr;
    QList<int> path;
};

// The list the caption heads and its place in the header (see the top of the file).
inline std::optional<Column> columnOf(const QQuickItem *caption)
{
    QList<int> path;
    for (const QQuickItem *at = caption; at->parentItem(); at = at->parentItem()) {
        const QQuickItem *parent = at->parentItem();
        // `at` is a row of a list.
        if (parent->parentItem() && parent->parentItem()->inherits("QQuickItemView"))
            return std::nullopt;
        if (at == caption || isRowLike(at)) {
            const QList<QQuickItem *> siblings = parent->childItems();
            for (qsizetype i = siblings.indexOf(const_cast<QQuickItem *>(at)) + 1; i < siblings.size(); ++i)
                if (const QQuickItem *list = listIn(siblings.at(i)))
                    return Column{list, path};
        }
        path.prepend(int(laidOut(parent).indexOf(const_cast<QQuickItem *>(at))));
    }
    return std::nullopt;
}

// The row's cell at the path, or null.
inline const QQuickItem *cellAt(const QQuickItem *row, const QList<int> &path)
{
    if (path.isEmpty())
        return row;
    QList<const QQuickItem *> queue{row};
    const QQuickItem *cells = nullptr;
    while (!queue.isEmpty() && !cells) {
        const QQuickItem *at = queue.takeFirst();
        if (isRowLike(at) && at->isVisible())
            cells = at;
        for (const QQuickItem *child : at->childItems())
            queue << child;
    }
    const QQuickItem *cell = cells;
    for (int index : path) {
        if (!cell)
            return nullptr;
        const QList<QQuickItem *> children = laidOut(cell);
        // A cell that is one item where its caption is wrapped (a name over two
        // lines in a box of its own) is the caption's cell itself.
        if (children.isEmpty())
            return cell;
        cell = index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    return cell;
}

inline QString columnProblem(const QQuickItem *caption)
{
    const std::optional<Column> column = columnOf(caption);
    if (!column)
        return {};
    const QQuickItem *list = column->list;
    if (!list->isVisible())
        return {};
    const QRectF view = sceneRect(list);
    const auto *content = list->property("contentItem").value<QQuickItem *>();
    if (!content)
        return {};
    // A centred caption stands over its column when it shares the cells'
    // centre; any other starts where they start.
    const bool centred = caption->property("horizontalAlignment").toInt() == Qt::AlignHCenter;
    const auto edge = [centred](const QRectF &rect) { return centred ? rect.center().x() : rect.left(); };
    const qreal captionX = edge(sceneRect(caption));
    int rowsInView = 0;
    int cellsFound = 0;
    for (const QQuickItem *row : content->childItems()) {
        if (!row->isVisible() || row->width() <= 0 || row->height() <= 0)
            continue;
        const QRectF rowRect = sceneRect(row);
        if (rowRect.intersected(view).height() <= slack)
            continue;
        ++rowsInView;
        const QQuickItem *cell = cellAt(row, column->path);
        if (!cell)
            continue;
        ++cellsFound;
        const qreal cellX = edge(sceneRect(cell));
        if (std::abs(cellX - captionX) > 1)
            return QStringLiteral("%1 starts at x %2 but its cells in %3 at x %4 (%5)")
                .arg(describe(caption, QStringLiteral("column caption")), number(captionX),
                     describe(list, QStringLiteral("list")), number(cellX), where(cell));
    }
    if (rowsInView > 0 && cellsFound == 0)
        return QStringLiteral("%1 has no cell at its place in any row of %2")
            .arg(describe(caption, QStringLiteral("column caption")), describe(list, QStringLiteral("list")));
    return {};
}

} // namespace layout

// One line per problem in the window (see the top of the file); empty when
// there is none.
inline QString layoutProblems(QQuickWindow *window)
{
    if (!window)
        return QStringLiteral("no window to check");
    QList<layout::Checked> checked;
    QList<layout::Checked> bars;
    QList<const QQuickItem *> captions;
    QStringList problems;
    // The window's root item: the content and the popups' overlay.
    layout::collect(window->contentItem(), window, checked, bars, captions, problems);
    layout::collectOverlaps(checked, problems);
    layout::collectOverlaps(bars, problems);
    for (const QQuickItem *caption : captions)
        if (const QString problem = layout::columnProblem(caption); !problem.isEmpty())
            problems << problem;
    if (window->width() >= layout::wideWindow)
        layout::collectSideways(window->contentItem(), problems);
    return problems.join(QLatin1Char('\n'));
}

} // namespace CorvaneTest
