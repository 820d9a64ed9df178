#include "MainWindowHandlers.h"

#include "../Services/KeyVaultServices.h"
#include "../ViewModels/MainViewModel.h"

#include <Corvane.Desktop/Dialogs/AboutWindow.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <Corvane.Desktop/Views/PasswordAccessible.h>
#include <Corvane.Desktop/Views/SettingsWindow.h>

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace CorvaneKeyVault::Views {

using Corvane::Desktop::Diagnostics::ScreenErrors;
using Corvane::Desktop::Views::PasswordAccessible;
using ViewModels::MainViewModel;

namespace {

enum class Gesture { None, Refresh, ToggleAssistant, Find };

Gesture gestureOf(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_F5 && modifiers == Qt::NoModifier)
        return Gesture::Refresh;
    if (event.key() == Qt::Key_A && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return Gesture::ToggleAssistant;
    // Other modifiers may be held too: Ctrl+Shift+F finds as well.
    if (event.key() == Qt::Key_F && (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return Gesture::Find;
    return Gesture::None;
}

bool isInPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem"))
            return true;
    return false;
}

bool isTextBox(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// Depth first, in the order the items were made: the first box the user would
// meet going down the window.
QQuickItem *firstVisibleBox(QQuickItem *under, const QString &name)
{
    if (!under->isVisible())
        return nullptr;
    if (under->objectName() == name && isTextBox(under))
        return under;
    for (QQuickItem *child : under->childItems())
        if (QQuickItem *found = firstVisibleBox(child, name))
            return found;
    return nullptr;
}

} // namespace

MainWindowHandlers::MainWindowHandlers(QObject *parent)
    : QObject(parent)
{
}

MainWindowHandlers::~MainWindowHandlers() = default;

void MainWindowHandlers::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->contentItem()->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (m_window) {
        // The window's top item hears every key that no item under it took.
        m_window->installEventFilter(this);
        m_window->contentItem()->installEventFilter(this);
        connect(m_window, &QWindow::windowStateChanged, this, &MainWindowHandlers::onWindowStateChanged);
        // Boxes made later guard themselves (PasswordBoxGuard).
        PasswordAccessible::protect(m_window);
    }
    Q_EMIT windowChanged();
}

void MainWindowHandlers::setVm(MainViewModel *vm)
{
    if (m_vm == vm)
        return;
    m_vm = vm;
    Q_EMIT vmChanged();
}

bool MainWindowHandlers::isSignedIn() const
{
    return m_vm && m_vm->account()->isSignedIn();
}

bool MainWindowHandlers::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window || event->type() != QEvent::KeyPress)
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    // An open menu (or any pop-up with the focus) keeps every key it is given,
    // so the window hears the gestures before the pop-up does.
    if (watched == m_window)
        return isInPopup(m_window->activeFocusItem()) && onKeyPress(key);
    // Otherwise a key reaches the top item only when nothing under it took it.
    if (watched == m_window->contentItem())
        return onKeyPress(key);
    return false;
}

bool MainWindowHandlers::onKeyPress(const QKeyEvent &event)
{
    if (!m_vm)
        return false;
    switch (gestureOf(event)) {
    case Gesture::Refresh:
        if (m_vm->refreshCurrentCommand()->canExecute())
            m_vm->refreshCurrentCommand()->execute();
        return true;
    case Gesture::ToggleAssistant:
        if (m_vm->toggleAssistantCommand()->canExecute())
            m_vm->toggleAssistantCommand()->execute();
        return true;
    case Gesture::Find:
        // Signed out there is nothing to find: the key goes on unhandled.
        if (!isSignedIn())
            return false;
        onFindKey();
        return true;
    case Gesture::None:
        break;
    }
    return false;
}

void MainWindowHandlers::onFindKey()
{
    switch (m_vm->selectedTab()) {
    case MainViewModel::FindTab:
        focusBox(QStringLiteral("FindText"));
        break;
    case MainViewModel::VaultsTab:
        focusBox(m_vm->hasEditor() ? QStringLiteral("SecretFilter") : QStringLiteral("VaultFilter"));
        break;
    default:
        // Compare, Rules check and Apps have no box to search in: the search is
        // on the "Find" tab, as the menu's "Find in all vaults..." has it.
        find();
        break;
    }
}

bool MainWindowHandlers::focusBox(const QString &name)
{
    if (!m_window)
        return false;
    QQuickItem *box = firstVisibleBox(m_window->contentItem(), name);
    if (!box)
        return false;
    box->forceActiveFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(box, "selectAll");
    return true;
}

void MainWindowHandlers::find()
{
    if (!isSignedIn())
        return;
    m_vm->setSelectedTab(MainViewModel::FindTab);
    // After the tab's page has been laid out and shown.
    QTimer::singleShot(0, this, [this] { focusBox(QStringLiteral("FindText")); });
}

void MainWindowHandlers::showSettings()
{
    if (!m_vm || !m_window)
        return;
    try {
        Corvane::Desktop::Views::SettingsWindow::show(m_window, m_vm->services()->settings());
    } catch (...) {
        ScreenErrors::report(QStringLiteral("Opening the settings"), std::current_exception());
    }
}

void MainWindowHandlers::showAbout()
{
    if (!m_window)
        return;
    try {
        Corvane::Desktop::Dialogs::AboutWindow::show(
            m_window, QStringLiteral("Corvane Key Vault"),
            QStringLiteral("Corvane acts as you, with your own Azure access. Sign in once in your browser and "
                           "Corvane remembers you, in your system's secure store."));
    } catch (...) {
        ScreenErrors::report(QStringLiteral("Opening the about box"), std::current_exception());
    }
}

void MainWindowHandlers::onWindowStateChanged(Qt::WindowState state)
{
    if (state == Qt::WindowMinimized && m_vm)
        m_vm->hideValues();
}

} // namespace CorvaneKeyVault::Views
