#include "AccessTokenCache.h"

#include <Corvane.Core/Async/AsyncLimiter.h>
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Error.h>

#include <QDateTime>

#include <optional>

namespace Corvane::Core::Identity {

// One per key: admits one fetch at a time, and tells the requests that waited
// meanwhile how that fetch ended.
struct AccessTokenCache::Slot
{
    Async::AsyncLimiter gate{1};
    std::optional<AccessToken> token;
    quint64 fetches = 0;
    std::exception_ptr lastFailure;

    bool isFresh(std::chrono::seconds margin) const
    {
        return token && QDateTime::currentDateTimeUtc() < token->expiresOn.addSecs(-margin.count());
    }

    // A copy to co_return: QCoro moves from an lvalue handed to co_return, which
    // would empty the cache.
    AccessToken copy() const { return *token; }
};

AccessTokenCache::AccessTokenCache(std::chrono::seconds refreshMargin)
    : m_refreshMargin(refreshMargin)
{
}

AccessTokenCache::~AccessTokenCache() = default;

void AccessTokenCache::clear()
{
    for (auto &[key, slot] : m_slots)
        slot->token.reset();
}

QCoro::Task<AccessToken> AccessTokenCache::getAsync(QString key, Fetch fetch, std::stop_token cancel)
{
    Async::throwIfCanceled(cancel);
    std::shared_ptr<Slot> &entry = m_slots[key];
    if (!entry)
        entry = std::make_shared<Slot>();
    const std::shared_ptr<Slot> slot = entry;
    const std::chrono::seconds margin = m_refreshMargin;
    if (slot->isFresh(margin))
        co_return slot->copy();

    const quint64 fetchesBefore = slot->fetches;
    const auto permit = co_await slot->gate.acquireAsync(cancel);
    if (slot->isFresh(margin))
        co_return slot->copy();
    // A fetch that ended while this request waited answers it too, failure included.
    if (slot->fetches != fetchesBefore && slot->lastFailure)
        std::rethrow_exception(slot->lastFailure);

    try {
        AccessToken token = co_await fetch(cancel);
        slot->token = token;
        slot->lastFailure = nullptr;
        ++slot->fetches;
        co_return token;
    } catch (...) {
        // A cancel belongs to this request alone: those waiting fetch themselves.
        slot->lastFailure = isCanceled(std::current_exception()) ? nullptr : std::current_exception();
        ++slot->fetches;
        throw;
    }
}

} // namespace Corvane::Core::Identity
