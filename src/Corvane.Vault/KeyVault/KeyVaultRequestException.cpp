/*
 * Builds the exception for a vault's error answer. fromAnswer pulls the code, message and inner
 * code out of the JSON error body, tolerating any other shape. When the service gave no message,
 * it falls back to a sentence naming the status and reason. saysDisabled searches the service
 * message and inner code for "disabled", so callers can tell a disabled secret from other
 * refusals.
 */
#include "KeyVaultRequestException.h"

#include <Corvane.Core/Http/HttpStatus.h>
#include <Corvane.Core/Json.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>

namespace Corvane::Vault::KeyVault {

namespace {

// A message of only blanks counts as none. The reason is the answer's phrase, else the standard
// phrase for the status, else "Unknown error". For example, 503 with no phrase gives "Key Vault
// request failed (503): " followed by HttpStatus's phrase for 503.
QString messageFor(int status, const QString &serviceMessage, const QString &reasonPhrase)
{
    if (!serviceMessage.trimmed().isEmpty())
        return serviceMessage;
    const QString reason = reasonPhrase.isEmpty() ? Corvane::Core::Http::HttpStatus::reasonPhrase(status) : reasonPhrase;
    return QStringLiteral("Key Vault request failed (%1): %2")
        .arg(status)
        .arg(reason.isEmpty() ? QStringLiteral("Unknown error") : reason);
}

bool containsDisabled(const QString &text)
{
    // Upper-cased without locale rules, so "Disabled", "disabled" and a code such as
    // "SecretDisabled" all match.
    return Corvane::Core::OrdinalIgnoreCase::upper(text).contains(QLatin1String("DISABLED"));
}

} // namespace

KeyVaultRequestException::KeyVaultRequestException(int status, QString errorCode, QString serviceMessage,
                                                   QString innerErrorCode)
    : Error(messageFor(status, serviceMessage, QString()))
    , m_status(status)
    , m_errorCode(std::move(errorCode))
    , m_serviceMessage(std::move(serviceMessage))
    , m_innerErrorCode(std::move(innerErrorCode))
{
}

KeyVaultRequestException KeyVaultRequestException::fromAnswer(int status, const QByteArray &body,
                                                              const QString &reasonPhrase)
{
    using Corvane::Core::Json::stringMember;
    QString code;
    QString message;
    QString inner;
    // Parsed with exceptions off: a body that is not JSON gives a discarded value, which is not an
    // object, so code, message and inner code stay empty.
    const nlohmann::json document = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (document.is_object()) {
        const auto error = document.find("error");
        if (error != document.end() && error->is_object()) {
            code = stringMember(*error, "code").value_or(QString());
            message = stringMember(*error, "message").value_or(QString());
            const auto innerError = error->find("innererror");
            if (innerError != error->end())
                inner = stringMember(*innerError, "code").value_or(QString());
        }
    }
    // Filling the message here puts the status sentence, with the answer's reason phrase, into
    // serviceMessage too. The constructor's own fallback is then not used.
    if (message.trimmed().isEmpty())
        message = messageFor(status, QString(), reasonPhrase);
    return KeyVaultRequestException(status, std::move(code), std::move(message), std::move(inner));
}

bool KeyVaultRequestException::saysDisabled() const
{
    return containsDisabled(m_serviceMessage) || containsDisabled(m_innerErrorCode);
}

} // namespace Corvane::Vault::KeyVault
