#include "KeyVaultWindows.h"

#include "../ViewModels/CopyToVaultsViewModel.h"
#include "../ViewModels/DeletedSecretsViewModel.h"
#include "../ViewModels/HistoryViewModel.h"
#include "../ViewModels/RecentChangesViewModel.h"

#include <Corvane.Desktop/Views/OwnedWindow.h>

#include <QQuickWindow>
#include <QUrl>

#include <utility>

namespace CorvaneKeyVault::Views {

using Corvane::Desktop::Views::OwnedWindow;

namespace {

// A window's share of its view model, and what the window does once closed. A
// child of the window, so it goes with it; a window destroyed without being
// closed (the application ending) still runs its closing step.
class WindowHold final : public QObject
{
public:
    WindowHold(QSharedPointer<QObject> viewModel, std::function<void()> onClosed, QObject *window)
        : QObject(window)
        , m_viewModel(std::move(viewModel))
        , m_onClosed(std::move(onClosed))
    {
    }
    ~WindowHold() override { closed(); }

    void closed()
    {
        if (auto onClosed = std::exchange(m_onClosed, {}))
            onClosed();
    }

private:
    QSharedPointer<QObject> m_viewModel;
    std::function<void()> m_onClosed;
};

} // namespace

KeyVaultWindows::KeyVaultWindows(OwnerFunction owner, QQmlEngine *engine)
    : m_owner(std::move(owner))
    , m_engine(engine)
{
}

void KeyVaultWindows::showHistory(QSharedPointer<ViewModels::HistoryViewModel> viewModel)
{
    // Values shown there are forgotten with the window; work under way goes on.
    QPointer<ViewModels::HistoryViewModel> closing = viewModel.data();
    show(make(QStringLiteral("HistoryWindow.qml"), std::move(viewModel), [closing] {
        if (closing)
            closing->close();
    }));
}

void KeyVaultWindows::showDeleted(QSharedPointer<ViewModels::DeletedSecretsViewModel> viewModel)
{
    show(make(QStringLiteral("DeletedSecretsWindow.qml"), std::move(viewModel)));
}

void KeyVaultWindows::showChanges(QSharedPointer<ViewModels::RecentChangesViewModel> viewModel)
{
    show(make(QStringLiteral("RecentChangesWindow.qml"), std::move(viewModel)));
}

QCoro::Task<void> KeyVaultWindows::showCopyAsync(QSharedPointer<ViewModels::CopyToVaultsViewModel> viewModel)
{
    QQuickWindow *owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return;
    QPointer<QQuickWindow> window = make(QStringLiteral("CopyToVaultsWindow.qml"), std::move(viewModel));
    OwnedWindow::show(window, owner, Qt::WindowModal);
    // Nothing of this object is touched after the wait: the opener may be gone.
    co_await OwnedWindow::closed(window);
}

QQuickWindow *KeyVaultWindows::make(const QString &file, QSharedPointer<QObject> viewModel,
                                    std::function<void()> onClosed)
{
    QQmlEngine::setObjectOwnership(viewModel.data(), QQmlEngine::CppOwnership);
    QQuickWindow *window =
        OwnedWindow::create(m_engine.data(), QUrl(QStringLiteral("qrc:/CorvaneKeyVault/Views/") + file),
                            {{QStringLiteral("vm"), QVariant::fromValue(viewModel.data())}});
    auto *hold = new WindowHold(std::move(viewModel), std::move(onClosed), window);
    // A close hides the window; it is not shown again.
    QObject::connect(window, &QWindow::visibleChanged, window, [window, hold](bool visible) {
        if (visible)
            return;
        hold->closed();
        window->deleteLater();
    });
    return window;
}

void KeyVaultWindows::show(QQuickWindow *window)
{
    if (QQuickWindow *owner = m_owner ? m_owner() : nullptr) {
        OwnedWindow::show(window, owner, Qt::NonModal);
        return;
    }
    // No main window yet: an ordinary window of its own, in the taskbar.
    OwnedWindow::centreOn(window, nullptr);
    window->show();
    window->requestActivate();
}

} // namespace CorvaneKeyVault::Views
