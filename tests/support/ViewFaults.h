#pragma once

// Messages that tell of a fault in a view or in the test that drives it, which
// fail the test function in which they are printed, as QTest::failOnWarning
// would, but for every function:
//  - a QML warning (a binding loop, an undefined name, a TypeError, a value
//    that cannot be assigned): a fault of the view;
//  - Qt Test's "occurs outside target window": a click or a pointer move sent
//    where the window is not, read before the window had laid out or grown to
//    its content (tests/support/Pointer.h reads positions after that).
// One printed while no test function runs (as a window is torn down after the
// last one) fails the whole run.

#include <QLatin1StringView>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <cstdio>

namespace CorvaneTest::ViewFaults {

// Whether the message came from QML: the engine's own categories, or a place
// in a .qml or .js file (the engine names one for every warning it prints).
inline bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    const QLatin1StringView category(context.category ? context.category : "");
    if (category == QLatin1StringView("qml") || category == QLatin1StringView("js")
        || category.startsWith(QLatin1StringView("qt.qml")))
        return true;
    const QLatin1StringView file(context.file ? context.file : "");
    if (file.endsWith(QLatin1StringView(".qml")) || file.endsWith(QLatin1StringView(".js"))
        || file.endsWith(QLatin1StringView(".mjs")))
        return true;
    static const QRegularExpression located(QStringLiteral(R"(^(<Unknown File>|\S+\.m?(qml|js)(:\d+)*):\s)"));
    return located.match(message).hasMatch();
}

// Whether the message is Qt Test's own about a mouse event it sent outside the
// window it was sent to; the window still takes it, at a place nothing is.
inline bool isStrayPointer(QtMsgType type, const QString &message)
{
    static const QRegularExpression stray(
        QStringLiteral(R"(^Mouse event at -?\d+, -?\d+ occurs outside target window \(\d+x\d+\)\.?$)"));
    return type == QtWarningMsg && stray.match(message).hasMatch();
}

inline bool isFault(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    return isQmlWarning(type, context, message) || isStrayPointer(type, message);
}

namespace Detail {
inline QtMessageHandler &next()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline std::atomic<int> &outsideTests()
{
    static std::atomic<int> count = 0;
    return count;
}
} // namespace Detail

// Marks `message` (a QML warning, a stray click), about to be printed, as a fault. Inside a
// test function Qt Test itself reports the failure when the message reaches
// its handler (unless the test expects it through QTest::ignoreMessage).
inline void report(const QString &message)
{
    if (QTest::currentTestFunction())
        QTest::failOnWarning(message.toUtf8().constData());
    else
        ++Detail::outsideTests();
}

namespace Detail {
inline void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isFault(type, context, message))
        report(message);
    if (QtMessageHandler handler = next())
        handler(type, context, message);
}
} // namespace Detail

// Puts the check in front of whichever message handler is installed now (Qt
// Test's, once its logging has started).
inline void watchMessages()
{
    QtMessageHandler previous = qInstallMessageHandler(&Detail::handle);
    if (previous != &Detail::handle)
        Detail::next() = previous;
}

// The exit code of a run whose test functions gave `result`: a failure as
// well when a QML warning was printed outside them.
inline int finish(int result)
{
    const int outside = Detail::outsideTests().load();
    if (outside == 0)
        return result;
    std::fprintf(stderr, "FAIL!  : %d QML warning(s) or stray click(s) printed outside any test function\n", outside);
    return result == 0 ? 1 : result;
}

// QTest::qExec with the check on for every test function.
inline int exec(QObject *test, int argc, char **argv)
{
    QTest::qInit(test, argc, argv);
    watchMessages();
    const int result = QTest::qRun();
    QTest::qCleanup();
    // What is torn down after the last function is watched as well.
    watchMessages();
    return result;
}

} // namespace CorvaneTest::ViewFaults
