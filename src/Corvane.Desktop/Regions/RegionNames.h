#pragma once

#include <QString>

namespace Corvane::Desktop::Regions {

// Display names of Azure regions ("westus2" is "West US 2").
class RegionNames
{
public:
    RegionNames() = delete;

    // The display name of the region id, in any letter case and with or without
    // spaces ("West US 2" finds "westus2"); an unknown id comes back as given.
    static QString label(const QString &id);
};

} // namespace Corvane::Desktop::Regions
