#pragma once

#include <QAccessibleObject>
#include <QList>

class QQuickItem;
class QQuickWindow;

namespace Corvane::Desktop::Views {

// What assistive technology sees of an owned window: a dialog while it is shown
// as one (Qt 6.4 calls every Qt Quick window a plain window, a "frame" named by
// its title), modal while it blocks its owner, and named by the window's
// `accessibleName` when it declares one (a confirmation by its question), else by
// its title (and described by its `accessibleDescription`). Its children are those Qt would give the window: the nearest items
// under the content item that assistive technology sees.
class DialogAccessible : public QAccessibleObject
{
public:
    explicit DialogAccessible(QQuickWindow *window);

    // Gives the window this interface in place of Qt's (one Qt made already is
    // dropped first).
    static void install(QQuickWindow *window);

    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QWindow *window() const override;

private:
    QQuickWindow *quickWindow() const;
    QList<QQuickItem *> childItems() const;
};

} // namespace Corvane::Desktop::Views
