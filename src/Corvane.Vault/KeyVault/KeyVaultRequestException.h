#pragma once

#include <Corvane.Core/Error.h>

namespace Corvane::Vault::KeyVault {

// The vault answered a request with an error status. The message is the
// service's own (it may run over several lines), or a short sentence naming
// the status when the service sent none.
class KeyVaultRequestException : public Corvane::Core::Error
{
public:
    KeyVaultRequestException(int status, QString errorCode, QString serviceMessage, QString innerErrorCode);

    // Reads the vault's error body ({"error": {"code", "message", "innererror": {"code"}}});
    // a body of another shape leaves code and message empty.
    static KeyVaultRequestException fromAnswer(int status, const QByteArray &body, const QString &reasonPhrase);

    int status() const noexcept { return m_status; }
    const QString &errorCode() const noexcept { return m_errorCode; }
    const QString &serviceMessage() const noexcept { return m_serviceMessage; }
    const QString &innerErrorCode() const noexcept { return m_innerErrorCode; }

    // A refusal because the secret is disabled: the service's message or its
    // inner error code says "disabled", ignoring case.
    bool saysDisabled() const;

private:
    int m_status;
    QString m_errorCode;
    QString m_serviceMessage;
    QString m_innerErrorCode;
};

} // namespace Corvane::Vault::KeyVault
