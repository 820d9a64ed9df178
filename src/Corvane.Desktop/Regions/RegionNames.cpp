/*
 * Maps an Azure region id to its display name through one fixed table whose hash and equality come
 * from OrdinalIgnoreCase. Before the lookup the spaces are taken out of the id, so a display name
 * written with spaces finds the same entry as its id.
 */
#include "RegionNames.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace Corvane::Desktop::Regions {

namespace {

using Core::OrdinalIgnoreCase;
using Table = std::unordered_map<QString, QString, OrdinalIgnoreCase::Hash, OrdinalIgnoreCase::Equal>;

// Built on the first call only: a function-local static is initialized once, even if two threads
// make that first call at the same time.
const Table &table()
{
    // Keys are written in lowercase without spaces, the form label() reduces a display name to
    // apart from its letter case. An unordered_map needs Hash and Equal to agree: two keys equal
    // under Equal must hash alike, or a lookup written in another case misses.
    static const Table names{
        {u"australiacentral"_s, u"Australia Central"_s},
        {u"australiacentral2"_s, u"Australia Central 2"_s},
        {u"australiaeast"_s, u"Australia East"_s},
        {u"australiasoutheast"_s, u"Australia Southeast"_s},
        {u"austriaeast"_s, u"Austria East"_s},
        {u"belgiumcentral"_s, u"Belgium Central"_s},
        {u"brazilsouth"_s, u"Brazil South"_s},
        {u"brazilsoutheast"_s, u"Brazil Southeast"_s},
        {u"canadacentral"_s, u"Canada Central"_s},
        {u"canadaeast"_s, u"Canada East"_s},
        {u"centralindia"_s, u"Central India"_s},
        {u"centralus"_s, u"Central US"_s},
        {u"chilecentral"_s, u"Chile Central"_s},
        {u"denmarkeast"_s, u"Denmark East"_s},
        {u"eastasia"_s, u"East Asia"_s},
        {u"eastus"_s, u"East US"_s},
        {u"eastus2"_s, u"East US 2"_s},
        {u"francecentral"_s, u"France Central"_s},
        {u"francesouth"_s, u"France South"_s},
        {u"germanynorth"_s, u"Germany North"_s},
        {u"germanywestcentral"_s, u"Germany West Central"_s},
        {u"global"_s, u"Global"_s},
        {u"indonesiacentral"_s, u"Indonesia Central"_s},
        {u"israelcentral"_s, u"Israel Central"_s},
        {u"italynorth"_s, u"Italy North"_s},
        {u"japaneast"_s, u"Japan East"_s},
        {u"japanwest"_s, u"Japan West"_s},
        {u"jioindiacentral"_s, u"Jio India Central"_s},
        {u"jioindiawest"_s, u"Jio India West"_s},
        {u"koreacentral"_s, u"Korea Central"_s},
        {u"koreasouth"_s, u"Korea South"_s},
        {u"malaysiawest"_s, u"Malaysia West"_s},
        {u"mexicocentral"_s, u"Mexico Central"_s},
        {u"newzealandnorth"_s, u"New Zealand North"_s},
        {u"northcentralus"_s, u"North Central US"_s},
        {u"northeurope"_s, u"North Europe"_s},
        {u"norwayeast"_s, u"Norway East"_s},
        {u"norwaywest"_s, u"Norway West"_s},
        {u"polandcentral"_s, u"Poland Central"_s},
        {u"qatarcentral"_s, u"Qatar Central"_s},
        {u"southafricanorth"_s, u"South Africa North"_s},
        {u"southafricawest"_s, u"South Africa West"_s},
        {u"southcentralus"_s, u"South Central US"_s},
        {u"southeastasia"_s, u"Southeast Asia"_s},
        {u"southindia"_s, u"South India"_s},
        {u"spaincentral"_s, u"Spain Central"_s},
        {u"swedencentral"_s, u"Sweden Central"_s},
        {u"switzerlandnorth"_s, u"Switzerland North"_s},
        {u"switzerlandwest"_s, u"Switzerland West"_s},
        {u"uaecentral"_s, u"UAE Central"_s},
        {u"uaenorth"_s, u"UAE North"_s},
        {u"uksouth"_s, u"UK South"_s},
        {u"ukwest"_s, u"UK West"_s},
        {u"westcentralus"_s, u"West Central US"_s},
        {u"westeurope"_s, u"West Europe"_s},
        {u"westindia"_s, u"West India"_s},
        {u"westus"_s, u"West US"_s},
        {u"westus2"_s, u"West US 2"_s},
        {u"westus3"_s, u"West US 3"_s},
    };
    return names;
}

} // namespace

QString RegionNames::label(const QString &id)
{
    // A copy, because the caller's id is const and an unknown id must come back untouched, spaces
    // and all.
    QString key = id;
    // Only the plain space is removed; with a tab or a no-break space left in, the id matches
    // nothing.
    key.remove(u' ');
    const Table &names = table();
    const auto found = names.find(key);
    // "WEST US 2" becomes "WESTUS2", finds "westus2" and returns "West US 2". "Mars North" finds
    // nothing and comes back as "Mars North".
    return found == names.end() ? id : found->second;
}

} // namespace Corvane::Desktop::Regions
