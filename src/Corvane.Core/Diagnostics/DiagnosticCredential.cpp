/*
 * Wraps another credential so that each token request is timed and logged. getTokenAsync starts a
 * clock, awaits the inner credential with the same request and cancel token, and on success passes
 * the elapsed nanoseconds and the token to got. got writes an entry only while the log is on.
 * describe supplies the scopes-and-tenant wording that both the success and the failure entries
 * use.
 */
#include "DiagnosticCredential.h"

#include "DiagnosticLog.h"

#include <Corvane.Core/Error.h>

#include <QElapsedTimer>

namespace Corvane::Core::Diagnostics {

using Identity::AccessToken;
using Identity::TokenRequestContext;

namespace {

const QString Category = QStringLiteral("Token");

// Whole milliseconds, a half rounded away from zero.
QString milliseconds(qint64 nanoseconds)
{
    // For example, 1,500,000 ns is 1.5 ms and prints "2", while 2,499,999 ns prints "2".
    return QString::number(qRound64(double(nanoseconds) / 1e6));
}

} // namespace

DiagnosticCredential::DiagnosticCredential(std::shared_ptr<Identity::TokenCredential> inner, QString label)
    : m_inner(std::move(inner))
    , m_label(std::move(label))
{
}

QCoro::Task<AccessToken> DiagnosticCredential::getTokenAsync(TokenRequestContext request, std::stop_token cancel)
{
    QElapsedTimer clock;
    clock.start();
    try {
        AccessToken token = co_await m_inner->getTokenAsync(request, cancel);
        got(request, clock.nsecsElapsed(), token);
        co_return token;
    } catch (const OperationCanceledException &) {
        throw;
    } catch (...) {
        DiagnosticLog::error(Category, QStringLiteral("A token for ") + describe(request) + QStringLiteral(" with ")
                                           + m_label,
                             std::current_exception());
        // A bare throw rethrows the original exception, so callers still catch its own type.
        throw;
    }
}

QString DiagnosticCredential::describe(const TokenRequestContext &request)
{
    // A tenant that is blank after trimming means the home tenant. Scopes "a" and "b" with no
    // tenant read "a b in the home tenant".
    const QString tenant = request.tenantId.trimmed().isEmpty()
                               ? QStringLiteral("the home tenant")
                               : QStringLiteral("tenant ") + request.tenantId;
    return request.scopes.join(QLatin1Char(' ')) + QStringLiteral(" in ") + tenant;
}

void DiagnosticCredential::got(const TokenRequestContext &request, qint64 elapsedNanoseconds,
                               const AccessToken &token) const
{
    // Returns before the message is built when logging is off.
    if (!DiagnosticLog::isOn())
        return;
    DiagnosticLog::write(Category, QStringLiteral("Got a token for ") + describe(request) + QStringLiteral(" with ")
                                       + m_label + QStringLiteral(" in ") + milliseconds(elapsedNanoseconds)
                                       + QStringLiteral(" ms, good until ")
                                       + token.expiresOn.toUTC().toString(QStringLiteral("HH:mm:ss"))
                                       + QStringLiteral(" UTC"));
}

} // namespace Corvane::Core::Diagnostics
