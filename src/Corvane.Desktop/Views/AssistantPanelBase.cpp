#include "AssistantPanelBase.h"

#include "AssistantSettingsWindow.h"

#include <Corvane.Core/Clipboard/ClipboardWriter.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>

#include <QQuickWindow>

namespace Corvane::Desktop::Views {

using ViewModels::AssistantViewModel;
using ViewModels::ObjectListModel;

AssistantPanelBase::AssistantPanelBase(QQuickItem *parent)
    : QQuickItem(parent)
{
}

AssistantPanelBase::~AssistantPanelBase() = default;

void AssistantPanelBase::setVm(AssistantViewModel *vm)
{
    if (m_vm == vm)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_vm = vm;
    if (vm) {
        ObjectListModel *messages = vm->messages();
        const auto changed = [this] { Q_EMIT conversationChanged(); };
        m_connections << connect(messages, &ObjectListModel::rowsInserted, this, changed)
                      << connect(messages, &ObjectListModel::rowsRemoved, this, changed)
                      << connect(messages, &ObjectListModel::modelReset, this, changed)
                      // An action that comes to wait brings its Run and Skip into view.
                      << connect(vm, &AssistantViewModel::pendingChanged, this, [this, vm] {
                             if (vm->pending())
                                 Q_EMIT conversationChanged();
                         });
        // A copy function the application handed in stays.
        if (!vm->clipboard())
            vm->setClipboard([](const QString &text) { Core::Clipboard::ClipboardWriter::setText(text); });
    }
    Q_EMIT vmChanged();
}

void AssistantPanelBase::setCanPopOut(bool value)
{
    if (m_canPopOut == value)
        return;
    m_canPopOut = value;
    Q_EMIT canPopOutChanged();
}

void AssistantPanelBase::setCanDock(bool value)
{
    if (m_canDock == value)
        return;
    m_canDock = value;
    Q_EMIT canDockChanged();
}

void AssistantPanelBase::openSettings()
{
    QQuickWindow *owner = window();
    if (!m_vm || !owner)
        return;
    try {
        QQuickWindow *dialog = AssistantSettingsWindow::show(owner, m_vm->service());
        connect(dialog, &QWindow::visibleChanged, this, [this, vm = m_vm, owner = QPointer(owner)](bool visible) {
            if (visible)
                return;
            if (vm)
                vm->refresh();
            // Back to the question, in the window the dialog belonged to.
            if (owner)
                owner->requestActivate();
            Q_EMIT settingsClosed();
        });
    } catch (...) {
        Diagnostics::ScreenErrors::report(QStringLiteral("Opening the assistant settings"), std::current_exception());
    }
}

} // namespace Corvane::Desktop::Views
