#pragma once

// Desktop tests of the application's own views: the shell's module and the
// application's QML module (both static plugins) in one engine.

#include "Desktop.h"

Q_IMPORT_QML_PLUGIN(CorvaneKeyVaultPlugin)
