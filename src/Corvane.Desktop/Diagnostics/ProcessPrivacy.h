#pragma once

namespace Corvane::Desktop::Diagnostics {

// Keeps the process's memory to itself. A signed-in process holds access tokens
// and, while asked for, secret values: a core file would write them to disk, and
// another process of the same user could read them through ptrace or
// /proc/<pid>/mem. Marking the process non-dumpable shuts both doors (only root
// may still look), and a core size limit of 0 makes sure no core is written even
// where the kernel's suid_dumpable setting would dump a non-dumpable process.
//
// Called first thing in main, before anything is read. The crash report and
// the last-crash marker are written by the handler as before: only the core
// that the re-raised signal would leave behind is gone.
class ProcessPrivacy
{
public:
    ProcessPrivacy() = delete;

    // False when either step was refused (neither is expected to be); the
    // process goes on either way.
    static bool apply();
};

} // namespace Corvane::Desktop::Diagnostics
