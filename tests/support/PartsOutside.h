#pragma once

// What a page shows outside its room: each control or text drawn under the
// item (list rows included, which are not its QObject children) that does not
// lie within the edges, in scene coordinates, by name. Empty when all is inside.

#include <QQuickItem>
#include <QStringList>

namespace CorvaneTest {

inline QStringList partsOutside(const QQuickItem *under, qreal left, qreal right)
{
    QStringList outside;
    for (QList<QQuickItem *> next = under->childItems(); !next.isEmpty();) {
        QQuickItem *item = next.takeFirst();
        next = item->childItems() + next;
        if (!item->isVisible() || item->width() <= 0
            || !(item->inherits("QQuickControl") || item->inherits("QQuickText") || item->inherits("QQuickTextEdit")
                 || item->inherits("QQuickTextInput")))
            continue;
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (rect.left() < left - 0.5 || rect.right() > right + 0.5)
            outside << QStringLiteral("%1 %2 (%3 to %4, the edges %5 to %6)")
                           .arg(QString::fromLatin1(item->metaObject()->className()),
                                item->objectName().isEmpty() ? item->property("text").toString() : item->objectName())
                           .arg(rect.left())
                           .arg(rect.right())
                           .arg(left)
                           .arg(right);
    }
    return outside;
}

} // namespace CorvaneTest
