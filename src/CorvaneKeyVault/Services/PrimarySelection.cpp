/*
 * Gives up the primary selection only after checking, in order, that a GUI application exists,
 * that the platform has a selection and that this process owns it.
 */
#include "PrimarySelection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace CorvaneKeyVault::Services {

bool PrimarySelection::clearOwned()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection() || !clipboard->ownsSelection())
        return false;
    clipboard->clear(QClipboard::Selection);
    return true;
}

} // namespace CorvaneKeyVault::Services
