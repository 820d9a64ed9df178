#pragma once

// Desktop tests of the application's own views: the shell's module and the
// application's QML module in one engine.

#include "Desktop.h"

#ifdef CORVANE_STATIC_QML_PLUGINS
Q_IMPORT_QML_PLUGIN(CorvaneKeyVaultPlugin)
#endif
