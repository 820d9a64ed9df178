// How fast the secret scrubber gets through a large log, against the floor of
// one literal search over the same text, and against the pattern engine's own
// walk over every position of the text (what the scrubber gives the same as).
#include <Corvane.Core/Diagnostics/SecretScrubber.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

using Corvane::Core::Diagnostics::SecretScrubber;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype textSize = 20 * 1024 * 1024; // characters, all ASCII
constexpr int repetitions = 3;

// A log of mostly harmless lines; one line in ten carries a secret of some kind.
QString syntheticLog()
{
    QString log;
    log.reserve(textSize + 512);
    for (int i = 0; log.size() < textSize; ++i) {
        const QString stamp = u"2024-05-01 12:%1:%2.%3Z "_s.arg(i / 6000 % 60, 2, 10, QChar(u'0'))
                                  .arg(i / 100 % 60, 2, 10, QChar(u'0'))
                                  .arg(i % 1000, 3, 10, QChar(u'0'));
        log += stamp;
        switch (i % 50) {
        case 7:
            log += u"[Azure] GET https://kv-prod.vault.azure.net/secrets/db-password Authorization: Bearer "
                   u"eyJ0eXAiOiJKV1QiLCJhbGciOiJSUzI1NiJ9.eyJhdWQiOiJodHRwczovL3ZhdWx0In0.c2lnbmF0dXJlX2hlcmU, "
                   u"x-ms-client-request-id: 5f1c"_s;
            break;
        case 14:
            log += u"[Token] refreshed: bearer  dGhpcyBpcyBub3QgYSByZWFsIHRva2Vu== for management.azure.com"_s;
            break;
        case 21:
            log += u"[SignIn] id token eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2ln received"_s;
            break;
        case 28:
            log += u"[Azure] connecting to https://admin:S3cr3t-Pa55@db.example.com:5432/app failed"_s;
            break;
        case 35:
            log += u"[Azure] DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=bm90LWEtcmVhbC1rZXk+/Zz==;"
                   u"EndpointSuffix=core.windows.net"_s;
            break;
        case 42:
            log += u"[Azure] body {\"user\": \"svc\", \"password\": \"hunter2 \\\"quoted\\\"\", \"retries\": 3}"_s;
            break;
        default:
            log += u"[Azure] GET https://kv-%1.vault.azure.net/secrets/app-setting-%2?api-version=7.4 200 (%3 ms)"_s
                       .arg(i % 17)
                       .arg(i % 313)
                       .arg(i % 97);
            break;
        }
        log += u'\n';
    }
    return log;
}

template<typename Work>
qint64 bestNanoseconds(Work work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed());
    }
    return best;
}

double megabytesPerSecond(qsizetype characters, qint64 nanoseconds)
{
    return double(characters) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

} // namespace

int main()
{
    const QString log = syntheticLog();

    QString scrubbed;
    const qint64 scrubTime = bestNanoseconds([&] { scrubbed = SecretScrubber::scrub(log); });

    QString walked;
    const qint64 walkTime = bestNanoseconds([&] { walked = SecretScrubber::scrubTryingEveryPosition(log); });
    if (walked != scrubbed) {
        std::fprintf(stderr, "The scrubber and the engine's own walk disagree.\n");
        return 1;
    }

    qsizetype found = 0;
    const qint64 searchTime = bestNanoseconds([&] {
        found = 0;
        const QStringView text(log);
        for (qsizetype at = text.indexOf(u"Authorization"); at >= 0; at = text.indexOf(u"Authorization", at + 1))
            ++found;
    });

    // The figures only mean something if the scrubber did its work.
    if (scrubbed == SecretScrubber::unscrubbableText() || scrubbed.contains(u"hunter2"_s)
        || scrubbed.contains(u"S3cr3t"_s) || scrubbed.contains(u"eyJ"_s)) {
        std::fprintf(stderr, "The scrubber left a secret in the log or hid it whole.\n");
        return 1;
    }

    std::printf("log: %.1f MB (%lld characters), %lld lines naming Authorization\n",
                double(log.size()) / (1024.0 * 1024.0), static_cast<long long>(log.size()),
                static_cast<long long>(found));
    std::printf("scrub:          %8.1f ms  %8.1f MB/s\n", double(scrubTime) / 1e6,
                megabytesPerSecond(log.size(), scrubTime));
    std::printf("every position: %8.1f ms  %8.1f MB/s (the engine's own walk, same output)\n",
                double(walkTime) / 1e6, megabytesPerSecond(log.size(), walkTime));
    std::printf("literal search: %8.1f ms  %8.1f MB/s\n", double(searchTime) / 1e6,
                megabytesPerSecond(log.size(), searchTime));
    std::printf("ratio scrub / literal search: %.1f; scrub / every position: %.2f (goal: at least 50 MB/s)\n",
                double(scrubTime) / double(searchTime), double(scrubTime) / double(walkTime));
    return 0;
}
