#include "descipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <random>
#include <string>
#include <vector>

using namespace sealkit;

namespace {

using Block = std::array<std::uint8_t, 8>;

Block fromHex(const std::string &h)
{
    Block b{};
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = std::uint8_t(std::stoul(h.substr(2 * i, 2), nullptr, 16));
    return b;
}

std::uint8_t reverseBits(std::uint8_t v)
{
    std::uint8_t r = 0;
    for (int k = 0; k < 8; ++k)
        r |= std::uint8_t(((v >> k) & 1) << (7 - k));
    return r;
}

Block reverseBits(const Block &b)
{
    Block r;
    for (std::size_t i = 0; i < 8; ++i)
        r[i] = reverseBits(b[i]);
    return r;
}

// Textbook DES-ECB of one block through OpenSSL's legacy provider.
class OpenSslDes {
public:
    OpenSslDes()
    {
        legacy_ = OSSL_PROVIDER_load(nullptr, "legacy");
        default_ = OSSL_PROVIDER_load(nullptr, "default");
        cipher_ = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
    }
    ~OpenSslDes()
    {
        EVP_CIPHER_free(cipher_);
        if (default_)
            OSSL_PROVIDER_unload(default_);
        if (legacy_)
            OSSL_PROVIDER_unload(legacy_);
    }
    bool ok() const { return cipher_ != nullptr; }

    Block encrypt(const Block &key, const Block &in) const
    {
        Block out{};
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        EXPECT_EQ(EVP_EncryptInit_ex2(ctx, cipher_, key.data(), nullptr, nullptr), 1);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), 8), 1);
        EXPECT_EQ(len, 8);
        EVP_CIPHER_CTX_free(ctx);
        return out;
    }

private:
    OSSL_PROVIDER *legacy_ = nullptr;
    OSSL_PROVIDER *default_ = nullptr;
    EVP_CIPHER *cipher_ = nullptr;
};

Block encrypt(const Block &key, const Block &in, DesVariant v = DesVariant{})
{
    Block out;
    DesCipher(key.data(), v).encryptBlock(in.data(), out.data());
    return out;
}

} // namespace

// How the cipher relates to textbook DES:
//  - Bit order. The cipher reads bit 1 of a byte string from the lowest bit of
//    the first byte, DES from the highest. Reversing the bits of every byte of
//    key, input and output therefore turns one numbering into the other:
//    cipher(k, p) == rev(DES(rev(k), rev(p))) when the rounds agree.
//  - Final exchange. DES applies the final permutation to R16|L16, the cipher
//    to L16|R16: DesVariant::swapAfterLastRound restores the textbook form.
//  - S-box outputs. The cipher puts each S-box value into the bit string
//    lowest bit first, DES highest bit first. This changes f() itself, so no
//    reordering of inputs or outputs can absorb it; DesVariant::sboxLsbFirst
//    restores the textbook form.
// With both switches set to textbook, the first relation must hold for any
// key and block, which checks the tables, key schedule and rounds. The
// cipher's own form is then checked against vectors from refvectors.py, a
// literal bit-list implementation that its selfcheck compares with
// `openssl enc -des-ecb -provider legacy -provider default -nopad` in the
// textbook setting.
TEST(Cipher, TextbookSettingEqualsOpenSslThroughBitReversal)
{
    OpenSslDes des;
    ASSERT_TRUE(des.ok()) << "OpenSSL legacy provider with DES-ECB is needed";
    const DesVariant textbook{false, true};

    // FIPS 46 worked example: key 133457799BBCDFF1, 0123456789ABCDEF -> 85E813540F0AB405.
    const Block key = fromHex("133457799bbcdff1"), plain = fromHex("0123456789abcdef");
    EXPECT_EQ(des.encrypt(key, plain), fromHex("85e813540f0ab405"));
    EXPECT_EQ(reverseBits(encrypt(reverseBits(key), reverseBits(plain), textbook)),
              fromHex("85e813540f0ab405"));

    std::mt19937 rng(12345);
    for (int i = 0; i < 300; ++i) {
        Block k, p;
        for (auto &b : k)
            b = std::uint8_t(rng());
        for (auto &b : p)
            b = std::uint8_t(rng());
        ASSERT_EQ(encrypt(k, p, textbook), reverseBits(des.encrypt(reverseBits(k), reverseBits(p))))
            << "case " << i;
    }
}

TEST(Cipher, OwnFormMatchesReferenceVectors)
{
    // key, plain, cipher (refvectors.py vectors)
    const char *cases[][3] = {
        {"0000000000000000", "0000000000000000", "acec93d9a7c03c98"},
        {"ffffffffffffffff", "ffffffffffffffff", "53136c26583fc367"},
        {"133457799bbcdff1", "0123456789abcdef", "d172a2135bdccb97"},
        {"ac844cbbbcab0876", "9b3f19d0b7992b5d", "03e1a9aba6d20a9e"},
        {"3f0f67a70178999a", "d4cd6becbfd37e1c", "df03aaf6f9e50292"},
        {"84bd8ec1746f4ddb", "1cc00fa8cfb930d4", "495a70bc84433477"},
        {"e1a91e3b5c1f94a6", "6a05ab08797fb8be", "4cfec1b4fbb06192"},
        {"da174a26818605e8", "87452c7aa0b2e0ef", "9795ca6101ca31ae"},
    };
    for (const auto &c : cases) {
        const Block key = fromHex(c[0]), plain = fromHex(c[1]), want = fromHex(c[2]);
        EXPECT_EQ(encrypt(key, plain), want) << c[0] << ' ' << c[1];
        Block back;
        DesCipher(key.data()).decryptBlock(want.data(), back.data());
        EXPECT_EQ(back, plain) << c[0] << ' ' << c[2];
    }
}

TEST(Cipher, DecipherInvertsEncipherInBothForms)
{
    std::mt19937 rng(777);
    for (const DesVariant v : {DesVariant{}, DesVariant{false, true}}) {
        for (int i = 0; i < 100; ++i) {
            Block k, p, c, back;
            for (auto &b : k)
                b = std::uint8_t(rng());
            for (auto &b : p)
                b = std::uint8_t(rng());
            DesCipher cipher(k.data(), v);
            cipher.encryptBlock(p.data(), c.data());
            cipher.decryptBlock(c.data(), back.data());
            ASSERT_EQ(back, p);
        }
    }
}

TEST(Cipher, PaddedRoundTripReturnsDataPaddedWithBlanks)
{
    const std::array<std::uint8_t, 8> key = {1, 2, 3, 4, 5, 6, 7, 8};
    for (std::size_t n = 1; n <= 41; ++n) {
        std::vector<std::uint8_t> data(n);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = std::uint8_t(i * 31 + n);
        auto work = data;
        ASSERT_TRUE(cryptPadded(work, key, false));
        ASSERT_EQ(work.size(), (n + 7) / 8 * 8);
        ASSERT_NE(std::vector<std::uint8_t>(work.begin(), work.begin() + long(n)), data);
        ASSERT_TRUE(cryptPadded(work, key, true));
        auto expected = data;
        expected.resize(work.size(), ' ');
        EXPECT_EQ(work, expected) << n << " bytes";
    }
}

TEST(Cipher, RejectsEmptyOrPartialBuffers)
{
    const std::array<std::uint8_t, 8> key{};
    std::vector<std::uint8_t> empty;
    EXPECT_FALSE(cryptPadded(empty, key, false));
    std::uint8_t buf[12] = {};
    const DesCipher cipher(key.data());
    EXPECT_FALSE(cipher.crypt(nullptr, 8, false));
    EXPECT_FALSE(cipher.crypt(buf, 0, false));
    EXPECT_FALSE(cipher.crypt(buf, 12, false));
    EXPECT_TRUE(cipher.crypt(buf, 8, false));
}
