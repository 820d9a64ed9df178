#pragma once

// The checks of the test helpers return what they found as text, empty when all
// is well; this fails the test with that text.
//     CORVANE_VERIFY_EMPTY(CorvaneTest::contrastProblems(window));

#include <QString>
#include <QTest>

#define CORVANE_VERIFY_EMPTY(expression)                                                                               \
    do {                                                                                                               \
        const QString corvaneFailure_ = (expression);                                                                  \
        QVERIFY2(corvaneFailure_.isEmpty(), qPrintable(corvaneFailure_));                                              \
    } while (false)
