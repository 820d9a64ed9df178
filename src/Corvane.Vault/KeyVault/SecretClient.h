#pragma once

#include "DeletedSecret.h"
#include "KeyVaultSecret.h"
#include "SecretClientOptions.h"
#include "SecretProperties.h"

#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Http/HttpClient.h>
#include <Corvane.Core/Identity/TokenCredential.h>
#include <Corvane.Core/Json.h>

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Corvane::Vault::KeyVault {

// The secrets of one vault over the Key Vault REST API.
//
// Sign-in follows the vault's challenge: the first request goes out without a
// token (and without its body); the vault's 401 names the tenant and the token
// scope, the scope must belong to the vault's own domain, and the request is
// sent again with a token. Copies share one token, reused while it is good.
//
// Every failure the vault answers is a KeyVaultRequestException; requests that
// got no answer, or an answer saying "try later", are tried again as the
// options say. Each exchange passes through the options' per-retry policies.
class SecretClient
{
public:
    // Throws Corvane::Core::Error for an address that may not carry a token:
    // anything but https, except loopback http while the endpoints allow it.
    SecretClient(QUrl vaultUri, std::shared_ptr<Corvane::Core::Identity::TokenCredential> credential,
                 Corvane::Core::Http::HttpClient transport, const Corvane::Core::AzureEndpoints &endpoints,
                 SecretClientOptions options = {});

    const QUrl &vaultUri() const;

    // The latest version when the version is empty.
    QCoro::Task<KeyVaultSecret> getSecretAsync(QString name, QString version = {}, std::stop_token cancel = {}) const;
    // Every secret's properties over all pages, in the vault's order.
    QCoro::Task<std::vector<SecretProperties>> getPropertiesOfSecretsAsync(std::stop_token cancel = {}) const;
    QCoro::Task<std::vector<SecretProperties>> getPropertiesOfSecretVersionsAsync(QString name,
                                                                                  std::stop_token cancel = {}) const;
    // As getPropertiesOfSecretVersionsAsync, except that a 404 ends the listing
    // with the versions of the pages read before it (none when the secret does
    // not exist): a secret deleted while its versions are paged through keeps
    // what was already listed.
    QCoro::Task<std::vector<SecretProperties>> getPropertiesOfSecretVersionsUntilGoneAsync(
        QString name, std::stop_token cancel = {}) const;
    QCoro::Task<std::vector<DeletedSecret>> getDeletedSecretsAsync(std::stop_token cancel = {}) const;
    // Makes a new version; the answer carries its version id (and the value sent).
    QCoro::Task<KeyVaultSecret> setSecretAsync(QString name, QString value, std::optional<QString> contentType,
                                               std::stop_token cancel = {}) const;

    // Starts a soft delete; the vault completes it a little later.
    QCoro::Task<DeletedSecret> startDeleteSecretAsync(QString name, std::stop_token cancel = {}) const;
    // Returns once the deleted secret can be read (or its reading is refused,
    // which also proves it exists); TimeoutException after the options' wait limit.
    QCoro::Task<void> waitForDeleteAsync(QString name, std::stop_token cancel = {}) const;
    QCoro::Task<SecretProperties> startRecoverDeletedSecretAsync(QString name, std::stop_token cancel = {}) const;
    // Returns once the recovered secret can be read again (or its reading is refused).
    QCoro::Task<void> waitForRecoverAsync(QString name, std::stop_token cancel = {}) const;

    // Readers of the service's JSON, shared with the test cloud's checks.
    static SecretProperties readProperties(const nlohmann::json &item);
    static KeyVaultSecret readSecret(const nlohmann::json &bundle);
    static DeletedSecret readDeletedSecret(const nlohmann::json &bundle);

private:
    struct State;
    struct Call;

    QUrl address(const QStringList &segments) const;
    // Every item over all pages, each read as its page comes; a 404 ends the
    // listing when notFoundEnds.
    template<typename Item>
    QCoro::Task<std::vector<Item>> listAsync(QUrl first, bool notFoundEnds, Item (*read)(const nlohmann::json &),
                                             std::stop_token cancel) const;
    QCoro::Task<void> waitUntilReadableAsync(QStringList segments, std::stop_token cancel) const;

    std::shared_ptr<State> m_state;
};

} // namespace Corvane::Vault::KeyVault
