#pragma once

// libsecret, for the sources that talk to the desktop's secret service.

#include <QtGlobal>

#ifdef Q_OS_LINUX
// libsecret's headers use "signals" as a name; Qt defines it as a keyword.
#undef signals
#include <libsecret/secret.h>
#define signals Q_SIGNALS
#endif
