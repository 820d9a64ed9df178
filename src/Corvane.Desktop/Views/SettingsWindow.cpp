#include "SettingsWindow.h"

#include "OwnedWindow.h"

#include <Corvane.Desktop/ViewModels/SettingsViewModel.h>

#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace Corvane::Desktop::Views {

QQuickWindow *SettingsWindow::show(QQuickWindow *owner, Settings::SettingsStore &store)
{
    auto viewModel = std::make_unique<ViewModels::SettingsViewModel>(store);
    QQmlEngine::setObjectOwnership(viewModel.get(), QQmlEngine::CppOwnership);
    QQuickWindow *window = OwnedWindow::create(owner, QStringLiteral("Views/SettingsWindow.qml"),
                                               {{QStringLiteral("vm"), QVariant::fromValue(viewModel.get())}});
    // The view model goes with its window, which a good save closes.
    ViewModels::SettingsViewModel *owned = viewModel.release();
    owned->setParent(window);
    QObject::connect(owned, &ViewModels::SettingsViewModel::saved, window, &QWindow::close);
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            window->deleteLater();
    });
    OwnedWindow::show(window, owner, Qt::WindowModal);
    return window;
}

} // namespace Corvane::Desktop::Views
