#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

// Where a row's revealed value stands. Version rows of a history use the first
// four; the editor's secret rows use all seven.
namespace SecretValueViews {
Q_NAMESPACE
QML_NAMED_ELEMENT(SecretValueView)

enum class SecretValueView : qint32 {
    Hidden = 0, // no value held; shown as bullets
    Reading = 1,
    Shown = 2,
    Unavailable = 3, // the read found no value it may show
    Editing = 4,
    Replacing = 5,
    Saving = 6,
};
Q_ENUM_NS(SecretValueView)

} // namespace SecretValueViews

using SecretValueViews::SecretValueView;

} // namespace CorvaneKeyVault::ViewModels
