#include "OsSecretStore.h"

#include "SecretMemory.h"
#include "SecureStoreUnavailableException.h"

#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Json.h>
#include <Corvane.Core/PrivateFile.h>
#include <Corvane.Core/PrivateFolder.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <tuple>
#include <vector>

#include <new>

#include "LibSecret.h"

namespace Corvane::Core::Identity {

namespace {

const QString MarkerFileName = QStringLiteral("secrets.bin");

} // namespace

#ifdef Q_OS_LINUX

// The one keyring item and its change marker. Look-ups and clears match on the two
// attributes only, not on the schema's name, so an item stored by another tool with
// the same attributes is the same item.
//
// Such an item carries no schema name, so the service's own "replace" (which
// matches every attribute) would add our item beside it rather than replace it.
// Several matching items are therefore read together, oldest first, and a store
// writes into one of them and deletes the rest, leaving exactly one.
class OsSecretStore::Storage
{
public:
    explicit Storage(const QString &folder)
        : m_marker(QDir(folder).filePath(MarkerFileName))
    {
    }

    // The secrets of every matching item, oldest first; empty when there is none.
    std::vector<QByteArray> read()
    {
        std::vector<QByteArray> secrets;
        for (const Item &item : items(SECRET_SEARCH_LOAD_SECRETS)) {
            SecretValue *value = secret_item_get_secret(item.item.get());
            if (!value)
                throw Error(QStringLiteral("The secret service did not hand out the saved secrets (is the "
                                           "keyring locked?)."));
            gsize length = 0;
            const gchar *data = secret_value_get(value, &length);
            secrets.emplace_back(data, qsizetype(length));
            secret_value_unref(value); // clears the memory it held
        }
        return secrets;
    }

    void store(const QByteArray &secret)
    {
        std::vector<Item> found = items(SECRET_SEARCH_NONE);
        GError *error = nullptr;
        if (found.empty()) {
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, Label, secret.constData(), nullptr,
                                       &error, "Product", Product, "Kind", Kind, nullptr);
            throwOn(error);
            touchMarker();
            return;
        }
        // The newest item keeps the whole map; the others go only once it is written.
        SecretItem *kept = found.back().item.get();
        SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
        secret_item_set_secret_sync(kept, value, nullptr, &error);
        secret_value_unref(value);
        throwOn(error);
        gchar *label = secret_item_get_label(kept);
        const bool relabel = !label || qstrcmp(label, Label) != 0;
        g_free(label);
        if (relabel) {
            secret_item_set_label_sync(kept, Label, nullptr, &error);
            throwOn(error);
        }
        found.pop_back();
        for (const Item &other : found) {
            secret_item_delete_sync(other.item.get(), nullptr, &error);
            throwOn(error);
        }
        touchMarker();
    }

    void clear()
    {
        if (QFileInfo::exists(m_marker) && !QFile::remove(m_marker))
            throw Error(QStringLiteral("The file %1 could not be deleted.").arg(m_marker));
        // Clears every item with the two attributes, however many there are.
        GError *error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "Product", Product, "Kind", Kind, nullptr);
        throwOn(error);
    }

private:
    static constexpr const char *Product = "Corvane";
    static constexpr const char *Kind = "Saved secrets";
    static constexpr const char *Label = "Corvane saved secrets";
    static constexpr const char *SchemaName = "com.corvane.secrets";

    struct ItemUnref
    {
        void operator()(SecretItem *item) const { g_object_unref(item); }
    };
    struct Item
    {
        std::unique_ptr<SecretItem, ItemUnref> item;
        guint64 modified = 0;
        bool ours = false; // stored under this system's schema name
        QByteArray path;
    };

    static const SecretSchema *schema()
    {
        static const SecretSchema schema = {
            SchemaName,
            SECRET_SCHEMA_DONT_MATCH_NAME,
            {
                {"Product", SECRET_SCHEMA_ATTRIBUTE_STRING},
                {"Kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
            },
        };
        return &schema;
    }

    static void throwOn(GError *error)
    {
        if (!error)
            return;
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        throw Error(QStringLiteral("The secret service failed: %1").arg(message));
    }

    // Every item with the two attributes, in every collection, unlocked where the
    // service can: oldest change first, ours after another tool's of the same
    // second, then by object path, so the order never depends on the service's.
    static std::vector<Item> items(SecretSearchFlags load)
    {
        GError *error = nullptr;
        SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        throwOn(error);
        const auto releaseService = qScopeGuard([service] { g_object_unref(service); });

        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        const auto releaseAttributes = qScopeGuard([attributes] { g_hash_table_unref(attributes); });
        g_hash_table_insert(attributes, const_cast<char *>("Product"), const_cast<char *>(Product));
        g_hash_table_insert(attributes, const_cast<char *>("Kind"), const_cast<char *>(Kind));
        const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | load);
        GList *list = secret_service_search_sync(service, nullptr, attributes, flags, nullptr, &error);
        throwOn(error);

        std::vector<Item> found;
        for (GList *entry = list; entry; entry = entry->next) {
            auto *item = static_cast<SecretItem *>(entry->data);
            Item kept;
            kept.item.reset(SECRET_ITEM(g_object_ref(item)));
            kept.modified = secret_item_get_modified(item);
            GHashTable *itemAttributes = secret_item_get_attributes(item);
            const auto *name = static_cast<const char *>(g_hash_table_lookup(itemAttributes, "xdg:schema"));
            kept.ours = name && qstrcmp(name, SchemaName) == 0;
            g_hash_table_unref(itemAttributes);
            kept.path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
            found.push_back(std::move(kept));
        }
        g_list_free_full(list, g_object_unref);
        std::sort(found.begin(), found.end(), [](const Item &a, const Item &b) {
            return std::tie(a.modified, a.ours, a.path) < std::tie(b.modified, b.ours, b.path);
        });
        return found;
    }

    void touchMarker()
    {
        PrivateFolder::create(QFileInfo(m_marker).absolutePath());
        const std::unique_ptr<QFile> marker = PrivateFile::openOrCreate(m_marker);
        if (!marker->setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime))
            throw Error(QStringLiteral("The file %1 could not be touched: %2").arg(m_marker, marker->errorString()));
    }

    QString m_marker;
};

#else

class OsSecretStore::Storage
{
public:
    explicit Storage(const QString &) { throw Error(QStringLiteral("The secure store is not supported on this system.")); }
    std::vector<QByteArray> read() { return {}; }
    void store(const QByteArray &) {}
    void clear() {}
};

#endif

OsSecretStore::OsSecretStore(std::optional<QString> folder)
    : m_folder(std::move(folder))
{
}

OsSecretStore::~OsSecretStore() = default;

// Called under the lock, which makes the one-time creation thread-safe.
OsSecretStore::Storage &OsSecretStore::storage()
{
    if (m_storageFailure)
        std::rethrow_exception(m_storageFailure);
    if (!m_storage) {
        try {
            m_storage = std::make_unique<Storage>(m_folder.value_or(CorvanePaths::appDataFolder()));
        } catch (const std::bad_alloc &) {
            throw;
        } catch (...) {
            m_storageFailure = std::current_exception();
            throw;
        }
    }
    return *m_storage;
}

// Several items (ours and another tool's with the same attributes) read as one
// map: a later item's value wins over an earlier one's, so nothing saved in
// either is lost and the outcome never depends on the order the service answers in.
OsSecretStore::SecretMap OsSecretStore::readAll()
{
    std::vector<QByteArray> secrets = storage().read();
    const auto wipe = qScopeGuard([&secrets] {
        for (QByteArray &secret : secrets)
            SecretMemory::wipe(secret);
    });
    SecretMap map;
    for (QByteArray &secret : secrets) {
        for (auto &[name, value] : readItem(secret))
            map.insert_or_assign(name, std::move(value));
    }
    return map;
}

OsSecretStore::SecretMap OsSecretStore::readItem(QByteArray &base64)
{
    if (base64.isEmpty())
        return {};
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw Error(QStringLiteral("The saved secrets are not valid Base64 text."));
    QByteArray utf8 = std::move(*decoded);
    Json::json document;
    try {
        document = Json::parse(utf8);
    } catch (const Json::json::exception &) {
        SecretMemory::wipe(utf8);
        throw Error(QStringLiteral("The saved secrets are not valid JSON."));
    }
    SecretMemory::wipe(utf8);

    SecretMap map;
    if (document.is_null())
        return map;
    if (!document.is_object())
        throw Error(QStringLiteral("The saved secrets are not a JSON object."));
    for (auto &[name, value] : document.items()) {
        if (!value.is_string())
            throw Error(QStringLiteral("The saved secret %1 is not a text.").arg(Json::toQString(name)));
        map.insert_or_assign(Json::toQString(name), Json::toQString(value.get_ref<const std::string &>()));
        SecretMemory::wipe(value.get_ref<std::string &>());
    }
    return map;
}

void OsSecretStore::writeAll(const SecretMap &map)
{
    if (map.empty()) {
        storage().clear();
        return;
    }
    Json::json document = Json::json::object();
    for (const auto &[name, value] : map)
        document[name.toStdString()] = value.toStdString();
    QByteArray utf8 = Json::dump(document);
    for (auto &[name, value] : document.items())
        SecretMemory::wipe(value.get_ref<std::string &>());
    QByteArray base64 = utf8.toBase64();
    SecretMemory::wipe(utf8);
    try {
        storage().store(base64);
    } catch (...) {
        SecretMemory::wipe(base64);
        throw;
    }
    SecretMemory::wipe(base64);
}

std::optional<QString> OsSecretStore::get(const QString &name)
{
    const std::lock_guard guard(m_lock);
    try {
        const SecretMap map = readAll();
        const auto found = map.find(name);
        if (found == map.end())
            return std::nullopt;
        return found->second;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

void OsSecretStore::set(const QString &name, const QString &value)
{
    const std::lock_guard guard(m_lock);
    try {
        SecretMap map = readAll();
        map.insert_or_assign(name, value);
        writeAll(map);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const SecureStoreUnavailableException &) {
        throw;
    } catch (...) {
        throw SecureStoreUnavailableException(std::current_exception());
    }
}

bool OsSecretStore::remove(const QString &name)
{
    const std::lock_guard guard(m_lock);
    try {
        SecretMap map = readAll();
        if (map.erase(name) == 0)
            return false;
        writeAll(map);
        return true;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
        return false;
    }
}

} // namespace Corvane::Core::Identity
