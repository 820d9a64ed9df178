#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::Diagnostics {

// The logs folder ("logs" in the application data folder), where the
// diagnostics logs and crash reports are, opened in the system's file manager.
// QML reaches it as the singleton LogsFolder: `LogsFolder.open(window)`.
class LogsFolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString path READ path CONSTANT)

public:
    explicit LogsFolder(QObject *parent = nullptr) : QObject(parent) {}

    static QString path();

    // Does nothing without a window. Otherwise creates the folder (a folder that
    // cannot be made is no reason not to try) and asks the desktop to open it;
    // whether the file manager could is not checked.
    static QCoro::Task<void> openAsync(QPointer<QWindow> window);

    // The click handler's form: starts openAsync, its failure goes on screen.
    Q_INVOKABLE void open(QWindow *window);
};

} // namespace Corvane::Desktop::Diagnostics
