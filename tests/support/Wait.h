#pragma once

// Runs a task to its end on a nested event loop and hands back its result or
// rethrows its failure. (QCoro::waitFor loses a task's exception and then waits
// forever, so tests use this instead.) A task still running after the limit
// aborts the test process: its frame points into this stack.

#include <QCoreApplication>
#include <QCoroTask>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <optional>
#include <type_traits>

namespace CorvaneTest {

namespace detail {

template<typename T>
QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done,
                           QEventLoop *loop)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<void> runToEnd(QCoro::Task<void> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline void spin(QEventLoop &loop, const bool &done, int timeoutMs)
{
    if (done)
        return;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    if (!done)
        qFatal("A task did not finish within %d ms", timeoutMs);
}

} // namespace detail

// Runs what is already posted: queued calls (a coroutine's next step among them),
// zero-time timers, a window's polish and deferred deletes, and what those post in
// turn, a few rounds deep. A test checks that something did not happen after this
// rather than after a sleep, which proves less on a slow machine and costs time on
// a fast one.
inline void settle()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template<typename T>
T wait(QCoro::Task<T> task, int timeoutMs = 60000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::runToEnd(std::move(task), &error, &done, &loop);
        detail::spin(loop, done, timeoutMs);
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = detail::runToEnd(std::move(task), &result, &error, &done, &loop);
        detail::spin(loop, done, timeoutMs);
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// Lets the event loop run for a while (queued calls, timers, sockets).
inline void pump(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace CorvaneTest
