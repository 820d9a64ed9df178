#pragma once

// The request and answer records of the loopback test cloud.

#include <Corvane.Core/Http/HttpHeaders.h>
#include <Corvane.Core/Json.h>

#include <QByteArray>
#include <QMetaType>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace Corvane::Fakes {

using Corvane::Core::Http::HttpHeaders;

// One request as the test cloud received it.
struct FakeRequest
{
    QString origin;           // the name of the origin that received it
    quint16 port = 0;         // the port of that origin
    QByteArray method;
    QString path;             // as sent, still percent-encoded
    QString query;            // as sent, without "?"; empty when there was none
    HttpHeaders headers;
    QByteArray body;
    QHash<QString, QString> params; // the route's {placeholders}, decoded

    // The decoded value of a query item; none when absent.
    std::optional<QString> queryItem(const QString &name) const;
    std::optional<QByteArray> header(const QByteArray &name) const { return headers.value(name); }
    // The bearer token, when an "Authorization: Bearer ..." header came along.
    std::optional<QString> bearerToken() const;
    nlohmann::ordered_json json() const;
};

// One answer of the test cloud. The status line is written exactly as set here.
struct FakeResponse
{
    int status = 200;
    // None: the standard phrase of the status. An empty text: a status line
    // with no phrase at all ("HTTP/1.1 502 ").
    std::optional<QByteArray> reason;
    HttpHeaders headers;
    QByteArray body;
    // Wait this long before the first byte of the answer.
    std::chrono::milliseconds latency{0};
    // Send the body one byte at a time, this long apart (a slow body).
    std::chrono::milliseconds trickle{0};
    // Never answer; the connection stays open until the client gives up.
    bool hang = false;
    // Send the head and this many bytes of the body, then nothing more, with the
    // connection left open (a stream that stalls half-way).
    std::optional<qsizetype> stallAfter;
    // Close the connection once the answer is out (with a Content-Length header
    // larger than the body: an answer cut off half-way).
    bool close = false;

    static FakeResponse json(int status, const nlohmann::ordered_json &document);
    static FakeResponse text(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
    static FakeResponse empty(int status);
    static FakeResponse hanging();
    // The error shape of Azure Resource Manager: {"error":{"code":..,"message":..}}.
    static FakeResponse azureError(int status, const QString &code, const QString &message);

    // 401 without a bearer token, 400 without an "api-version", as Azure's
    // management services answer; none for a request that has both.
    static std::optional<FakeResponse> refuseUnauthorized(const FakeRequest &request);

    FakeResponse &withReason(QByteArray phrase) { reason = std::move(phrase); return *this; }
    FakeResponse &withLatency(std::chrono::milliseconds wait) { latency = wait; return *this; }
    FakeResponse &withTrickle(std::chrono::milliseconds gap) { trickle = gap; return *this; }
    FakeResponse &closing() { close = true; return *this; }
    FakeResponse &stallingAfter(qsizetype bytes) { stallAfter = bytes; return *this; }
    FakeResponse &withHeader(const QByteArray &name, const QByteArray &value) { headers.set(name, value); return *this; }
};

} // namespace Corvane::Fakes

// Data-driven tests put answers in their tables.
Q_DECLARE_METATYPE(Corvane::Fakes::FakeResponse)
