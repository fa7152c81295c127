/*
 * Computes the library's 16-byte digest, a CRC-32 checksum, and the 20-character code built from
 * them. DigestContext buffers input into 64-byte blocks and compresses each block with MD5-style
 * steps. finish() appends MD5-style padding and the bit count, and digest() wraps one update and
 * finish. digestWithChecksum appends the digest's checksum to form a Seal. codeOf maps each Seal
 * byte to a character, and deriveKey picks eight Seal bytes as a cipher key.
 */
#include "digest.h"

#include <cstring>

namespace sealkit {
namespace {

constexpr std::uint32_t kInit[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

struct CrcTable {
    std::uint32_t v[256];
};

constexpr CrcTable makeCrcTable()
{
    CrcTable t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C10DB7u : c << 1;
        t.v[i] = c;
    }
    return t;
}

constexpr CrcTable kCrc = makeCrcTable();

} // namespace

void DigestContext::compress(const std::uint8_t block[64])
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;

    std::uint32_t a = kInit[0], b = kInit[1], c = kInit[2], d = kInit[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        // Each quarter of the 64 steps has its own mixing function and word order. For example,
        // step 17 falls in the second quarter and reads word (5*17+1) % 16 = 6.
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + x[g], kShift[i / 16][i % 4]);
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void DigestContext::update(const std::uint8_t *data, std::size_t length)
{
    // have is the number of bytes already buffered, taken from the bit count modulo 64 bytes.
    const std::size_t have = std::size_t(bits_ >> 3) & 63;
    bits_ += std::uint64_t(length) << 3;
    const std::size_t room = 64 - have;
    if (length < room) {
        if (length)
            std::memcpy(buffer_ + have, data, length);
        return;
    }
    std::memcpy(buffer_ + have, data, room);
    compress(buffer_);
    std::size_t p = room;
    // p steps past the whole blocks after the first without compressing them, and only the
    // remaining tail is buffered. For example, with an empty buffer and 200 bytes, bytes 0 to 63
    // are compressed, p stops at 192, and the last 8 bytes are kept.
    while (p + 63 < length)
        p += 64;
    if (length > p)
        std::memcpy(buffer_, data + p, length - p);
}

Digest DigestContext::finish()
{
    std::uint8_t count[8];
    for (int i = 0; i < 8; ++i)
        count[i] = std::uint8_t(bits_ >> (8 * i));
    static constexpr std::uint8_t kPadding[64] = {0x80};
    const std::size_t have = std::size_t(bits_ >> 3) & 63;
    // Pads until the buffered count reaches 56 mod 64, leaving room for the 8-byte bit count. With
    // 10 bytes buffered, 46 padding bytes are added; with 60 buffered, 60 are added, wrapping into
    // the next block. The count is captured before padding changes bits_.
    update(kPadding, have < 56 ? 56 - have : 120 - have);
    update(count, 8);

    Digest out;
    // State words are written out low byte first.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = std::uint8_t(state_[i] >> (8 * k));
    return out;
}

Digest digest(const std::uint8_t *data, std::size_t length)
{
    DigestContext ctx;
    ctx.update(data, length);
    return ctx.finish();
}

std::uint32_t checksum(const std::uint8_t *data, std::size_t length)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrc.v[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

Seal digestWithChecksum(const std::uint8_t *data, std::size_t length)
{
    const Digest d = digest(data, length);
    const std::uint32_t crc = checksum(d.data(), d.size());
    Seal s;
    for (std::size_t i = 0; i < d.size(); ++i)
        s[i] = d[i];
    for (int k = 0; k < 4; ++k)
        s[16 + k] = std::uint8_t(crc >> (8 * k));
    return s;
}

// Folds the byte into the range 48 to 122, then shifts the punctuation gaps: 58 to 64 drop by 7
// into digits, and 91 to 96 drop by 6 into capital letters. For example, 200 gives 78 ('N'), 10
// gives 58 and then 51 ('3'), and 95 gives 89 ('Y').
char codeChar(std::uint8_t b)
{
    unsigned v = b;
    if (v > 122)
        v %= 122;
    if (v < 48)
        v += 48;
    if (v > 57 && v < 65)
        v -= 7;
    if (v > 90 && v < 97)
        v -= 6;
    return char(v);
}

Code codeOf(const Seal &seal)
{
    Code c;
    for (std::size_t i = 0; i < seal.size(); ++i)
        c[i] = codeChar(seal[i]);
    return c;
}

std::array<std::uint8_t, 8> deriveKey(const std::uint8_t *text, std::size_t length)
{
    const Seal s = digestWithChecksum(text, length);
    std::array<std::uint8_t, 8> key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = s[std::size_t(kKeyPositions[i])];
    return key;
}

} // namespace sealkit
