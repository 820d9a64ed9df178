#pragma once

#include <Corvane.Desktop/ViewModels/AssistantViewModel.h>

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::Views {

// What the assistant's conversation view (AssistantPanel.qml) does beyond its
// bindings: it follows its view model's message list (the view scrolls to the
// end after every added or removed bubble), gives the view model the clipboard
// when the application gave it none, opens the set-up dialog over its own
// window, and asks its host to pop it out or dock it.
class AssistantPanelBase : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AssistantPanelBase)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AssistantViewModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    // The host wants a Pop out button (the dock) or a Dock button (the pop-out window).
    Q_PROPERTY(bool canPopOut READ canPopOut WRITE setCanPopOut NOTIFY canPopOutChanged)
    Q_PROPERTY(bool canDock READ canDock WRITE setCanDock NOTIFY canDockChanged)

public:
    explicit AssistantPanelBase(QQuickItem *parent = nullptr);
    ~AssistantPanelBase() override;

    ViewModels::AssistantViewModel *vm() const { return m_vm; }
    void setVm(ViewModels::AssistantViewModel *vm);
    bool canPopOut() const noexcept { return m_canPopOut; }
    void setCanPopOut(bool value);
    bool canDock() const noexcept { return m_canDock; }
    void setCanDock(bool value);

    // The Settings button and the set-up card's button: the set-up dialog,
    // window-modal over the panel's window; once it closes the view model
    // re-reads what is saved. Nothing without a view model or a window.
    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void vmChanged();
    void canPopOutChanged();
    void canDockChanged();
    void popOutRequested();
    void dockRequested();
    // A bubble was added or removed, the conversation cleared, or an action
    // came to wait for its decision: the view scrolls to its end. A growing
    // answer does not raise it.
    void conversationChanged();
    // The set-up dialog closed: the view gives the question box the focus.
    void settingsClosed();

private:
    QPointer<ViewModels::AssistantViewModel> m_vm;
    QList<QMetaObject::Connection> m_connections;
    bool m_canPopOut = false;
    bool m_canDock = false;
};

} // namespace Corvane::Desktop::Views
