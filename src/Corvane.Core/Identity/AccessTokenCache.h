#pragma once

#include "TokenCredential.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace Corvane::Core::Identity {

// Access tokens kept in memory per key (a scope and a tenant) until shortly before
// they expire. One fetch runs at a time per key: requests made while it runs wait
// for it and share its token, or its failure. A caller's cancel ends only that
// caller's wait; those still waiting then fetch themselves.
//
// Lives on the thread that uses it (the UI thread), like the credentials it serves.
class AccessTokenCache
{
public:
    using Fetch = std::function<QCoro::Task<AccessToken>(std::stop_token)>;

    static constexpr std::chrono::seconds defaultRefreshMargin = std::chrono::minutes(5);

    explicit AccessTokenCache(std::chrono::seconds refreshMargin = defaultRefreshMargin);
    ~AccessTokenCache();

    AccessTokenCache(const AccessTokenCache &) = delete;
    AccessTokenCache &operator=(const AccessTokenCache &) = delete;

    // The kept token of the key while it is fresh, else the one `fetch` gets.
    QCoro::Task<AccessToken> getAsync(QString key, Fetch fetch, std::stop_token cancel = {});

    // Forgets every kept token.
    void clear();

private:
    struct Slot;

    std::chrono::seconds m_refreshMargin;
    std::map<QString, std::shared_ptr<Slot>> m_slots;
};

} // namespace Corvane::Core::Identity
