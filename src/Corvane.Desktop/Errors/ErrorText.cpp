/*
 * Turns an error into the single line the screen shows, and logs it whole first. A vault refusal
 * is cut to its first line or rewritten as firewall advice. The exception_ptr overloads rethrow
 * the error to reach the typed path, and the assistant's own exceptions pass through unlogged.
 */
#include "ErrorText.h"

#include <Corvane.Assistant/AssistantException.h>
#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Vault/KeyVault/KeyVaultRequestException.h>

#include <QStringList>

namespace Corvane::Desktop::Errors {

namespace {

using Core::Diagnostics::DiagnosticLog;
using Vault::KeyVault::KeyVaultRequestException;

const QString Category = QStringLiteral("Screen");
const QString What = QStringLiteral("What the screen shows");
const QString FirewallCode = QStringLiteral("ForbiddenByFirewall");
const QString AddressPrefix = QStringLiteral("Client address:");

QString shortenRefusal(const KeyVaultRequestException &refusal)
{
    const QString message = refusal.message();
    // Each line is trimmed so that neither the shown line nor the address carries surrounding
    // whitespace.
    QStringList lines = message.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();

    // The vault names the firewall in its error code, not in the message text:
    // the code is looked at too (case matters, as in the message).
    const bool firewall = message.contains(FirewallCode) || refusal.errorCode().contains(FirewallCode)
        || refusal.innerErrorCode().contains(FirewallCode);
    if (!firewall)
        return lines.first();

    for (const QString &line : std::as_const(lines)) {
        if (line.size() > 14 && line.startsWith(AddressPrefix)) {
            const QString address = line.mid(AddressPrefix.size()).trimmed();
            // A prefix with no address behind it would make "your address ." —
            // the sentence without an address says it better.
            if (address.isEmpty())
                continue;
            return QStringLiteral("The vault's firewall blocks your address ") + address
                + QStringLiteral(". Add it under the vault's Networking, or use an allowed network.");
        }
    }
    return QStringLiteral("The vault's firewall blocks your network. Add your address under the vault's "
                          "Networking, or use an allowed network.");
}

} // namespace

QString ErrorText::shortText(const std::exception &error)
{
    DiagnosticLog::error(Category, What, error);
    if (const auto *refusal = dynamic_cast<const KeyVaultRequestException *>(&error))
        return shortenRefusal(*refusal);
    return Core::messageOf(error);
}

QString ErrorText::shortText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &known) {
        // Logging happens inside that overload, so the error is logged once.
        return shortText(known);
    } catch (...) {
        // Logged through the pointer, since an error caught as `...` has no message to read.
        DiagnosticLog::error(Category, What, std::current_exception());
        return QStringLiteral("Something went wrong that has no description.");
    }
}

QString ErrorText::assistantText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Assistant::AssistantException &failure) {
        return failure.message();
    } catch (...) {
        // Every other error, known type or not, goes through shortText and is logged there.
        return shortText(std::current_exception());
    }
}

} // namespace Corvane::Desktop::Errors
