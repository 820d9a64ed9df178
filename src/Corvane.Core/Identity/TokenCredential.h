#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace Corvane::Core::Identity {

// What a caller asks a credential for: the scopes, and a tenant (empty: the home tenant).
struct TokenRequestContext
{
    QStringList scopes;
    QString tenantId;

    bool operator==(const TokenRequestContext &) const = default;
};

// A bearer token and the moment it stops being good (UTC).
struct AccessToken
{
    QString token;
    QDateTime expiresOn;

    bool operator==(const AccessToken &) const = default;
};

// A source of bearer tokens: the Azure CLI login, the browser sign-in, or a wrapper
// around either. Asynchronous only; failures are Corvane::Core::Error subclasses,
// a stop surfaces as OperationCanceledException.
class TokenCredential
{
public:
    virtual ~TokenCredential() = default;
    virtual QCoro::Task<AccessToken> getTokenAsync(TokenRequestContext request, std::stop_token cancel = {}) = 0;
};

} // namespace Corvane::Core::Identity
