#pragma once

// Holds an operation half-way, so that a test can act while it waits (start a
// newer load, clear, close a window) and then let it go on:
//
//     CorvaneTest::Gate gate;                       // closed
//     ... a fake does `co_await gate.pass();` ...
//     QTRY_COMPARE(gate.waiting(), 1);             // the operation is held
//     ... act, check ...
//     gate.open();                                  // it goes on, right here
//
// open() resumes the held operations inside the call, in the order they
// arrived, so what they do has happened when it returns (up to their next real
// wait). An open gate lets every later pass through at once. A gate must outlive
// its waiters: destroying one that still holds an operation stops the test.

#include <QtGlobal>

#include <coroutine>
#include <vector>

namespace CorvaneTest {

class Gate
{
public:
    explicit Gate(bool open = false)
        : m_open(open)
    {
    }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;
    ~Gate()
    {
        if (!m_waiters.empty())
            qFatal("A gate was destroyed while it still held %d operations", int(m_waiters.size()));
    }

    struct Pass
    {
        Gate *gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    // co_await gate.pass(): goes on at once while open, else when opened.
    Pass pass() { return Pass{this}; }

    // Lets the held operations on, now, and every later one at once.
    void open()
    {
        m_open = true;
        releaseAll();
    }
    // Lets the held operations on, now, but holds later ones again.
    void releaseAll()
    {
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(m_waiters);
        for (auto waiter : waiters)
            waiter.resume();
    }
    void close() { m_open = false; }

    bool isOpen() const { return m_open; }
    int waiting() const { return int(m_waiters.size()); }

private:
    bool m_open;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace CorvaneTest
