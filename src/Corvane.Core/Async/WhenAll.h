#pragma once

#include <QCoroTask>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Corvane::Core::Async {

namespace detail {

// The failure of the task that comes first in the input, whenever it failed:
// the same inputs then always fail a call the same way.
struct FailureState
{
    std::optional<std::size_t> firstIndex;
    std::exception_ptr error;

    void record(std::size_t index, std::exception_ptr failure)
    {
        if (!firstIndex || index < *firstIndex) {
            firstIndex = index;
            error = std::move(failure);
        }
    }
};

template<typename T>
QCoro::Task<std::optional<T>> guarded(QCoro::Task<T> task, std::shared_ptr<FailureState> state, std::size_t index)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        state->record(index, std::current_exception());
        co_return std::nullopt;
    }
}

inline QCoro::Task<bool> guardedVoid(QCoro::Task<void> task, std::shared_ptr<FailureState> state, std::size_t index)
{
    try {
        co_await std::move(task);
        co_return true;
    } catch (...) {
        state->record(index, std::current_exception());
        co_return false;
    }
}

} // namespace detail

// Awaits every task (they are already running: QCoro tasks start eagerly), and
// only then rethrows the failure of the first failed task in the input's order,
// if any. No task is left running when this returns or throws. Results keep the
// order of the input.
template<typename T>
QCoro::Task<std::vector<T>> whenAllAsync(std::vector<QCoro::Task<T>> tasks)
{
    auto state = std::make_shared<detail::FailureState>();
    std::vector<QCoro::Task<std::optional<T>>> running;
    running.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i)
        running.push_back(detail::guarded(std::move(tasks[i]), state, i));
    std::vector<std::optional<T>> results;
    results.reserve(running.size());
    for (auto &task : running)
        results.push_back(co_await std::move(task));
    if (state->error)
        std::rethrow_exception(state->error);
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
    for (std::size_t i = 0; i < tasks.size(); ++i)
        running.push_back(detail::guardedVoid(std::move(tasks[i]), state, i));
    for (auto &task : running)
        co_await std::move(task);
    if (state->error)
        std::rethrow_exception(state->error);
}

} // namespace Corvane::Core::Async
