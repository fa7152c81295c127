/*
 * Tests the sealkit digest, checksum and code characters against known values. The digest must
 * equal OpenSSL's MD5 for inputs up to 55 bytes and differ from it beyond that, and reference
 * vectors pin the longer inputs. A byte-flipping sweep shows which bytes of a 200-byte input the
 * digest depends on. The checksum is compared with bit-by-bit CRC values, and codeChar with the
 * set of characters it may produce.
 */
#include "digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using namespace sealkit;

namespace {

// Writes two lowercase hex digits per byte. buf holds the two digits plus the terminator.
std::string hex(const std::uint8_t *p, std::size_t n)
{
    std::string s;
    char buf[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        s += buf;
    }
    return s;
}

std::string digestHex(const std::vector<std::uint8_t> &data)
{
    const Digest d = digest(data.data(), data.size());
    return hex(d.data(), d.size());
}

std::string md5Hex(const std::vector<std::uint8_t> &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // OpenSSL's MD5 serves as the comparison value, and len comes back as 16.
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out, &len, EVP_md5(), nullptr), 1);
    return hex(out, len);
}

std::vector<std::uint8_t> bytesOf(const std::string &s) { return {s.begin(), s.end()}; }

// (i * 7 + 3) mod 256, the pattern also used by refvectors.py.
std::vector<std::uint8_t> pattern(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::uint8_t(i * 7 + 3);
    return v;
}

} // namespace

// All these inputs are 26 bytes or shorter, inside the range where the digest equals MD5, so the
// published MD5 values apply.
TEST(Digest, ShortInputsGiveRfc1321Values)
{
    const struct {
        const char *text, *md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(digestHex(bytesOf(c.text)), c.md5) << '"' << c.text << '"';
}

// These inputs are 62 and 80 bytes long, above 55, so their published MD5 values must not come
// out.
TEST(Digest, LongerRfc1321InputsDoNotGiveMd5)
{
    const struct {
        const char *text, *md5;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases)
        EXPECT_NE(digestHex(bytesOf(c.text)), c.md5) << c.text;
}

// 55 bytes is the longest input whose MD5 padding fits in one 64-byte block: 55 bytes of data, one
// 0x80 byte and an 8-byte length make 55 + 1 + 8 = 64. From 56 bytes on, a second block is needed,
// and that is where the digest departs from MD5.
TEST(Digest, EqualsMd5UpTo55BytesAndDiffersAbove)
{
    for (std::size_t n = 0; n <= 300; ++n) {
        const auto data = pattern(n);
        if (n <= 55)
            EXPECT_EQ(digestHex(data), md5Hex(data)) << n << " bytes";
        else
            EXPECT_NE(digestHex(data), md5Hex(data)) << n << " bytes";
    }
}

TEST(Digest, LongInputsMatchReference)
{
    // From refvectors.py (literal bit-level re-implementation).
    const struct {
        std::size_t n;
        const char *digest;
    } cases[] = {
        {56, "4a124905ad3867e729f7685ad3dd61ce"},  {64, "c595cbae06bed4c75a9d11dd1a10c124"},
        {100, "4699ba3e904f170fbb5efa93ef21c7b4"}, {128, "3fab7549cda89021e9a1501603ccdbf0"},
        {200, "4c71867bab41298c3790e139d00df006"}, {1000, "045b86b67b6d747cb924f113cafdd932"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(digestHex(pattern(c.n)), c.digest) << c.n << " bytes";
}

TEST(Digest, Of200BytesDependsOnlyOnFirstBlockTailAndLength)
{
    // One update of 200 bytes compresses bytes 0-63, skips 64-191 and keeps
    // 192-199 for the final block, which also holds the length.
    const auto base = pattern(200);
    const std::string baseDigest = digestHex(base);
    for (std::size_t i = 0; i < base.size(); ++i) {
        auto changed = base;
        changed[i] ^= 0x5A;
        // 200 = 64 + 128 + 8: a first block that counts, two blocks that are skipped, and an
        // 8-byte tail that counts.
        const bool matters = i < 64 || i >= 192;
        if (matters)
            EXPECT_NE(digestHex(changed), baseDigest) << "byte " << i;
        else
            EXPECT_EQ(digestHex(changed), baseDigest) << "byte " << i;
    }
    // The 199-byte input keeps the same first block, and the longer one repeats the last byte.
    // Both must still change the digest, because the length goes into the final block.
    const std::vector<std::uint8_t> shorter(base.begin(), base.end() - 1);
    auto longer = base;
    longer.resize(base.size() + 1, base.back());
    EXPECT_NE(digestHex(shorter), baseDigest);
    EXPECT_NE(digestHex(longer), baseDigest);
}

TEST(Checksum, MatchesBitwiseReference)
{
    // Computed bit by bit (refvectors.py crc): polynomial 0x04C10DB7, MSB
    // first, initial 0, no final exclusive-or.
    const struct {
        const char *data;
        std::size_t n;
        std::uint32_t crc;
    } cases[] = {
        {"", 0, 0x00000000u},
        {"\x00", 1, 0x00000000u},
        {"\x01", 1, 0x04C10DB7u},
        {"\x80", 1, 0x6904C0EEu},
        {"123456789", 9, 0x889A9615u},
        {"\xff\xff\xff\xff", 4, 0xC4F9A616u},
        {"\x03\x0a\x11\x18\x1f\x26\x2d\x34\x3b\x42\x49\x50\x57\x5e\x65\x6c", 16, 0x718FAA1Bu},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checksum(reinterpret_cast<const std::uint8_t *>(c.data), c.n), c.crc) << c.data;

    // Built in an immediately called lambda so the 100-byte input, (i * 13 + 5) mod 256, can be
    // const.
    const auto long100 = [] {
        std::vector<std::uint8_t> v(100);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = std::uint8_t(i * 13 + 5);
        return v;
    }();
    EXPECT_EQ(checksum(long100.data(), long100.size()), 0x0D92AD8Du);
}

TEST(Code, MapsEveryByteToDigitOrAsciiLetter)
{
    // Every one of the 256 byte values must map to an ASCII digit or letter.
    for (int b = 0; b < 256; ++b) {
        const char c = codeChar(std::uint8_t(b));
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) ||
                    (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            << "byte " << b << " -> " << int(c);
    }
    const struct {
        int in;
        char out;
    } cases[] = {
        {0, '0'}, {47, 'Y'}, {48, '0'}, {58, '3'}, {64, '9'}, {65, 'A'}, {91, 'U'},
        {96, 'Z'}, {97, 'a'}, {122, 'z'}, {123, '1'}, {244, '0'}, {255, '4'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codeChar(std::uint8_t(c.in)), c.out) << "byte " << c.in;
}
