#pragma once

#include <QString>

namespace Corvane::Core::Identity {

// The one check for a tenant id that came from a setting, a file or an answer,
// before it reaches a URL or a command line.
class TenantId
{
public:
    TenantId() = delete;

    // True for a tenant's GUID or domain name: labels of ASCII letters, digits and
    // inner hyphens, joined by single dots. Such a text cannot change what a URL
    // means, and cannot read as a command-line option.
    static bool isValid(const QString &tenantId);
};

} // namespace Corvane::Core::Identity
