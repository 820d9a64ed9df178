/*
 * Keeps one sign-in's account id and refresh token in a libsecret item of its own on Linux; on any
 * other system load, save and clear throw TokenCachePersistenceException. Each call goes straight
 * to the secret service. load looks the item up by its two attributes and parses its JSON text.
 * save serializes the entry and stores it under the same attributes, and clear deletes whatever
 * matches. The token's text in libsecret's buffer, in the QByteArray and in the JSON tree is
 * overwritten before it is dropped.
 */
#include "PersistentTokenCache.h"

#include "SecretMemory.h"
#include "TokenCachePersistenceException.h"

#include <Corvane.Core/Json.h>

#include "LibSecret.h"

namespace Corvane::Core::Identity {

namespace {

#ifdef Q_OS_LINUX

// The "Application" attribute of the item; together with the cache's name it picks out exactly the
// item this cache reads, replaces and clears.
const char *const Application = "Corvane";

const SecretSchema *schema()
{
    // The nullptr entry ends libsecret's attribute list.
    static const SecretSchema schema = {
        "com.corvane.tokencache",
        SECRET_SCHEMA_NONE,
        {
            {"Application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"TokenCache", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &schema;
}

// Copies the message before freeing the GError, then throws. For example, doing = "read from"
// gives "could not be read from the system's secure store: <message>".
void throwOn(GError *error, const char *doing)
{
    if (!error)
        return;
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    throw TokenCachePersistenceException(
        QStringLiteral("The sign-in's token cache could not be %1 the system's secure store: %2")
            .arg(QLatin1String(doing), message));
}

#endif

} // namespace

PersistentTokenCache::PersistentTokenCache(QString name)
    : m_name(std::move(name))
{
}

#ifdef Q_OS_LINUX

std::optional<PersistentTokenCache::Entry> PersistentTokenCache::load() const
{
    const QByteArray name = m_name.toUtf8();
    GError *error = nullptr;
    // With no matching item, libsecret returns null and sets no error, so a missing entry is none
    // rather than a failure.
    gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "Application", Application,
                                                "TokenCache", name.constData(), nullptr);
    throwOn(error, "read from");
    if (!secret)
        return std::nullopt;
    // The text is copied before libsecret's buffer is freed, because the parse below still needs
    // it.
    QByteArray text(secret);
    secret_password_free(secret); // clears the memory it held

    Json::json document;
    try {
        document = Json::parse(text);
    } catch (const Json::json::exception &) {
        SecretMemory::wipe(text);
        return std::nullopt; // a damaged entry counts as none: the user signs in again
    }
    SecretMemory::wipe(text);
    // An entry comes back only when both members are read and the token is not empty, so
    // {"homeAccountId":"a","refreshToken":""} loads as none.
    std::optional<Entry> entry;
    const std::optional<QString> account = Json::stringMember(document, "homeAccountId");
    const std::optional<QString> refreshToken = Json::stringMember(document, "refreshToken");
    if (account && refreshToken && !refreshToken->isEmpty())
        entry = Entry{*account, *refreshToken};
    // The token's copy inside the parsed tree is wiped whether or not an entry was built.
    if (auto it = document.find("refreshToken"); it != document.end() && it->is_string())
        SecretMemory::wipe(it->get_ref<std::string &>());
    return entry;
}

void PersistentTokenCache::save(const Entry &entry) const
{
    // ordered_json keeps homeAccountId ahead of refreshToken in the stored text.
    Json::ordered_json document = Json::ordered_json::object();
    document["homeAccountId"] = entry.homeAccountId;
    document["refreshToken"] = entry.refreshToken;
    QByteArray text = Json::dump(document);
    SecretMemory::wipe(document["refreshToken"].get_ref<std::string &>());

    const QByteArray name = m_name.toUtf8();
    GError *error = nullptr;
    // Storing with the same attributes in the default collection updates the matching item there
    // instead of adding a second one.
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Corvane sign-in", text.constData(), nullptr,
                               &error, "Application", Application, "TokenCache", name.constData(), nullptr);
    // The text is wiped before throwOn, so a failed store leaves no copy behind either.
    SecretMemory::wipe(text);
    throwOn(error, "stored in");
}

void PersistentTokenCache::clear() const
{
    const QByteArray name = m_name.toUtf8();
    GError *error = nullptr;
    // Matching nothing sets no error, which is how an empty cache clears without failing.
    secret_password_clear_sync(schema(), nullptr, &error, "Application", Application, "TokenCache",
                               name.constData(), nullptr);
    throwOn(error, "removed from");
}

#else

// Throwing the same exception type as a service failure lets callers handle an unsupported system
// the same way.
std::optional<PersistentTokenCache::Entry> PersistentTokenCache::load() const
{
    throw TokenCachePersistenceException(QStringLiteral("The secure store is not supported on this system."));
}

void PersistentTokenCache::save(const Entry &) const
{
    throw TokenCachePersistenceException(QStringLiteral("The secure store is not supported on this system."));
}

void PersistentTokenCache::clear() const
{
    throw TokenCachePersistenceException(QStringLiteral("The secure store is not supported on this system."));
}

#endif

} // namespace Corvane::Core::Identity
