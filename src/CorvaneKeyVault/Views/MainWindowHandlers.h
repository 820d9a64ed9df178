#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

namespace CorvaneKeyVault::ViewModels {
class MainViewModel;
}

namespace CorvaneKeyVault::Views {

// What the main window (MainWindow.qml) does beyond its bindings: its keys,
// which work the same whether or not a menu is open (F5 refreshes, Ctrl+Shift+A
// shows or hides the assistant, Ctrl+F or Meta+F goes to the page's search
// box), the values forgotten when it is minimised, and the settings and about
// dialogs it opens. The window declares one and hands it itself and its model:
//     MainWindowHandlers { window: root; vm: root.vm }
//
// A key counts only when nothing in the window took it first, so a box that
// wants one of these keys for itself keeps it.
class MainWindowHandlers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(CorvaneKeyVault::ViewModels::MainViewModel *vm READ vm WRITE setVm NOTIFY vmChanged)

public:
    explicit MainWindowHandlers(QObject *parent = nullptr);
    ~MainWindowHandlers() override;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    ViewModels::MainViewModel *vm() const { return m_vm; }
    void setVm(ViewModels::MainViewModel *vm);

    // The first visible text box of that object name in the window gets the
    // keyboard focus with its text selected; false, changing nothing, when there
    // is none.
    Q_INVOKABLE bool focusBox(const QString &name);
    // "Find in all vaults...": while signed in, the "Find" tab, and its search box
    // focused once the tab is on screen.
    Q_INVOKABLE void find();
    // The settings dialog over the window (its saves reach the main view model
    // through the settings store).
    Q_INVOKABLE void showSettings();
    Q_INVOKABLE void showAbout();

    // The key gestures and what they do; true when the key was one of them and acted.
    bool onKeyPress(const QKeyEvent &event);

Q_SIGNALS:
    void windowChanged();
    void vmChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isSignedIn() const;
    void onWindowStateChanged(Qt::WindowState state);
    void onFindKey();

    QPointer<QQuickWindow> m_window;
    QPointer<ViewModels::MainViewModel> m_vm;
    // Set while a key is handed to the window's own items first.
    bool m_delivering = false;
};

} // namespace CorvaneKeyVault::Views
