/*
 * Gets access tokens by running the Azure CLI as a child process. getTokenAsync checks the single
 * scope and the optional tenant against narrow character sets. It then asks an AccessTokenCache
 * keyed by scope and tenant, which runs the CLI only when it holds no fresh token for that key;
 * requests made meanwhile wait for that run. runCliAsync looks up az, starts it in its own process
 * group so that a kill also reaches its interpreter, and bounds each wait by the process time-out.
 * It turns the exit status, standard error and JSON output into an AccessToken or an exception.
 */
#include "AzureCliCredential.h"

#include "AuthenticationFailedException.h"
#include "SecretMemory.h"
#include "TenantId.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Json.h>

#include <QCoroProcess>
#include <QDateTime>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace Corvane::Core::Identity {

using namespace std::chrono_literals;

namespace {

bool isAsciiAlphanumeric(QChar c)
{
    // Explicit ASCII ranges, so letters from other scripts are not accepted the way
    // QChar::isLetterOrNumber would accept them.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Only letters, digits and the given marks, starting with a letter or digit so that
// the value can never read as an option of the CLI.
bool isPlainText(const QString &text, QStringView marks)
{
    // An empty text is rejected, and so is "-h" for a scope, even though "-" is among the scope's
    // allowed marks, because its first character is not a letter or digit.
    if (text.isEmpty() || !isAsciiAlphanumeric(text.front()))
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [marks](QChar c) { return isAsciiAlphanumeric(c) || marks.contains(c); });
}

QString checkedScope(const TokenRequestContext &request)
{
    // The CLI's --resource takes a single value, so zero or several scopes are refused rather than
    // joined; for example, two scopes give the message with 2.
    if (request.scopes.size() != 1)
        throw AuthenticationFailedException(
            QStringLiteral("The Azure CLI gives a token for one scope at a time, and %1 were asked for.")
                .arg(request.scopes.size()));
    const QString &scope = request.scopes.front();
    if (!isPlainText(scope, u"-_.:/"))
        throw AuthenticationFailedException(
            QStringLiteral("The scope \"%1\" holds characters that cannot be passed to the Azure CLI.").arg(scope));
    return scope;
}

QString checkedTenant(const TokenRequestContext &request)
{
    // A blank or whitespace-only tenant adds no --tenant argument; a non-blank one is passed as
    // given once TenantId::isValid accepts it.
    if (request.tenantId.trimmed().isEmpty())
        return {};
    if (!TenantId::isValid(request.tenantId))
        throw AuthenticationFailedException(
            QStringLiteral("The tenant id \"%1\" is not valid: use the tenant's id or domain name.")
                .arg(request.tenantId));
    return request.tenantId;
}

// The CLI asks for a resource, not a scope: the scope without its "/.default".
QString resourceOf(const QString &scope)
{
    static const QString suffix = QStringLiteral("/.default");
    return scope.endsWith(suffix) ? scope.chopped(suffix.size()) : scope;
}

QString secondsText(std::chrono::milliseconds duration)
{
    // Whole seconds print as an integer (60000 ms gives "60 seconds"), others as a decimal (1500
    // ms gives "1.5 seconds").
    if (duration.count() % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(duration.count() / 1000);
    return QStringLiteral("%1 seconds").arg(double(duration.count()) / 1000.0);
}

// "expires_on" (seconds since the epoch) in newer CLIs; "expiresOn" (local time,
// "yyyy-MM-dd HH:mm:ss.ffffff") in all of them.
std::optional<QDateTime> expiryOf(const Json::json &answer)
{
    // The epoch form wins when it is a JSON integer or a digit string; an unreadable one falls
    // through to the local-time form instead of failing.
    if (const auto it = answer.find("expires_on"); it != answer.end()) {
        if (it->is_number_integer())
            return QDateTime::fromSecsSinceEpoch(it->get<qint64>(), Qt::UTC);
        if (it->is_string()) {
            bool ok = false;
            const qint64 seconds = Json::toQString(it->get<std::string>()).toLongLong(&ok);
            if (ok)
                return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        }
    }
    const std::optional<QString> local = Json::stringMember(answer, "expiresOn");
    if (!local)
        return std::nullopt;
    // With no dot, indexOf gives -1 and left(-1) keeps the whole text, so a value without a
    // fraction still parses.
    const qsizetype dot = local->indexOf(u'.');
    // Parsed without a time spec, so the text is read as local time, which toUTC at the end
    // converts.
    QDateTime when = QDateTime::fromString(local->left(dot), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        return std::nullopt;
    if (dot >= 0) {
        const QString fraction = local->mid(dot + 1);
        // An empty or non-digit fraction rejects the whole expiry instead of dropping the
        // fraction.
        bool ok = !fraction.isEmpty() && std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        if (!ok)
            return std::nullopt;
        // Only milliseconds are kept: "123456" gives 123 ms, and "5" is padded to "500", which
        // gives 500 ms.
        when = when.addMSecs(fraction.left(3).leftJustified(3, u'0').toInt());
    }
    return when.toUTC();
}

AccessToken readAnswer(QByteArray output)
{
    // One fixed message for every malformed answer, so nothing from the output can reach the error
    // text.
    const auto unreadable = [] {
        return AuthenticationFailedException(
            QStringLiteral("The Azure CLI answered with something that is not a token. Update the Azure CLI, then "
                           "try again."));
    };
    Json::json answer;
    try {
        answer = Json::parse(output);
    } catch (const Json::json::exception &) {
        // The raw output holds the token, so it is wiped on the failure path here and on the
        // success path just below.
        SecretMemory::wipe(output);
        throw unreadable();
    }
    SecretMemory::wipe(output);
    // Read before the parsed copy of the token inside the JSON tree is overwritten just below.
    const std::optional<QString> token = Json::stringMember(answer, "accessToken");
    const std::optional<QDateTime> expiry = expiryOf(answer);
    if (auto it = answer.find("accessToken"); it != answer.end() && it->is_string()) {
        SecretMemory::wipe(it->get_ref<std::string &>());
    }
    // An empty token or a missing or unreadable expiry counts as unreadable; for example, an
    // answer with only "expiresOn": "soon" fails here.
    if (!token || token->isEmpty() || !expiry)
        throw unreadable();
    return AccessToken{*token, *expiry};
}

[[noreturn]] void throwCliFailure(int exitCode, const QByteArray &standardError)
{
    // The "az login" hint is looked for in the raw text, but only the scrubbed text is ever shown.
    const QString raw = QString::fromUtf8(standardError).trimmed();
    const QString said = Diagnostics::SecretScrubber::scrub(raw);
    if (raw.contains(QLatin1String("az login")))
        throw AuthenticationFailedException(
            QStringLiteral("The Azure CLI is not logged in. Run az login, then try again. It said: ") + said);
    // Empty standard error, or one the scrubber reduces to nothing, falls back to naming the exit
    // code.
    if (said.isEmpty())
        throw AuthenticationFailedException(
            QStringLiteral("The Azure CLI could not get a token (exit code %1).").arg(exitCode));
    throw AuthenticationFailedException(QStringLiteral("The Azure CLI could not get a token. It said: ") + said);
}

} // namespace

AzureCliCredential::AzureCliCredential(std::chrono::milliseconds processTimeout)
    : m_processTimeout(processTimeout)
{
}

AzureCliCredential::~AzureCliCredential() = default;

QCoro::Task<AccessToken> AzureCliCredential::getTokenAsync(TokenRequestContext request, std::stop_token cancel)
{
    // The checks run before the cache is touched, so a bad request neither creates a slot nor
    // waits behind another run.
    Async::throwIfCanceled(cancel);
    const QString scope = checkedScope(request);
    const QString tenantId = checkedTenant(request);

    // Not a coroutine itself: it hands the checked values to one by value.
    AccessTokenCache::Fetch run = [this, scope, tenantId](std::stop_token stop) {
        return runCliAsync(scope, tenantId, stop);
    };
    // The scope can hold no newline, so the first newline always separates scope from tenant and
    // distinct pairs never share a key; a blank tenant gets a key of its own.
    co_return co_await m_tokens.getAsync(scope + u'\n' + tenantId, std::move(run), cancel);
}

QCoro::Task<AccessToken> AzureCliCredential::runCliAsync(QString scope, QString tenantId, std::stop_token cancel)
{
    // Looked up on every run, so a CLI installed while the program runs is found; an empty result
    // means it was not found.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("az"));
    if (program.isEmpty())
        throw AuthenticationFailedException(QStringLiteral(
            "The Azure CLI (az) was not found. Install it and run az login, or sign in with the browser instead."));

    QStringList arguments{QStringLiteral("account"), QStringLiteral("get-access-token"), QStringLiteral("--output"),
                          QStringLiteral("json"),    QStringLiteral("--resource"),       resourceOf(scope)};
    if (!tenantId.isEmpty())
        arguments << QStringLiteral("--tenant") << tenantId;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The CLI is a script that starts an interpreter: a kill must reach both.
    Async::runInOwnProcessGroup(process);
    // Kept in a local so that the link from the caller's stop token to the process lasts until
    // runCliAsync returns.
    const auto onStop = Async::killOnStop(&process, cancel);

    // A start that fails or takes longer than the time-out still kills and reaps the process. A
    // cancel during that time is reported as a cancel, not as a start failure.
    if (!co_await qCoro(process).start(QIODevice::ReadWrite, m_processTimeout)) {
        Async::killProcess(process);
        co_await qCoro(process).waitForFinished(m_processTimeout);
        Async::throwIfCanceled(cancel);
        throw AuthenticationFailedException(QStringLiteral("The Azure CLI could not be started: %1")
                                                .arg(process.errorString()));
    }
    process.closeWriteChannel(); // the CLI must never wait for an answer from us
    // Checked again after the start, so a stop that is already requested is acted on before the
    // long wait.
    if (cancel.stop_requested())
        Async::killProcess(process);
    // After a time-out the process is killed and reaped. The cancel is checked before the
    // time-out, so a cancelled run that was killed reports the cancel, not TimeoutException.
    const bool finished = co_await qCoro(process).waitForFinished(m_processTimeout);
    if (!finished) {
        Async::killProcess(process);
        co_await qCoro(process).waitForFinished(m_processTimeout);
    }
    Async::throwIfCanceled(cancel);
    if (!finished)
        throw TimeoutException(QStringLiteral("The Azure CLI did not answer within %1.").arg(secondsText(m_processTimeout)));

    // A crash (CrashExit) is treated like a non-zero exit code, and both are reported from
    // standard error.
    const QByteArray standardError = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throwCliFailure(process.exitCode(), standardError);
    // readAnswer takes the output by value, so it wipes its own copy of the token text.
    co_return readAnswer(process.readAllStandardOutput());
}

} // namespace Corvane::Core::Identity
