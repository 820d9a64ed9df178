/*
 * Decides which credential the assistant signs in with and remembers the browser sign-in between
 * runs. A remembered account is an authentication record in a JSON file at m_recordPath, while its
 * tokens live in the browser credential's own cache. getCredentialAsync takes the CLI when asked.
 * Otherwise it builds a browser credential from the record, authenticating first only when no
 * record exists and the browser may open. A successful authentication always ends with the record
 * saved atomically. signOut deletes the file and then the token cache, and secure-store failures
 * found inside an authentication error are raised as SecureStoreUnavailableException.
 */
#include "SignInService.h"

#include "AuthenticationFailedException.h"
#include "AzureCliCredential.h"
#include "SecureStoreUnavailableException.h"
#include "SignInRequiredException.h"
#include "TokenCachePersistenceException.h"

#include <Corvane.Core/AtomicFile.h>
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/IOException.h>

#include <QDir>
#include <QFile>

namespace Corvane::Core::Identity {

using Diagnostics::DiagnosticCredential;
using Diagnostics::DiagnosticLog;

namespace {

// The category under which every message of this service goes to the diagnostic log.
const QString Category = QStringLiteral("SignIn");

} // namespace

// Only stores its arguments. m_browser may be null: then any browser sign-in throws, and signOut
// only deletes the record.
SignInService::SignInService(QString recordPath, bool allowBrowser, QString resourceManagerScope,
                             std::shared_ptr<IBrowserCredentialFactory> browser)
    : m_recordPath(std::move(recordPath))
    , m_allowBrowser(allowBrowser)
    , m_resourceManagerScope(std::move(resourceManagerScope))
    , m_browser(std::move(browser))
{
}

QCoro::Task<std::shared_ptr<DiagnosticCredential>> SignInService::getCredentialAsync(bool useCli,
                                                                                     std::stop_token cancel)
{
    // The stop token is checked before anything else, so a canceled call reads no file and opens
    // no browser.
    Async::throwIfCanceled(cancel);
    // The CLI runs only when the first token is asked for.
    if (useCli)
        co_return std::make_shared<DiagnosticCredential>(std::make_shared<AzureCliCredential>(),
                                                         QStringLiteral("az login"));

    std::optional<AuthenticationRecord> record = loadRecord();
    // No record and no browser allowed means nothing can sign in silently, so the caller gets
    // SignInRequiredException instead.
    if (!record && !m_allowBrowser) {
        DiagnosticLog::write(Category, QStringLiteral("No remembered browser sign-in, so sign in is needed."));
        throw SignInRequiredException();
    }
    std::shared_ptr<BrowserCredential> credential = createBrowserCredential(record);
    // With a remembered record the credential is returned without authenticating now; only a first
    // sign-in authenticates here, so that its record gets saved.
    if (!record)
        co_await authenticateAndSaveAsync(credential, cancel);
    co_return std::make_shared<DiagnosticCredential>(std::move(credential), QStringLiteral("the browser sign-in"));
}

// Always opens the browser, whatever record is remembered, and on success the new record
// overwrites the old one.
QCoro::Task<SignInAccount> SignInService::signInAsync(std::stop_token cancel)
{
    Async::throwIfCanceled(cancel);
    std::shared_ptr<BrowserCredential> credential = createBrowserCredential(std::nullopt);
    DiagnosticLog::write(Category, QStringLiteral("Opening the browser to sign in."));
    const AuthenticationRecord record = co_await authenticateAndSaveAsync(std::move(credential), cancel);
    // A blank or whitespace-only tenantId is logged as "the home tenant"; tenantId "abc" gives
    // "Signed in, in tenant abc."
    const QString tenant = record.tenantId.trimmed().isEmpty() ? QStringLiteral("the home tenant")
                                                               : QStringLiteral("tenant ") + record.tenantId;
    DiagnosticLog::write(Category, QStringLiteral("Signed in, in ") + tenant + u'.');
    co_return toAccount(record);
}

// Reads only the record file; nothing here checks that its tokens still work.
QCoro::Task<std::optional<SignInAccount>> SignInService::getAccountAsync(std::stop_token cancel)
{
    Async::throwIfCanceled(cancel);
    const std::optional<AuthenticationRecord> record = loadRecord();
    if (!record)
        co_return std::nullopt;
    co_return toAccount(*record);
}

// Returns whether a remembered record existed. The file goes first, so the user is signed out even
// when clearing the token cache fails afterwards.
bool SignInService::signOut()
{
    QFile file(m_recordPath);
    const bool remembered = file.exists();
    if (remembered && !file.remove())
        throw Error(QStringLiteral("The remembered sign-in in %1 could not be deleted: %2")
                        .arg(QDir::toNativeSeparators(m_recordPath), file.errorString()));
    // The kept tokens go with the account: left behind, they would still sign the
    // next run in. Without a remembered account there may be no secure store at all
    // (the Azure CLI way), and then nothing to forget.
    if (m_browser) {
        try {
            m_browser->clearTokenCache();
        } catch (const TokenCachePersistenceException &) {
            // A cache that cannot be cleared is an error only when an account was remembered;
            // without one, the secure store may never have been used.
            if (remembered)
                throw Error(QStringLiteral("You are signed out, but the sign-in kept in the system's secure store "
                                           "could not be removed."),
                            std::current_exception());
        }
    }
    return remembered;
}

// Walks the chain of inner errors: each Error's inner() is rethrown in turn until a
// TokenCachePersistenceException turns up (true), or the chain ends or holds a non-Error exception
// (false). For example, an Error whose inner is a TokenCachePersistenceException gives true.
bool SignInService::isSecureStoreFailure(const std::exception_ptr &error)
{
    for (std::exception_ptr current = error; current;) {
        try {
            std::rethrow_exception(current);
        } catch (const TokenCachePersistenceException &) {
            return true;
        } catch (const Error &failure) {
            current = failure.inner();
        } catch (...) {
            return false;
        }
    }
    return false;
}

std::shared_ptr<BrowserCredential> SignInService::createBrowserCredential(
    std::optional<AuthenticationRecord> record) const
{
    if (!m_browser)
        throw Error(QStringLiteral("Signing in with the browser is not available in this version of Corvane. "
                                   "Turn on Use az login in Settings."));
    return m_browser->create(std::move(record), m_allowBrowser);
}

QCoro::Task<AuthenticationRecord> SignInService::authenticateAndSaveAsync(
    std::shared_ptr<BrowserCredential> credential, std::stop_token cancel)
{
    TokenRequestContext request;
    // The token is asked for the resource manager scope alone.
    request.scopes = QStringList{m_resourceManagerScope};
    std::optional<AuthenticationRecord> record;
    std::exception_ptr failure;
    // Only AuthenticationFailedException is caught; any other exception passes through unchanged.
    try {
        record = co_await credential->authenticateAsync(request, cancel);
    } catch (const AuthenticationFailedException &) {
        failure = std::current_exception();
    }
    if (failure) {
        // A cause buried in the token cache becomes SecureStoreUnavailableException, which keeps
        // the original failure as its inner error; any other authentication failure is rethrown as
        // it was.
        if (isSecureStoreFailure(failure))
            throw SecureStoreUnavailableException(failure);
        std::rethrow_exception(failure);
    }
    // The record is written only after authentication succeeded, so a failed sign-in leaves the
    // previous file untouched.
    saveRecord(*record);
    co_return *record;
}

std::optional<AuthenticationRecord> SignInService::loadRecord() const
{
    QFile file(m_recordPath);
    // A missing file means no remembered sign-in, not an error.
    if (!file.exists())
        return std::nullopt;
    // Builds the error only at the moment of throwing, so errorString describes the step that
    // failed.
    const auto unreadable = [&] {
        return Error(QStringLiteral("The remembered sign-in in %1 could not be read: %2")
                         .arg(QDir::toNativeSeparators(m_recordPath), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    const QByteArray bytes = file.readAll();
    // readAll can stop partway through, so the device's error is checked rather than trusting the
    // bytes read.
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    // Parsing the content is left entirely to AuthenticationRecord::fromJson.
    return AuthenticationRecord::fromJson(bytes);
}

// The new record replaces the old one only once it is completely on disk, so an
// interrupted save leaves the previous record intact, and no temporary file stays.
void SignInService::saveRecord(const AuthenticationRecord &record) const
{
    try {
        AtomicFile::write(m_recordPath, record.toJson());
    } catch (const IOException &error) {
        throw Error(QStringLiteral("Your sign-in could not be remembered: %1").arg(error.message()),
                    std::current_exception());
    }
}

// The account takes just the record's user name and tenant id.
SignInAccount SignInService::toAccount(const AuthenticationRecord &record)
{
    return SignInAccount{record.username, record.tenantId};
}

} // namespace Corvane::Core::Identity
