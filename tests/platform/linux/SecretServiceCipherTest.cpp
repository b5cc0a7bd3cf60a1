/*
 * Checks the cipher that protects secrets on their way over the bus: the key derivation against a
 * published vector, the key exchange, and the refusal of unfit public keys. The exchange test
 * plays both sides, where each cipher must agree on the other's public key before one encrypts and
 * the other decrypts.
 */
#include "platform/linux/SecretServiceCipher.h"

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

// A function that returns a value cannot use ASSERT, so a failure here still returns null and
// callers have to check the pointer.
std::unique_ptr<SecretServiceCipher> generated()
{
    QString problem;
    std::unique_ptr<SecretServiceCipher> cipher = SecretServiceCipher::generate(&problem);
    EXPECT_TRUE(cipher) << problem.toStdString();
    return cipher;
}

} // namespace

// RFC 5869, test case 3: SHA-256 with an empty salt and empty info, which is the session's derivation.
TEST(SecretServiceCipher, HkdfWithoutSaltOrInfoMatchesTheRfcVector)
{
    // 42 bytes exceed one SHA-256 output of 32, so the expansion has to run a second round.
    const QByteArray okm = SecretServiceCipher::hkdfSha256(QByteArray(22, '\x0b'), 42);
    EXPECT_EQ(okm.toHex(),
        QByteArray("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
}

TEST(SecretServiceCipher, BothSidesOfTheExchangeShareAKeyAndTamperingIsCaught)
{
    std::unique_ptr<SecretServiceCipher> ours = generated();
    std::unique_ptr<SecretServiceCipher> theirs = generated();
    ASSERT_TRUE(ours && theirs);
    EXPECT_NE(ours->publicKey(), theirs->publicKey());
    ASSERT_TRUE(ours->agree(theirs->publicKey()));
    ASSERT_TRUE(theirs->agree(ours->publicKey()));

    // Plaintexts of 0, 8, 16 and 100 bytes give ciphertexts of 16, 16, 32 and 112.
    for (const QByteArray& plaintext :
        {QByteArray(), QByteArray("fake-key"), QByteArray(16, 'k'), QByteArray(100, '\0')}) {
        QByteArray iv;
        QByteArray ciphertext;
        ASSERT_TRUE(ours->encrypt(plaintext, &iv, &ciphertext));
        EXPECT_EQ(iv.size(), 16);
        // PKCS#7 always pads, a whole block for a plaintext that fills its last one.
        EXPECT_EQ(ciphertext.size(), (plaintext.size() / 16 + 1) * 16);
        // An empty plaintext is contained in any data, so it is left out of this check.
        EXPECT_FALSE(!plaintext.isEmpty() && ciphertext.contains(plaintext));
        EXPECT_EQ(theirs->decrypt(iv, ciphertext), plaintext);

        QByteArray otherIv;
        QByteArray again;
        ASSERT_TRUE(ours->encrypt(plaintext, &otherIv, &again));
        EXPECT_NE(otherIv, iv);

        QByteArray tampered = ciphertext;
        // A changed last block may by chance still end in valid padding, so the result only has to
        // differ from the plaintext.
        tampered[tampered.size() - 1] = static_cast<char>(tampered.back() ^ 0x5a);
        EXPECT_NE(theirs->decrypt(iv, tampered), plaintext);
        EXPECT_EQ(theirs->decrypt(iv.left(8), ciphertext), std::nullopt);
        EXPECT_EQ(theirs->decrypt(iv, ciphertext.left(ciphertext.size() - 1)), std::nullopt);
    }
}

TEST(SecretServiceCipher, PublicKeysOutsideTheGroupAreRefused)
{
    std::unique_ptr<SecretServiceCipher> cipher = generated();
    ASSERT_TRUE(cipher);
    // The prime of the second Oakley group (RFC 2409, 6.2) less one.
    QByteArray primeMinusOne = QByteArray::fromHex(
        "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
        "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
        "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFE");
    for (const QByteArray& key : {QByteArray(), QByteArray(1, '\0'), QByteArray(1, '\1'), QByteArray(128, '\0'),
             primeMinusOne, QByteArray(128, '\xff'), QByteArray(129, '\1')})
        EXPECT_FALSE(cipher->agree(key)) << key.toHex().toStdString();
    // 2 is the smallest key accepted, here without leading zeros.
    EXPECT_TRUE(cipher->agree(QByteArray(1, '\2')));
}
