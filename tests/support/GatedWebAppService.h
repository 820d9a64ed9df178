/*
 * Wraps a web-app service the same way: each override calls the real service right away and passes
 * the task, a share of the real service and the gate to held, or to heldVoid for the restart that
 * returns nothing. Each outcome, value or exception, waits at the gate and is handed back only
 * once the gate lets it on. The stop token goes to the real call only, so a stop does not end the
 * wait at the gate.
 */
#pragma once

// A web-app service that holds every answer of the real one at a gate, as
// GatedVaultService does for vaults: the Azure call has been made, but its
// caller learns of it only once the gate lets it on.

#include "Gate.h"

#include <Corvane.Core/Apps/IWebAppService.h>

#include <exception>
#include <memory>
#include <optional>

namespace CorvaneTest {

// Unlike the vault wrapper, held and heldVoid use the gate without checking it, so it must not be
// null.
class GatedWebAppService final : public Corvane::Core::Apps::IWebAppService
{
public:
    // The gate must outlive every operation started on the service.
    GatedWebAppService(std::shared_ptr<Corvane::Core::Apps::IWebAppService> inner, Gate *gate)
        : m_inner(std::move(inner))
        , m_gate(gate)
    {
    }

    QCoro::Task<std::vector<Corvane::Core::Apps::WebAppInfo>> getWebAppsAsync(std::optional<QString> tenantId,
                                                                              std::stop_token cancel = {}) override
    {
        return held(m_inner->getWebAppsAsync(std::move(tenantId), cancel), m_inner, m_gate);
    }
    // The restart returns nothing, so it goes through heldVoid, which has no result to keep.
    QCoro::Task<void> restartAsync(Corvane::Core::Apps::WebAppInfo app, std::optional<QString> tenantId,
                                   std::stop_token cancel = {}) override
    {
        return heldVoid(m_inner->restartAsync(std::move(app), std::move(tenantId), cancel), m_inner, m_gate);
    }
    QCoro::Task<std::optional<QString>> getHealthCheckPathAsync(Corvane::Core::Apps::WebAppInfo app,
                                                                std::optional<QString> tenantId,
                                                                std::stop_token cancel = {}) override
    {
        return held(m_inner->getHealthCheckPathAsync(std::move(app), std::move(tenantId), cancel), m_inner, m_gate);
    }
    // The whole health wait, with its delay, interval and timeout, runs in the real service before
    // the gate, so time held at the gate does not count against the timeout.
    QCoro::Task<Corvane::Core::Apps::HealthResult> waitForHealthAsync(QUrl url, std::chrono::milliseconds initialDelay,
                                                                      std::chrono::milliseconds interval,
                                                                      std::chrono::milliseconds timeout,
                                                                      std::stop_token cancel = {}) override
    {
        return held(m_inner->waitForHealthAsync(std::move(url), initialDelay, interval, timeout, cancel), m_inner,
                    m_gate);
    }
    QCoro::Task<Corvane::Core::Apps::AppRestartReport>
    restartAndCheckAsync(Corvane::Core::Apps::WebAppInfo app, std::optional<QString> healthPath, bool skipHealthCheck,
                         std::chrono::milliseconds initialDelay, std::chrono::milliseconds interval,
                         std::chrono::milliseconds timeout, std::optional<QString> tenantId,
                         std::stop_token cancel = {}) override
    {
        return held(m_inner->restartAndCheckAsync(std::move(app), std::move(healthPath), skipHealthCheck, initialDelay,
                                                  interval, timeout, std::move(tenantId), cancel),
                    m_inner, m_gate);
    }

private:
    // Static, and holding the real service: the caller may drop this one while
    // the answer waits at the gate.
    template<typename T>
    static QCoro::Task<T> held(QCoro::Task<T> task, std::shared_ptr<Corvane::Core::Apps::IWebAppService> inner,
                               Gate *gate)
    {
        // Kept in an optional because T need not be default-constructible; it is filled only when
        // the real task returns.
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        // A closed gate suspends the coroutine here; releaseAll() lets it on while later calls are
        // held again, open() lets later ones through too.
        co_await gate->pass();
        // Let go before the caller resumes, so the real service does not wait for this frame to be
        // destroyed.
        inner.reset();
        if (error)
            std::rethrow_exception(error);
        co_return std::move(*result);
    }
    static QCoro::Task<void> heldVoid(QCoro::Task<void> task,
                                      std::shared_ptr<Corvane::Core::Apps::IWebAppService> inner, Gate *gate)
    {
        // Only a possible exception needs keeping, since a successful restart carries no value.
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        // A failed restart waits at the gate just as a successful one does.
        co_await gate->pass();
        inner.reset();
        if (error)
            std::rethrow_exception(error);
    }

    std::shared_ptr<Corvane::Core::Apps::IWebAppService> m_inner;
    Gate *m_gate;
};

} // namespace CorvaneTest
