#pragma once

#include <QString>

#include <optional>

namespace Corvane::Core::Identity {

// The browser sign-in's token cache: the signed-in account's refresh token, kept
// in an item of the desktop's secret service of its own, never in a file. The item
// has the schema "com.corvane.tokencache" and the attributes "Application" =
// "Corvane" and "TokenCache" = the cache's name; look-ups match the schema name
// too, so this item and the saved secrets' item can never be taken for one another.
// Its secret is a compact JSON object {"homeAccountId", "refreshToken"}.
//
// Synchronous: each call may block on the secret service. Every failure to reach
// or use the secret service is a TokenCachePersistenceException.
class PersistentTokenCache
{
public:
    static inline const QString defaultName = QStringLiteral("corvane");

    struct Entry
    {
        QString homeAccountId;
        QString refreshToken;

        bool operator==(const Entry &) const = default;
    };

    // Touches nothing.
    explicit PersistentTokenCache(QString name = defaultName);

    const QString &name() const noexcept { return m_name; }

    // The kept entry; none when nothing (or nothing readable) is kept.
    std::optional<Entry> load() const;
    // Replaces the kept entry.
    void save(const Entry &entry) const;
    // Forgets the kept entry; nothing kept is not a failure.
    void clear() const;

private:
    QString m_name;
};

} // namespace Corvane::Core::Identity
