#pragma once

#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

namespace Corvane::Desktop::Views {

// What assistive technology sees of a password box (a Qt Quick text input in
// password mode): its role, its name and its state, and its text only as the
// masked text shown on screen. Qt 6.4 hands out the box's clear text as its
// accessible value and text, so that any program on the session's
// accessibility bus could read a key being typed; and it drops the name, so
// the box declares it again: `readonly property string accessibleName: "Key"`.
class PasswordAccessible : public QAccessibleObject
{
public:
    explicit PasswordAccessible(QQuickItem *item);

    // Gives every password box in the window this interface in place of Qt's
    // (one Qt made already is dropped first).
    static void protect(QQuickWindow *window);

    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override;
    QWindow *window() const override;

private:
    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }
};

} // namespace Corvane::Desktop::Views
