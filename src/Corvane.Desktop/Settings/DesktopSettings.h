#pragma once

#include "ThemeChoice.h"

#include <QString>

#include <optional>

namespace Corvane::Desktop::Settings {

// The desktop application's own settings, as "desktop.json" keeps them. A
// default-made value is the default settings. Texts compare case-sensitively;
// none and "" are different values.
struct DesktopSettings
{
    // The Azure tenant whose vaults are searched; none: the signed-in identity's home tenant.
    std::optional<QString> tenantId;
    // Full path of the rules file new values are checked against; none: no rules file.
    std::optional<QString> rulesFile;
    // Sign in through the Azure CLI's existing login instead of the browser.
    bool useAzureCli = false;
    ThemeChoice theme = ThemeChoice::System;
    // Write the diagnostics log.
    bool diagnostics = false;

    bool operator==(const DesktopSettings &) const = default;
};

} // namespace Corvane::Desktop::Settings
