/*
 * Holds a random HMAC key for one operation and turns values into fingerprints under it. The Wipe
 * guard clears the key's temporary word buffer and each value's UTF-8 copy on every exit,
 * including the throw when HMAC fails, and the destructor clears the key itself.
 */
#include "FingerprintKey.h"

#include <Corvane.Core/Error.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Corvane::Vault {

namespace {

// Wipes a buffer on every way out of the scope that filled it.
class Wipe
{
public:
    Wipe(void *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    ~Wipe() { OPENSSL_cleanse(m_data, m_size); }
    Wipe(const Wipe &) = delete;
    Wipe &operator=(const Wipe &) = delete;

private:
    void *m_data;
    size_t m_size;
};

} // namespace

FingerprintKey::FingerprintKey()
{
    // Drawn as 32-bit words because fillRange fills quint32 values: 32 bytes make 8 words, then
    // copied into the key bytes.
    std::array<quint32, Size / sizeof(quint32)> words;
    Wipe wipeWords(words.data(), sizeof words);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::memcpy(m_key.data(), words.data(), Size);
}

FingerprintKey::~FingerprintKey()
{
    OPENSSL_cleanse(m_key.data(), m_key.size());
}

QString FingerprintKey::createFingerprint(const std::optional<QString> &value) const
{
    QByteArray utf8 = value ? value->toUtf8() : QByteArray();
    Wipe wipeUtf8(utf8.data(), size_t(utf8.size()));

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), m_key.data(), int(m_key.size()), reinterpret_cast<const unsigned char *>(utf8.constData()),
              size_t(utf8.size()), mac, &length)) {
        throw Core::Error(QStringLiteral("The value's fingerprint could not be computed."));
    }
    // A SHA-256 MAC is 32 bytes, which gives 64 hexadecimal characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(mac), int(length)).toHex().toUpper());
}

} // namespace Corvane::Vault
