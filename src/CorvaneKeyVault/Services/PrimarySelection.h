#pragma once

namespace CorvaneKeyVault::Services {

// The X11 primary selection: text selected with the mouse stays pasteable
// (middle click) for as long as the application that selected it owns the
// selection, even after the text itself is gone from the screen. Hiding secret
// values therefore also gives up a selection this application owns.
class PrimarySelection
{
public:
    PrimarySelection() = delete;

    // Empties the primary selection when this application owns it; another
    // application's selection is left alone. True when it emptied it. Does
    // nothing without a GUI application or where the platform has no primary
    // selection.
    static bool clearOwned();
};

} // namespace CorvaneKeyVault::Services
