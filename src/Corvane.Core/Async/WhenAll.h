#pragma once

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Corvane::Core::Async {

namespace detail {

struct FailureRecord
{
    std::exception_ptr error;
    std::uint64_t order = 0;
};

struct FailureState
{
    std::uint64_t next = 0;
    std::optional<FailureRecord> earliest;

    void record(std::exception_ptr error)
    {
        const auto order = ++next;
        if (!earliest)
            earliest = FailureRecord{std::move(error), order};
    }
};

template<typename T>
QCoro::Task<std::optional<T>> guarded(QCoro::Task<T> task, std::shared_ptr<FailureState> state)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        state->record(std::current_exception());
        co_return std::nullopt;
    }
}

inline QCoro::Task<bool> guardedVoid(QCoro::Task<void> task, std::shared_ptr<FailureState> state)
{
    try {
        co_await std::move(task);
        co_return true;
    } catch (...) {
        state->record(std::current_exception());
        co_return false;
    }
}

} // namespace detail

// Awaits every task (they are already running: QCoro tasks start eagerly), and
// only then rethrows the failure that happened first, if any. No task is left
// running when this returns or throws. Results keep the order of the input.
template<typename T>
QCoro::Task<std::vector<T>> whenAllAsync(std::vector<QCoro::Task<T>> tasks)
{
    auto state = std::make_shared<detail::FailureState>();
    std::vector<QCoro::Task<std::optional<T>>> running;
    running.reserve(tasks.size());
    for (auto &task : tasks)
        running.push_back(detail::guarded(std::move(task), state));
    std::vector<std::optional<T>> results;
    results.reserve(running.size());
    for (auto &task : running)
        results.push_back(co_await std::move(task));
    if (state->earliest)
        std::rethrow_exception(state->earliest->error);
    std::vector<T> values;
    values.reserve(results.size());
    for (auto &result : results)
        values.push_back(std::move(*result));
    co_return values;
}

inline QCoro::Task<void> whenAllAsync(std::vector<QCoro::Task<void>> tasks)
{
    auto state = std::make_shared<detail::FailureState>();
    std::vector<QCoro::Task<bool>> running;
    running.reserve(tasks.size());
    for (auto &task : tasks)
        running.push_back(detail::guardedVoid(std::move(task), state));
    for (auto &task : running)
        co_await std::move(task);
    if (state->earliest)
        std::rethrow_exception(state->earliest->error);
}

} // namespace Corvane::Core::Async
