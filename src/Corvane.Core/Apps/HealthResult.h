#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace Corvane::Core::Apps {

// The outcome of waiting for an app's health-check address to answer with success.
struct HealthResult
{
    Q_GADGET
    Q_PROPERTY(bool healthy MEMBER healthy CONSTANT)
    Q_PROPERTY(bool hasStatusCode READ hasStatusCode CONSTANT)
    Q_PROPERTY(int statusCode READ statusCodeOrZero CONSTANT)
    Q_PROPERTY(qint64 elapsedMilliseconds READ elapsedMilliseconds CONSTANT)
    Q_PROPERTY(int attempts MEMBER attempts CONSTANT)
    Q_PROPERTY(QString lastError READ lastErrorOrNull CONSTANT)

public:
    bool healthy = false;              // an attempt got a success answer
    // The status of the last answer of the wait, kept across later attempts that
    // got none; none when no attempt got an answer.
    std::optional<int> statusCode;
    std::chrono::milliseconds elapsed{0}; // from the start of the wait, its initial delay included
    int attempts = 0;                  // requests made, counted from 1
    // Why the last attempt got no answer; none when it got one (success or not).
    std::optional<QString> lastError;

    bool hasStatusCode() const { return statusCode.has_value(); }
    int statusCodeOrZero() const { return statusCode.value_or(0); }
    qint64 elapsedMilliseconds() const { return elapsed.count(); }
    QString lastErrorOrNull() const { return lastError.value_or(QString()); }

    bool operator==(const HealthResult &) const = default;
    QString toString() const;
};

} // namespace Corvane::Core::Apps
