#pragma once

// Drives one of the application's tab pages as a user does: the page hosted in a
// plain window over the theme's background, items found by object name among
// those on screen (a list's rows are not its QObject children, so the item tree
// is walked), real clicks and typing, and the tool tip shown under the pointer.
//
//     CorvaneTest::PageDriver page(*engine, "CompareView", &compare);
//     page.click(page.item("compareButton"));
//     QCOMPARE(page.shownToolTip(), QStringLiteral("kv-a"));

#include "Desktop.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

namespace CorvaneTest {

class PageDriver
{
public:
    // A window holding the page (a type of the CorvaneKeyVault module with a
    // required `vm`), shown, by default as large as the main window leaves a tab;
    // `window` is null when it failed.
    PageDriver(QQmlEngine &engine, const QByteArray &pageType, QObject *vm, QSize size = {1280, 660})
        : m_engine(engine)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "import QtQuick.Controls.Universal\n"
                          "import Corvane.Desktop\n"
                          "import CorvaneKeyVault\n"
                          "Window {\n"
                          "    id: window\n"
                          "    required property QtObject vm\n"
                          "    width: "
                              + QByteArray::number(size.width()) + "; height: " + QByteArray::number(size.height())
                              + "\n"
                          "    color: Theme.backgroundColor\n"
                          "    Universal.theme: Theme.universalTheme\n"
                          "    "
                              + pageType
                              + " { objectName: \"page\"; anchors.fill: parent; vm: window.vm }\n"
                                "}\n",
                          QUrl(QStringLiteral("qrc:/test/Page.qml")));
        // (Qt 6.4 crashes when a component that failed is asked for its required properties.)
        if (component.isError()) {
            qWarning().noquote() << component.errorString();
            return;
        }
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm)}})));
        if (!window) {
            qWarning().noquote() << component.errorString();
            return;
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            window.reset();
    }

    // The window goes, and so does what its renderer handed over for deleting later.
    ~PageDriver()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    PageDriver(const PageDriver &) = delete;
    PageDriver &operator=(const PageDriver &) = delete;

    std::unique_ptr<QQuickWindow> window;

    // The visible items that match, in the order of the item tree (top to bottom
    // for a list's rows), from `within` or the whole window.
    QList<QQuickItem *> itemsWhere(const std::function<bool(QQuickItem *)> &match, QQuickItem *within = nullptr) const
    {
        if (!within)
            settle();
        QList<QQuickItem *> found;
        if (QQuickItem *top = within ? within : window ? window->contentItem() : nullptr)
            collect(top, match, found);
        return found;
    }
    // The visible items of that name, those that match `where` when it is given.
    QList<QQuickItem *> items(const QString &name, const std::function<bool(QQuickItem *)> &where = {},
                              QQuickItem *within = nullptr) const
    {
        return itemsWhere([&](QQuickItem *item) { return item->objectName() == name && (!where || where(item)); },
                          within);
    }
    // The first of them, or null.
    QQuickItem *item(const QString &name, const std::function<bool(QQuickItem *)> &where = {}) const
    {
        const auto found = items(name, where);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The first visible item of that name inside `within`, or null.
    QQuickItem *part(QQuickItem *within, const QString &name) const
    {
        if (!within)
            return nullptr;
        const auto found = items(name, {}, within);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The first visible item of that name whose part `partName` shows the text.
    QQuickItem *rowWith(const QString &rowName, const QString &partName, const QString &text) const
    {
        return item(rowName, [&](QQuickItem *row) {
            QQuickItem *shown = part(row, partName);
            return shown && shown->property("text").toString() == text;
        });
    }
    // The first visible item of that name showing the text.
    QQuickItem *itemWithText(const QString &name, const QString &text) const
    {
        return item(name, [&](QQuickItem *item) { return item->property("text").toString() == text; });
    }

    // Lets the window lay itself out as its next frame would (a list makes its
    // rows, a layout moves what comes below a line that just showed), so that
    // what the test looks up or clicks stands where the user sees it.
    void settle() const
    {
        QCoreApplication::processEvents();
        if (window)
            window->grabWindow();
    }

    static QPoint centreOf(const QQuickItem *item)
    {
        return item->mapToScene(item->boundingRect().center()).toPoint();
    }
    // A left click in the middle of the item; false when it is missing or disabled.
    bool click(QQuickItem *item) const
    {
        settle();
        if (!item || !item->isEnabled())
            return false;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(item));
        return true;
    }
    // Clicks into the box and types the text key by key.
    bool type(QQuickItem *box, const QString &text) const
    {
        if (!click(box) || !QTest::qWaitFor([box] { return box->hasActiveFocus(); }))
            return false;
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
        return true;
    }
    // The pointer rests on the item.
    void hover(const QQuickItem *item) const
    {
        settle();
        QTest::mouseMove(window.get(), centreOf(item));
    }

    // The text of the tool tip on screen, or an empty text when none shows. (The
    // attached tool tips share one instance, which the engine owns.)
    QString shownToolTip() const
    {
        for (QObject *tip : m_engine.findChildren<QObject *>())
            if (tip->inherits("QQuickToolTip") && tip->property("visible").toBool())
                return tip->property("text").toString();
        return {};
    }

private:
    static void collect(QQuickItem *item, const std::function<bool(QQuickItem *)> &match, QList<QQuickItem *> &found)
    {
        if (!item->isVisible())
            return;
        if (match(item))
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, match, found);
    }

    QQmlEngine &m_engine;
};

} // namespace CorvaneTest
