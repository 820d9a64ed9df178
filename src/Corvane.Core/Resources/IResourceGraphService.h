#pragma once

#include "../Json.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace Corvane::Core::Resources {

// Runs one Azure Resource Graph query over all its pages.
class IResourceGraphService
{
public:
    virtual ~IResourceGraphService() = default;

    // Every row of the result, all pages joined, in the service's order. The
    // tenant is the one to ask the token for; none: the account's home tenant.
    virtual QCoro::Task<std::vector<nlohmann::json>> queryAsync(QString query, std::optional<QString> tenantId,
                                                                std::stop_token cancel = {}) = 0;
};

} // namespace Corvane::Core::Resources
