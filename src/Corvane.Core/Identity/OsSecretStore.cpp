#include "OsSecretStore.h"

#include "SecretMemory.h"
#include "SecureStoreUnavailableException.h"

#include <Corvane.Core/CorvanePaths.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Json.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
class OsSecretStore::Storage
{
public:
    explicit Storage(const QString &folder)
        : m_marker(QDir(folder).filePath(MarkerFileName))
    {
    }

    // The item's secret; none when there is no item.
    std::optional<QByteArray> read()
    {
        GError *error = nullptr;
        gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "Product", Product, "Kind", Kind,
                                                    nullptr);
        throwOn(error);
        if (!secret)
            return std::nullopt;
        QByteArray text(secret);
        secret_password_free(secret); // clears the memory it held
        return text;
    }

    void store(const QByteArray &secret)
    {
        GError *error = nullptr;
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Corvane saved secrets", secret.constData(),
                                   nullptr, &error, "Product", Product, "Kind", Kind, nullptr);
        throwOn(error);
        touchMarker();
    }

    void clear()
    {
        if (QFileInfo::exists(m_marker) && !QFile::remove(m_marker))
            throw Error(QStringLiteral("The file %1 could not be deleted.").arg(m_marker));
        GError *error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "Product", Product, "Kind", Kind, nullptr);
        throwOn(error);
    }

private:
    static constexpr const char *Product = "Corvane";
    static constexpr const char *Kind = "Saved secrets";

    static const SecretSchema *schema()
    {
        static const SecretSchema schema = {
            "com.corvane.secrets",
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

    void touchMarker()
    {
        const QFileInfo info(m_marker);
        if (!QDir().mkpath(info.absolutePath()))
            throw Error(QStringLiteral("The folder %1 could not be created.").arg(info.absolutePath()));
        QFile marker(m_marker);
        if (!marker.open(QIODevice::ReadWrite))
            throw Error(QStringLiteral("The file %1 could not be opened: %2").arg(m_marker, marker.errorString()));
        if (!marker.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime))
            throw Error(QStringLiteral("The file %1 could not be touched: %2").arg(m_marker, marker.errorString()));
    }

    QString m_marker;
};

#else

class OsSecretStore::Storage
{
public:
    explicit Storage(const QString &) { throw Error(QStringLiteral("The secure store is not supported on this system.")); }
    std::optional<QByteArray> read() { return std::nullopt; }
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

OsSecretStore::SecretMap OsSecretStore::readAll()
{
    std::optional<QByteArray> base64 = storage().read();
    if (!base64 || base64->isEmpty())
        return {};
    auto decoded = QByteArray::fromBase64Encoding(*base64, QByteArray::AbortOnBase64DecodingErrors);
    SecretMemory::wipe(*base64);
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
