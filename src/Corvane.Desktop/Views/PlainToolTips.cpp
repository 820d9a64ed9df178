#include "PlainToolTips.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace Corvane::Desktop::Views {

void PlainToolTips::apply(QQmlEngine *engine)
{
    // Asking an item of this engine for the attached shared tool tip creates it.
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "Item { readonly property Item text: ToolTip.toolTip.contentItem }",
                      QUrl());
    const std::unique_ptr<QObject> probe(component.create());
    auto *text = probe ? probe->property("text").value<QQuickItem *>() : nullptr;
    if (!text) {
        qWarning("The shared tool tip could not be set to plain text: %s", qPrintable(component.errorString()));
        return;
    }
    text->setProperty("textFormat", Qt::PlainText);
}

} // namespace Corvane::Desktop::Views
