#pragma once

// The cryptography of a Secret Service session of the algorithm "dh-ietf1024-sha256-aes128-cbc-pkcs7":
// a Diffie-Hellman exchange in the 1024-bit MODP group of RFC 2409 (generator 2), HKDF-SHA256 without
// salt or info over the shared value to a 16-byte key, and AES-128-CBC with PKCS#7 padding and a random
// IV for each secret. The big numbers and the cipher are OpenSSL's libcrypto, loaded at the first
// session rather than linked: every start would otherwise map and relocate it for a keyring call that
// comes later, if at all. The HMAC under HKDF is QtCore's.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace tidewick {

class SecretServiceCipher
{
public:
    /// Whether libcrypto could be loaded; when not, `*problem` says why.
    static bool available(QString* problem);
    /// A fresh private key and its public half; none (and `*problem`) when libcrypto is missing or fails.
    static std::unique_ptr<SecretServiceCipher> generate(QString* problem);
    /// HKDF-SHA256 with no salt and no info: `length` bytes derived from `inputKey`.
    static QByteArray hkdfSha256(const QByteArray& inputKey, int length);
    /// Overwrites `bytes` with zeros in a way the compiler keeps, for plaintexts and keys no longer needed.
    static void wipe(QByteArray* bytes);

    ~SecretServiceCipher();
    SecretServiceCipher(const SecretServiceCipher&) = delete;
    SecretServiceCipher& operator=(const SecretServiceCipher&) = delete;

    /// This side's public key, big-endian, for OpenSession.
    const QByteArray& publicKey() const { return m_publicKey; }
    /// Derives the session key from the service's public key; false for a key outside the group.
    bool agree(const QByteArray& servicePublicKey);
    /// Encrypts `plaintext` under a fresh IV; false when libcrypto fails.
    bool encrypt(const QByteArray& plaintext, QByteArray* iv, QByteArray* ciphertext) const;
    /// Decrypts what the service sent; none for a wrong IV length or padding.
    std::optional<QByteArray> decrypt(const QByteArray& iv, const QByteArray& ciphertext) const;

private:
    struct PrivateKey;
    SecretServiceCipher();
    bool crypt(bool encrypting, const QByteArray& iv, const QByteArray& input, QByteArray* output) const;

    std::unique_ptr<PrivateKey> m_private;
    QByteArray m_publicKey;
    QByteArray m_key;
};

} // namespace tidewick
