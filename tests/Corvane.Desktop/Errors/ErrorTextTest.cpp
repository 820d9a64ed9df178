/*
 * Checks ErrorText::shortText, which turns an error into the text shown on screen. A 403
 * KeyVaultRequestException is cut to its trimmed first line, or replaced by a firewall sentence
 * when it is a firewall refusal. The other error types in the table show their whole message. Each
 * call must also write exactly one entry in the Screen category of the diagnostic log, naming the
 * error's type whatever was shown. The log is turned on over a temporary folder for the whole run,
 * and each case makes its own LogLines before calling shortText.
 */
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpRequestException.h>
#include <Corvane.Core/Identity/AuthenticationFailedException.h>
#include <Corvane.Core/Identity/SignInRequiredException.h>
#include <Corvane.Core/Resources/AzureRestException.h>
#include <Corvane.Desktop/Errors/ErrorText.h>
#include <Corvane.Vault/KeyVault/KeyVaultRequestException.h>

#include <support/LogLines.h>
#include <support/TestMain.h>

#include <QTemporaryDir>

#include <stdexcept>

using namespace Corvane::Core;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Desktop::Errors::ErrorText;
using Corvane::Vault::KeyVault::KeyVaultRequestException;

// Lets std::exception_ptr be a column type in the data-driven case.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Expected text when the refusal's Client address line gives an address; the address shown is the
// one FirewallMessage carries.
const QString NamedFirewall = QStringLiteral("The vault's firewall blocks your address 203.0.113.7. Add it under the "
                                             "vault's Networking, or use an allowed network.");
// Expected text for a firewall refusal where no usable address is found after the prefix.
const QString AnyFirewall = QStringLiteral("The vault's firewall blocks your network. Add your address under the "
                                           "vault's Networking, or use an allowed network.");

// The vault's own firewall refusal, as it sends it.
const QString FirewallMessage = QStringLiteral("Client address is not authorized and caller is not a trusted service.\r\n"
                                               "Client address:   203.0.113.7  \r\n"
                                               "Caller: appid=04b07795\r\n"
                                               "Vault: kv-prod;location=westeurope");

// Wraps a 403 KeyVaultRequestException in an exception_ptr; leaving out the codes gives a refusal
// with neither code nor inner code.
std::exception_ptr refusal(const QString &message, const QString &innerCode = {}, const QString &code = {})
{
    return std::make_exception_ptr(KeyVaultRequestException(403, code, message, innerCode));
}

} // namespace

class ErrorTextTest : public QObject
{
    Q_OBJECT

private:
    // The folder the diagnostic log writes to while the test runs.
    QTemporaryDir m_logs;

private Q_SLOTS:
    void initTestCase()
    {
        // turnOn must succeed, or no case could read back its Screen entry.
        QVERIFY(DiagnosticLog::turnOn(m_logs.path()));
    }

    void cleanupTestCase()
    {
        DiagnosticLog::turnOff();
    }

    void shortensOnlyTheVaultsRefusals_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typeName");

        // Leading and trailing spaces and both kinds of line end show the contrast: a plain Error
        // keeps the message untouched, while a refusal shows only "First line.".
        const QString lines = QStringLiteral("  First line.  \nSecond line.\r\nThird.");
        QTest::newRow("an error of several lines is shown whole")
            << std::make_exception_ptr(Error(lines)) << lines << QStringLiteral("Corvane::Core::Error");
        QTest::newRow("a refusal of several lines shows its first, trimmed")
            << refusal(lines) << QStringLiteral("First line.")
            << QStringLiteral("Corvane::Vault::KeyVault::KeyVaultRequestException");
        // A message that starts with a line end has an empty first line, and that empty string is
        // shown, not the second line.
        QTest::newRow("a refusal that begins with a line end shows the empty first line")
            << refusal(QStringLiteral("\nSecond")) << QString()
            << QStringLiteral("Corvane::Vault::KeyVault::KeyVaultRequestException");
        QTest::newRow("an empty message") << std::make_exception_ptr(Error(QString())) << QString()
                                          << QStringLiteral("Corvane::Core::Error");
        // Recognised from the inner code. The address is read from the Client address line, with
        // the spaces around it and the carriage return trimmed away.
        QTest::newRow("firewall, named by the vault's inner code")
            << refusal(FirewallMessage, QStringLiteral("ForbiddenByFirewall"), QStringLiteral("Forbidden"))
            << NamedFirewall << QStringLiteral("KeyVaultRequestException");
        // ForbiddenByFirewall in the message is enough, without any inner code.
        QTest::newRow("firewall, named in the message")
            << refusal(QStringLiteral("ForbiddenByFirewall\nClient address: 203.0.113.7")) << NamedFirewall
            << QStringLiteral("KeyVaultRequestException");
        // The prefix is matched with its case, so a lowercase prefix gives no address and the
        // general sentence is shown.
        QTest::newRow("firewall, the address prefix in other letters")
            << refusal(QStringLiteral("Not authorized.\nclient address: 203.0.113.7"), QStringLiteral("ForbiddenByFirewall"))
            << AnyFirewall << QStringLiteral("KeyVaultRequestException");
        QTest::newRow("firewall, no address line")
            << refusal(QStringLiteral("Not authorized.\nCaller: appid=x"), QStringLiteral("ForbiddenByFirewall"))
            << AnyFirewall << QStringLiteral("KeyVaultRequestException");
        // An empty address after the prefix also falls back to the general sentence.
        QTest::newRow("firewall, the prefix with nothing behind it")
            << refusal(QStringLiteral("Not authorized.\nClient address:"), QStringLiteral("ForbiddenByFirewall"))
            << AnyFirewall << QStringLiteral("KeyVaultRequestException");
        // Neither a lowercase word in the message nor an uppercase inner code counts as a firewall
        // refusal, so the first line is shown.
        QTest::newRow("firewall named in other letters is not recognised")
            << refusal(QStringLiteral("forbiddenByFirewall here.\nClient address: 203.0.113.7"),
                       QStringLiteral("FORBIDDENBYFIREWALL"))
            << QStringLiteral("forbiddenByFirewall here.") << QStringLiteral("KeyVaultRequestException");
        // Only the vault's refusals are shortened: AzureRestException keeps both lines, prefixed
        // with its status.
        QTest::newRow("an Azure REST failure is shown whole")
            << std::make_exception_ptr(Resources::AzureRestException(409, QStringLiteral("Conflict\nmore")))
            << QStringLiteral("Azure request failed (409): Conflict\nmore") << QStringLiteral("AzureRestException");
        QTest::newRow("sign-in required") << std::make_exception_ptr(Identity::SignInRequiredException())
                                          << Identity::SignInRequiredException().message()
                                          << QStringLiteral("SignInRequiredException");
        QTest::newRow("a failed sign-in")
            << std::make_exception_ptr(Identity::AuthenticationFailedException(QStringLiteral("The sign-in failed.\nAADSTS")))
            << QStringLiteral("The sign-in failed.\nAADSTS") << QStringLiteral("AuthenticationFailedException");
        QTest::newRow("a time-out") << std::make_exception_ptr(TimeoutException()) << QStringLiteral("The request timed out.")
                                    << QStringLiteral("TimeoutException");
        QTest::newRow("a cancel") << std::make_exception_ptr(OperationCanceledException())
                                  << QStringLiteral("The operation was canceled.")
                                  << QStringLiteral("OperationCanceledException");
        QTest::newRow("no connection")
            << std::make_exception_ptr(Http::HttpRequestException(QStringLiteral("Connection refused\nat 127.0.0.1")))
            << QStringLiteral("Connection refused\nat 127.0.0.1") << QStringLiteral("HttpRequestException");
        // A standard exception shows its what() text, and is logged under the type name
        // std::runtime_error.
        QTest::newRow("a standard exception") << std::make_exception_ptr(std::runtime_error("plain failure"))
                                              << QStringLiteral("plain failure") << QStringLiteral("std::runtime_error");
    }

    void shortensOnlyTheVaultsRefusals()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, shown);
        QFETCH(QString, typeName);
        // Made before the call so it picks up the entry this call writes.
        CorvaneTest::LogLines log;

        QCOMPARE(ErrorText::shortText(error), shown);

        // Logged whole, whatever was shown.
        const QStringList entries = log.entries(QStringLiteral("Screen"));
        // Exactly one Screen entry per call. Some rows give a fully qualified type name and others
        // a short one, and contains accepts both.
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().startsWith(QStringLiteral("What the screen shows failed: ")), qPrintable(entries.first()));
        QVERIFY2(entries.first().contains(typeName), qPrintable(entries.first()));
    }

    void theWholeRefusalIsLogged()
    {
        CorvaneTest::LogLines log;
        // The firewall sentence leaves out most of the message, yet the log must still hold the
        // vault's full text.
        QCOMPARE(ErrorText::shortText(refusal(FirewallMessage, QStringLiteral("ForbiddenByFirewall"))), NamedFirewall);
        const QStringList entries = log.entries(QStringLiteral("Screen"));
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().contains(QStringLiteral("trusted service")), qPrintable(entries.first()));
    }

    void anErrorWithoutAMessageGetsASentence()
    {
        CorvaneTest::LogLines log;
        // A thrown int carries no message at all, yet the shown text must not be empty, and the
        // call is still logged.
        QVERIFY(!ErrorText::shortText(std::make_exception_ptr(42)).isEmpty());
        QCOMPARE(log.entries(QStringLiteral("Screen")).size(), 1);
    }

    void theReferenceFormLogsToo()
    {
        CorvaneTest::LogLines log;
        // Passed as an object rather than an exception_ptr: this form must shorten to the first
        // line the same way, and log as well.
        const KeyVaultRequestException error(404, QStringLiteral("SecretNotFound"),
                                             QStringLiteral("A secret with (name/id) x was not found in this key vault.\n"
                                                            "If you recently deleted this secret..."),
                                             QString());
        QCOMPARE(ErrorText::shortText(error), QStringLiteral("A secret with (name/id) x was not found in this key vault."));
        QCOMPARE(log.entries(QStringLiteral("Screen")).size(), 1);
    }
};

CORVANE_TEST_MAIN(ErrorTextTest)
#include "ErrorTextTest.moc"
