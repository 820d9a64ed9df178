#pragma once

// A Qt Test main that gives each test process a home of its own: HOME and the
// XDG folders point into a fresh temporary folder, removed at exit, so no test
// reads or writes the real user's files (the secret service is the session's).
// Any QML warning or click outside its window fails the test (ViewFaults.h).

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "ViewFaults.h"
#include "Wait.h"

#include <cstdlib>

namespace CorvaneTest {

class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (!m_dir.isValid())
            std::abort();
        const QByteArray root = m_dir.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        qputenv("XDG_STATE_HOME", root + "/.local/state");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

template<typename App, typename TestObject>
int run(int argc, char **argv)
{
    TemporaryHome home;
    App app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    int result = 0;
    {
        TestObject test;
        result = ViewFaults::exec(&test, argc, argv);
    }
    return ViewFaults::finish(result);
}

} // namespace CorvaneTest

#define CORVANE_TEST_MAIN(TestObject) \
    int main(int argc, char **argv) { return CorvaneTest::run<QCoreApplication, TestObject>(argc, argv); }

#define CORVANE_GUI_TEST_MAIN(TestObject) \
    int main(int argc, char **argv) { return CorvaneTest::run<QGuiApplication, TestObject>(argc, argv); }
