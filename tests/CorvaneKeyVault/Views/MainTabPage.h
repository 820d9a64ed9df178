#pragma once

// A page as the user meets it: on its tab of the real main window, signed in over
// the test cloud, at the window's sizes and beside the assistant's dock. What the
// page tests check in a window of their own, this checks where the page lives.
//
//     MainTabPage page;
//     page.hub.addVault("kv-a");
//     QVERIFY(page.open(engine, "CompareTab"));
//     ... tick, press, wait ...
//     QVERIFY(page.resize({720, 420}, /*dock*/ true));

#include "TickColumnPage.h"

#include <CorvaneKeyVault/ViewModels/MainViewModel.h>
#include <support/SignedInMain.h>

#include <QCoreApplication>
#include <QFontMetricsF>

#include <algorithm>

#include <memory>

namespace CorvaneTest {

struct MainTabPage
{
    KeyVaultTestHub hub;
    std::unique_ptr<CorvaneKeyVault::ViewModels::MainViewModel> main;
    std::unique_ptr<QQuickWindow> window;

    MainTabPage() = default;
    MainTabPage(const MainTabPage &) = delete;
    MainTabPage &operator=(const MainTabPage &) = delete;
    // The window first, then what its renderer left to delete later, then the model.
    ~MainTabPage()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        main.reset();
    }

    // Shows the main window at its default size, signs in, and clicks the tab.
    bool open(QQmlEngine &engine, const char *tab)
    {
        main = std::make_unique<CorvaneKeyVault::ViewModels::MainViewModel>(hub.services);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/CorvaneKeyVault/Views/MainWindow.qml")));
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(main.get())}})));
        if (!window) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        window->setPosition(0, 0);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        start(*main);
        if (QTest::currentTestFailed())
            return false;
        if (!QTest::qWaitFor([&] { return namedItem(window.get(), tab) && namedItem(window.get(), tab)->isVisible(); }))
            return false;
        return press(window.get(), namedItem(window.get(), tab));
    }

    // The window at that size, with the assistant's dock open or shut (through its
    // switch in the status bar), once everything stands where it is drawn.
    bool resize(QSize size, bool dock)
    {
        if (main->showAssistant() != dock && !press(window.get(), namedItem(window.get(), "AssistantToggle")))
            return false;
        window->resize(size);
        const bool ready = QTest::qWaitFor([&] {
            QQuickItem *shown = namedItem(window.get(), "AssistantDock");
            return window->size() == size && window->contentItem()->size() == QSizeF(size)
                && (shown && shown->isVisible() && shown->width() > 0) == dock;
        });
        settle(window.get());
        return ready;
    }

    // The right edge of the room the page has: the dock's left edge, or the window's.
    qreal pageRight() const
    {
        QQuickItem *dock = namedItem(window.get(), "AssistantDock");
        return dock && dock->isVisible() ? dock->mapToScene({0, 0}).x() : window->width();
    }
};

// Why the visible item is not wholly inside the page's room (left of the dock,
// inside the window), or an empty text. A part of a list's row need only be
// inside it across: the list scrolls it into view.
inline QString outsideThePage(const MainTabPage &page, const QQuickItem *item, bool acrossOnly = false)
{
    const QRectF box = item->mapRectToScene(item->boundingRect());
    if (box.left() >= 0 && box.right() <= page.pageRight() + 0.5
        && (acrossOnly || (box.top() >= 0 && box.bottom() <= page.window->height() + 0.5)))
        return {};
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 is cut at the page's edge (right %7, bottom %8)")
        .arg(item->objectName(), textOf(item))
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height())
        .arg(page.pageRight())
        .arg(page.window->height());
}

// Drags the scroll bar's handle to the bar's far end (its right end, or its foot).
inline void dragToEnd(QQuickWindow *window, QQuickItem *scrollBar)
{
    QVERIFY(scrollBar && scrollBar->window() == window);
    const bool across = scrollBar->property("orientation").toInt() == Qt::Horizontal;
    auto *handle = scrollBar->property("contentItem").value<QQuickItem *>();
    const QPoint from = pointOn(handle);
    const QPoint corner = pointOn(scrollBar, QPointF(scrollBar->width() - 1, scrollBar->height() - 1));
    // Along the bar only, about 10 at a time.
    const QPoint end = across ? QPoint(corner.x(), from.y()) : QPoint(from.x(), corner.y());
    QVERIFY(drag(handle, end, std::max(1, ((end - from).manhattanLength() + 9) / 10)));
    settle(window);
}

// The text a plain text item draws: its text, or what its ellipsis leaves of it.
// An item that is not a text itself draws through its first text inside.
inline QString drawnText(const QQuickItem *item)
{
    if (!item)
        return {};
    if (!item->inherits("QQuickText")) {
        for (const QQuickItem *child : item->childItems())
            if (child->isVisible())
                if (const QString text = drawnText(child); !text.isEmpty())
                    return text;
        return {};
    }
    const QString text = item->property("text").toString();
    const auto elide = Qt::TextElideMode(item->property("elide").toInt());
    if (!item->property("truncated").toBool() || elide == Qt::ElideNone)
        return text;
    return QFontMetricsF(item->property("font").value<QFont>()).elidedText(text, elide, item->width());
}

// Why the caption does not stand over the cell: not at its left, or (when the
// cell fills its column) not as wide.
inline QString offItsColumn(const QQuickItem *caption, const QQuickItem *cell, bool cellFillsColumn = true)
{
    const qreal captionX = caption->mapToScene({0, 0}).x();
    const qreal cellX = cell->mapToScene({0, 0}).x();
    if (qAbs(captionX - cellX) < 0.5 && (!cellFillsColumn || qAbs(caption->width() - cell->width()) < 0.5))
        return {};
    return QStringLiteral("\"%1\" stands at %2, %3 wide, over \"%4\" at %5, %6 wide")
        .arg(textOf(caption))
        .arg(captionX)
        .arg(caption->width())
        .arg(textOf(cell))
        .arg(cellX)
        .arg(cell->width());
}

} // namespace CorvaneTest
