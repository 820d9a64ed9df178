#pragma once

#include <QtGlobal>

namespace CorvaneKeyVault::ViewModels {

// Where a row's secret value stands. Version rows of the history use the first
// four; the editor's secret rows use all seven.
enum class SecretValueView : qint32 {
    Hidden = 0,      // no value held; the view shows bullets
    Reading = 1,     // being read, to show it or to open the inline editor with it
    Shown = 2,       // the value is on screen
    Unavailable = 3, // it could not be read; the row says why
    Editing = 4,     // the inline editor holds the current value
    Replacing = 5,   // the inline editor is open empty, nothing was read
    Saving = 6,      // the edited text is being written
};

} // namespace CorvaneKeyVault::ViewModels
