/*
 * Makes a Diffie-Hellman key pair, derives a 16-byte AES key from the peer's public key, and
 * encrypts and decrypts with it, calling libcrypto through pointers looked up at run time. The
 * order is generate(), agree(), then encrypt() or decrypt(): until agree() has succeeded m_key is
 * empty and crypt() refuses. The pointer table is filled once and shared by all instances.
 * Instances come from generate(), which checks the table first, so the other members use its
 * pointers untested. The static wipe() and hkdfSha256() also work without libcrypto.
 */
#include "platform/linux/SecretServiceCipher.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>

#include <mutex>

namespace tidewick {

namespace {

// 1024 bits are 128 bytes. The public key and the shared value are both written at exactly this
// length.
constexpr int kPrimeBytes = 128;
constexpr int kKeyBytes = 16;
// The AES block size, which is also the length of a CBC IV and the most that PKCS#7 padding can
// add.
constexpr int kBlockBytes = 16;

// libcrypto's functions this file uses, found at the first session. The library stays loaded: Qt's TLS
// plugin maps the same one for HTTPS anyway.
struct CryptoLibrary
{
    // True only when every lookup succeeded. After a partial load some pointers are set all the
    // same, so test this flag and not a pointer.
    bool loaded = false;
    QString problem;
    // decltype takes each signature from the OpenSSL headers without referring to the symbol
    // itself, so nothing has to be linked.
    decltype(&BN_new) bnNew = nullptr;
    decltype(&BN_clear_free) bnClearFree = nullptr;
    decltype(&BN_CTX_new) ctxNew = nullptr;
    decltype(&BN_CTX_free) ctxFree = nullptr;
    decltype(&BN_get_rfc2409_prime_1024) prime = nullptr;
    decltype(&BN_set_word) setWord = nullptr;
    decltype(&BN_add_word) addWord = nullptr;
    decltype(&BN_sub_word) subWord = nullptr;
    decltype(&BN_copy) copy = nullptr;
    decltype(&BN_cmp) cmp = nullptr;
    decltype(&BN_priv_rand_range) randRange = nullptr;
    decltype(&BN_mod_exp) modExp = nullptr;
    decltype(&BN_bin2bn) fromBytes = nullptr;
    decltype(&BN_bn2binpad) toBytes = nullptr;
    decltype(&RAND_bytes) randBytes = nullptr;
    decltype(&EVP_aes_128_cbc) aes128Cbc = nullptr;
    decltype(&EVP_CIPHER_CTX_new) cipherNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) cipherFree = nullptr;
    decltype(&EVP_CipherInit_ex) cipherInit = nullptr;
    decltype(&EVP_CipherUpdate) cipherUpdate = nullptr;
    decltype(&EVP_CipherFinal_ex) cipherFinal = nullptr;
    decltype(&OPENSSL_cleanse) cleanse = nullptr;

    // Concurrent first callers wait in call_once until load() has returned; after that the table
    // is only read. A failed load also counts as done, so it is not tried again in this process.
    static const CryptoLibrary& get()
    {
        static CryptoLibrary library;
        static std::once_flag once;
        std::call_once(once, [] { library.load(); });
        return library;
    }

private:
    // The pointer's own type is deduced and used for the cast, so a field cannot get a mismatched
    // signature. A false result stops the chain in load(), which leaves `problem` naming the first
    // missing function.
    template <typename Function>
    bool find(void* handle, Function* function, const char* name)
    {
        *function = reinterpret_cast<Function>(dlsym(handle, name));
        if (!*function)
            problem = QStringLiteral("OpenSSL's libcrypto lacks %1").arg(QString::fromLatin1(name));
        return *function != nullptr;
    }

    void load()
    {
        // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL
        // keeps the library's names out of the lookups of others. The handle is not closed, since
        // the pointers must stay valid.
        void* handle = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            problem
                = QStringLiteral("OpenSSL's libcrypto is not installed (%1)").arg(QString::fromLocal8Bit(dlerror()));
            return;
        }
        loaded = find(handle, &bnNew, "BN_new") && find(handle, &bnClearFree, "BN_clear_free")
            && find(handle, &ctxNew, "BN_CTX_new") && find(handle, &ctxFree, "BN_CTX_free")
            && find(handle, &prime, "BN_get_rfc2409_prime_1024") && find(handle, &setWord, "BN_set_word")
            && find(handle, &addWord, "BN_add_word") && find(handle, &subWord, "BN_sub_word")
            && find(handle, &copy, "BN_copy") && find(handle, &cmp, "BN_cmp")
            && find(handle, &randRange, "BN_priv_rand_range") && find(handle, &modExp, "BN_mod_exp")
            && find(handle, &fromBytes, "BN_bin2bn") && find(handle, &toBytes, "BN_bn2binpad")
            && find(handle, &randBytes, "RAND_bytes") && find(handle, &aes128Cbc, "EVP_aes_128_cbc")
            && find(handle, &cipherNew, "EVP_CIPHER_CTX_new") && find(handle, &cipherFree, "EVP_CIPHER_CTX_free")
            && find(handle, &cipherInit, "EVP_CipherInit_ex") && find(handle, &cipherUpdate, "EVP_CipherUpdate")
            && find(handle, &cipherFinal, "EVP_CipherFinal_ex") && find(handle, &cleanse, "OPENSSL_cleanse");
    }
};

const CryptoLibrary& crypto()
{
    return CryptoLibrary::get();
}

// unique_ptr skips its deleter for null, so these are not called when nothing was allocated.
// BN_clear_free zeroes a number before freeing it, which the private exponent and the shared value
// need.
struct FreeNumber
{
    void operator()(BIGNUM* number) const { crypto().bnClearFree(number); }
};
struct FreeContext
{
    void operator()(BN_CTX* context) const { crypto().ctxFree(context); }
};
struct FreeCipher
{
    void operator()(EVP_CIPHER_CTX* context) const { crypto().cipherFree(context); }
};
using Number = std::unique_ptr<BIGNUM, FreeNumber>;
using Context = std::unique_ptr<BN_CTX, FreeContext>;

// Null when the allocation fails; callers test it before passing it to libcrypto.
Number newNumber()
{
    return Number(crypto().bnNew());
}

const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// Chosen for arrays that will be written to: data() detaches a shared array first, so the write
// cannot reach another holder's bytes.
unsigned char* bytesOf(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}

} // namespace

// Defined here so that the header needs no OpenSSL types. The prime is kept with the exponent
// because agree() needs it for both the range check and the modular power.
struct SecretServiceCipher::PrivateKey
{
    Number prime;
    Number exponent;
};

SecretServiceCipher::SecretServiceCipher() = default;

// Must be defined where PrivateKey is complete, so that unique_ptr can delete it. The exponent is
// cleared by its own deleter; m_key is a plain byte array and has to be wiped by hand.
SecretServiceCipher::~SecretServiceCipher()
{
    wipe(&m_key);
}

bool SecretServiceCipher::available(QString* problem)
{
    const CryptoLibrary& library = crypto();
    if (!library.loaded && problem)
        *problem = library.problem;
    return library.loaded;
}

std::unique_ptr<SecretServiceCipher> SecretServiceCipher::generate(QString* problem)
{
    if (!available(problem))
        return nullptr;
    const CryptoLibrary& library = crypto();
    std::unique_ptr<SecretServiceCipher> cipher(new SecretServiceCipher);
    auto key = std::make_unique<PrivateKey>();
    // Given null, the function allocates a new number, which this key then owns.
    key->prime.reset(library.prime(nullptr));
    key->exponent = newNumber();
    // Becomes p - 3, because BN_priv_rand_range draws from 0 up to range - 1. With p = 23 the
    // range is 20, the draw is 0 to 19, and adding 2 gives an exponent of 2 to 21, which is p - 2.
    Number range = newNumber();
    Number generator = newNumber();
    Number publicKey = newNumber();
    Context context(library.ctxNew());
    // The exponent is uniform in [2, p - 2], the range where neither it nor the public key is trivial.
    const bool made = key->prime && key->exponent && range && generator && publicKey && context
        && library.copy(range.get(), key->prime.get()) && library.subWord(range.get(), 3)
        && library.randRange(key->exponent.get(), range.get()) && library.addWord(key->exponent.get(), 2)
        && library.setWord(generator.get(), 2)
        && library.modExp(publicKey.get(), generator.get(), key->exponent.get(), key->prime.get(), context.get());
    // The chain stops at the first failure, so no null number reaches libcrypto; what was already
    // made is freed by its owners.
    if (!made) {
        if (problem)
            *problem = QStringLiteral("OpenSSL's libcrypto could not make a session key");
        return nullptr;
    }
    cipher->m_publicKey.resize(kPrimeBytes);
    // Pads with zeros in front to the full length. The value is below p, so it fits.
    library.toBytes(publicKey.get(), bytesOf(cipher->m_publicKey), kPrimeBytes);
    cipher->m_private = std::move(key);
    return cipher;
}

// Needs the private key from generate(). Each false return comes before m_key is touched.
bool SecretServiceCipher::agree(const QByteArray& servicePublicKey)
{
    const CryptoLibrary& library = crypto();
    // A key shorter than the prime is accepted: the bytes are read as a big-endian number, so
    // dropped leading zeros do not change it.
    if (servicePublicKey.isEmpty() || servicePublicKey.size() > kPrimeBytes)
        return false;
    Number peer(library.fromBytes(bytesOf(servicePublicKey), static_cast<int>(servicePublicKey.size()), nullptr));
    Number upper = newNumber();
    Number one = newNumber();
    Number shared = newNumber();
    Context context(library.ctxNew());
    if (!peer || !upper || !one || !shared || !context || !library.copy(upper.get(), m_private->prime.get())
        || !library.subWord(upper.get(), 1) || !library.setWord(one.get(), 1))
        return false;
    // 1 and p - 1 (and anything outside the group) would give a shared value anyone can guess.
    if (library.cmp(peer.get(), one.get()) <= 0 || library.cmp(peer.get(), upper.get()) >= 0)
        return false;
    if (!library.modExp(shared.get(), peer.get(), m_private->exponent.get(), m_private->prime.get(), context.get()))
        return false;
    // The shared value goes into HKDF at the prime's full length, leading zeros included, as the service
    // writes it on its side.
    QByteArray secret(kPrimeBytes, '\0');
    // A shared value of 5 becomes 127 zero bytes followed by 05.
    library.toBytes(shared.get(), bytesOf(secret), kPrimeBytes);
    // Assigning over an old key would release its bytes without zeroing them.
    wipe(&m_key);
    m_key = hkdfSha256(secret, kKeyBytes);
    wipe(&secret);
    return true;
}

QByteArray SecretServiceCipher::hkdfSha256(const QByteArray& inputKey, int length)
{
    // RFC 5869: without a salt, extract keys the HMAC with as many zero bytes as the hash is long.
    constexpr auto hash = QCryptographicHash::Sha256;
    QByteArray pseudoRandomKey = QMessageAuthenticationCode::hash(inputKey, QByteArray(32, '\0'), hash);
    QByteArray output;
    QByteArray block;
    // Each round hashes the previous block and a one-byte counter starting at 1; the first round
    // has no previous block. A length of 16 takes one 32-byte round cut to 16, a length of 40
    // takes two rounds cut from 64.
    for (char counter = 1; output.size() < length; ++counter) {
        QMessageAuthenticationCode expand(hash, pseudoRandomKey);
        expand.addData(block);
        expand.addData(&counter, 1);
        // The HMAC has already taken the old block in. If `output` still shares its buffer, wipe()
        // only lets go of it and leaves `output` intact.
        wipe(&block);
        block = expand.result();
        output += block;
    }
    wipe(&block);
    wipe(&pseudoRandomKey);
    output.truncate(length);
    return output;
}

// Leaves the array empty in every case. For a non-empty, unshared array it calls crypto(), which
// may be what first loads the library.
void SecretServiceCipher::wipe(QByteArray* bytes)
{
    if (bytes->isEmpty())
        return;
    // Only the buffer this array alone holds: detaching a shared one would wipe a fresh copy.
    if (!bytes->isDetached()) {
        bytes->clear();
        return;
    }
    const CryptoLibrary& library = crypto();
    if (library.loaded) {
        library.cleanse(bytes->data(), static_cast<size_t>(bytes->size()));
    } else {
        // Writes through volatile are kept by the compiler even though the buffer is released
        // right after.
        volatile char* data = bytes->data();
        for (qsizetype i = 0; i < bytes->size(); ++i)
            data[i] = 0;
    }
    bytes->clear();
}

bool SecretServiceCipher::encrypt(const QByteArray& plaintext, QByteArray* iv, QByteArray* ciphertext) const
{
    QByteArray freshIv(kBlockBytes, '\0');
    // RAND_bytes reports success as exactly 1; an IV it did not fill must not be used.
    if (crypto().randBytes(bytesOf(freshIv), kBlockBytes) != 1)
        return false;
    // crypt() sets its output only on success and the IV is handed over after it, so a failure
    // leaves both of the caller's arrays as they were.
    if (!crypt(true, freshIv, plaintext, ciphertext))
        return false;
    *iv = freshIv;
    return true;
}

std::optional<QByteArray> SecretServiceCipher::decrypt(const QByteArray& iv, const QByteArray& ciphertext) const
{
    // The cipher reads 16 IV bytes whatever the array holds, so the length is checked first.
    // Padded ciphertext is at least one whole block, even for an empty secret, which decrypts to
    // an empty value and not to none.
    if (iv.size() != kBlockBytes || ciphertext.isEmpty() || ciphertext.size() % kBlockBytes != 0)
        return std::nullopt;
    QByteArray plaintext;
    if (!crypt(false, iv, ciphertext, &plaintext))
        return std::nullopt;
    return plaintext;
}

bool SecretServiceCipher::crypt(
    bool encrypting, const QByteArray& iv, const QByteArray& input, QByteArray* output) const
{
    const CryptoLibrary& library = crypto();
    // Before agree() the key is empty, and the cipher would read 16 bytes from it regardless.
    if (m_key.size() != kKeyBytes)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, FreeCipher> context(library.cipherNew());
    // Padding adds 1 to 16 bytes, so one extra block is enough. Encrypting 20 bytes gives a buffer
    // of 36, of which the update fills 16 and the final step 16 more, 32 in all.
    QByteArray buffer(input.size() + kBlockBytes, '\0');
    int written = 0;
    int last = 0;
    // EVP pads with PKCS#7 by default, and checks the padding when decrypting.
    const bool done = context
        && library.cipherInit(
            context.get(), library.aes128Cbc(), nullptr, bytesOf(m_key), bytesOf(iv), encrypting ? 1 : 0)
        && library.cipherUpdate(
            context.get(), bytesOf(buffer), &written, bytesOf(input), static_cast<int>(input.size()))
        && library.cipherFinal(context.get(), bytesOf(buffer) + written, &last);
    // When decrypting, bad padding shows only in the final step, after plaintext blocks were
    // already written to the buffer.
    if (!done) {
        wipe(&buffer);
        return false;
    }
    // Shrinking in place keeps the one buffer, so nothing of the plaintext is left in a copy.
    buffer.truncate(written + last);
    *output = std::move(buffer);
    return true;
}

} // namespace tidewick
