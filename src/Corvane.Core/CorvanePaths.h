#pragma once

#include <QString>

namespace Corvane::Core {

// Where this system keeps every file it writes itself.
class CorvanePaths
{
public:
    CorvanePaths() = delete;

    // The user's local application data folder joined with "Corvane": the folder
    // named by XDG_DATA_HOME, else ~/.local/share. The folder is not created here;
    // whoever writes a file into it creates it first.
    static QString appDataFolder();
};

} // namespace Corvane::Core
