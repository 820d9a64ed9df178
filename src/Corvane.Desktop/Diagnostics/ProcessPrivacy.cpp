/*
 * Turns off core files and same-user inspection of this process's memory.
 */
#include "ProcessPrivacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace Corvane::Desktop::Diagnostics {

bool ProcessPrivacy::apply()
{
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const rlimit noCore{0, 0};
    const bool noCoreFile = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    // Both calls have already run by this point, so a refusal of the first never skips the second.
    return notDumpable && noCoreFile;
}

} // namespace Corvane::Desktop::Diagnostics
