#pragma once

#include "ISecretStore.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace Corvane::Core::Identity {

// The saved secrets (the assistant's API keys) in the desktop's secret service.
// All of them live in ONE keyring item whose secret is the Base64 text of a compact
// JSON object mapping each name to its value; every operation reads the whole item,
// changes the map and writes it back, under one lock per instance, so two threads
// never lose one another's entry. There is no plain-text fallback: when the secret
// service cannot be reached, get() gives none, remove() false and set() throws
// SecureStoreUnavailableException. Beside the item, the file "secrets.bin" in the
// data folder marks when the item last changed.
//
// No lock is taken between processes: two processes writing at the same moment can
// overwrite one another's change.
class OsSecretStore final : public ISecretStore
{
public:
    // The folder of the change marker; none means the application's data folder.
    // Touches nothing.
    explicit OsSecretStore(std::optional<QString> folder = std::nullopt);
    ~OsSecretStore() override;

    OsSecretStore(const OsSecretStore &) = delete;
    OsSecretStore &operator=(const OsSecretStore &) = delete;

    std::optional<QString> get(const QString &name) override;
    void set(const QString &name, const QString &value) override;
    bool remove(const QString &name) override;

private:
    using SecretMap = std::map<QString, QString>;
    class Storage;

    Storage &storage();
    SecretMap readAll();
    static SecretMap readItem(QByteArray &base64);
    void writeAll(const SecretMap &map);

    std::mutex m_lock;
    std::optional<QString> m_folder;
    std::unique_ptr<Storage> m_storage;
    std::exception_ptr m_storageFailure;
};

} // namespace Corvane::Core::Identity
