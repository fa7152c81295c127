/*
 * Implements the DES-structured block cipher. Permutation tables and combined S-box/P tables are
 * built at compile time, and the constructor expands the key into 16 round subkeys. encryptBlock
 * and decryptBlock run 16 Feistel rounds over bit strings held little-endian in 64-bit integers.
 * crypt applies one block function in place to each 8-byte block, and cryptPadded blank-pads a
 * buffer to a block multiple first. The DesVariant given at construction selects which S-box table
 * f() reads and whether the halves are exchanged before the final permutation.
 */
#include "descipher.h"

#include <utility>

namespace sealkit {
namespace {

// Bit strings are kept with position p (1-based) in bit p-1 of an integer,
// which is also the little-endian load of the byte string.

constexpr std::uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kFP[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};
// The expansion E takes, for S-box i, the six positions 4i .. 4i+5 (wrapping
// 0 to 32 and 33 to 1); f() reads them with one rotation each.
constexpr std::uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25};
constexpr std::uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
    10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
    14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};
constexpr std::uint8_t kPC2[48] = {
    14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
    23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kSBox[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}};

// A bit permutation as one lookup per input byte.
template <int InBytes>
struct PermTable {
    // v[b][x] holds the output bits contributed by input byte b when it has value x. Each output
    // bit comes from exactly one input bit, so OR-ing the per-byte lookups gives the full
    // permutation.
    std::uint64_t v[InBytes][256];

    std::uint64_t operator()(std::uint64_t x) const
    {
        std::uint64_t r = 0;
        for (int b = 0; b < InBytes; ++b)
            r |= v[b][(x >> (8 * b)) & 0xFF];
        return r;
    }
};

// table[j] is the 1-based input position that becomes output bit j, so position p lives in byte
// (p-1)/8, bit (p-1)%8. For example, kIP[0] = 58 sets output bit 0 in every entry of v[7] whose
// bit 1 is set.
template <int InBytes, std::size_t OutBits>
constexpr PermTable<InBytes> makePerm(const std::uint8_t (&table)[OutBits])
{
    PermTable<InBytes> t{};
    for (std::size_t j = 0; j < OutBits; ++j) {
        const int src = table[j] - 1;
        for (int v = 0; v < 256; ++v)
            if ((v >> (src % 8)) & 1)
                t.v[src / 8][v] |= std::uint64_t(1) << j;
    }
    return t;
}

constexpr auto kIPPerm = makePerm<8>(kIP);
constexpr auto kFPPerm = makePerm<8>(kFP);
constexpr auto kPC1Perm = makePerm<8>(kPC1);
// PC2 reads the 56-bit C|D value, so only seven input bytes need tables.
constexpr auto kPC2Perm = makePerm<7>(kPC2);

struct SPTable {
    std::uint32_t v[8][64];
};

// S-box i followed by P, indexed by the six input bits (position 6i+1 in the
// lowest bit).
constexpr SPTable makeSP(bool lsbFirst)
{
    SPTable t{};
    for (int i = 0; i < 8; ++i) {
        for (int six = 0; six < 64; ++six) {
            // Position 6i+1 is in bit 0. The row comes from the outer bits (positions 1 and 6),
            // and the column from positions 2 to 5, with position 2 as its high bit. For example,
            // six = 0b000001 gives row 2, column 0.
            const int row = ((six & 1) << 1) | ((six >> 5) & 1);
            const int col = ((six >> 1) & 1) << 3 | ((six >> 2) & 1) << 2 | ((six >> 3) & 1) << 1 |
                            ((six >> 4) & 1);
            const int s = kSBox[i][row * 16 + col];
            std::uint32_t nibbles = 0;
            // With lsbFirst, the S-box value's lowest bit goes to position 4i+1; otherwise its
            // highest bit goes there. P is applied afterwards, so f() needs only one lookup per
            // S-box.
            for (int k = 0; k < 4; ++k)
                if ((s >> (lsbFirst ? k : 3 - k)) & 1)
                    nibbles |= std::uint32_t(1) << (4 * i + k);
            std::uint32_t out = 0;
            for (int j = 0; j < 32; ++j)
                if ((nibbles >> (kP[j] - 1)) & 1)
                    out |= std::uint32_t(1) << j;
            t.v[i][six] = out;
        }
    }
    return t;
}

constexpr SPTable kSPLsb = makeSP(true);
constexpr SPTable kSPMsb = makeSP(false);

// The n == 0 branch avoids a shift by 32, which is undefined for a 32-bit value.
inline std::uint32_t rotr(std::uint32_t x, int n) { return n ? (x >> n) | (x << (32 - n)) : x; }

// Byte 0 ends up in the low eight bits, matching the rule that position p is bit p-1; store()
// writes bytes back in the same order.
inline std::uint64_t load(const std::uint8_t *p)
{
    std::uint64_t x = 0;
    for (int i = 7; i >= 0; --i)
        x = (x << 8) | p[i];
    return x;
}

inline void store(std::uint64_t x, std::uint8_t *p)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(x >> (8 * i));
}

} // namespace

DesCipher::DesCipher(const std::uint8_t key[8], DesVariant variant)
    : sp_(variant.sboxLsbFirst ? kSPLsb.v : kSPMsb.v), swap_(variant.swapAfterLastRound)
{
    // After PC1, key-schedule positions 1 to 28 sit in bits 0 to 27 (C) and positions 29 to 56 in
    // bits 28 to 55 (D).
    const std::uint64_t cd = kPC1Perm(load(key));
    constexpr std::uint32_t kMask28 = 0x0FFFFFFF;
    std::uint32_t c = std::uint32_t(cd) & kMask28;
    std::uint32_t d = std::uint32_t(cd >> 28) & kMask28;
    for (int r = 0; r < 16; ++r) {
        // Rotating the bit string left moves every position to a lower bit.
        const int s = kShifts[r];
        c = ((c >> s) | (c << (28 - s))) & kMask28;
        d = ((d >> s) | (d << (28 - s))) & kMask28;
        // Subkey group i is PC2 output positions 6i+1 to 6i+6. This matches the bit order of S-box
        // i's input, so f() can XOR it directly.
        const std::uint64_t k = kPC2Perm(std::uint64_t(c) | std::uint64_t(d) << 28);
        for (int i = 0; i < 8; ++i)
            subkeys_[r][i] = std::uint8_t((k >> (6 * i)) & 63);
    }
}

std::uint32_t DesCipher::f(std::uint32_t half, int round) const
{
    const std::uint8_t *k = subkeys_[round];
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i)
        out |= sp_[i][(rotr(half, (4 * i + 31) % 32) & 63) ^ k[i]];
    return out;
}

void DesCipher::encryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const
{
    const std::uint64_t x = kIPPerm(load(in));
    // The low 32 bits, positions 1 to 32, form the left half.
    std::uint32_t l = std::uint32_t(x), r = std::uint32_t(x >> 32);
    for (int round = 0; round < 16; ++round) {
        const std::uint32_t t = l ^ f(r, round);
        l = r;
        r = t;
    }
    // After the loop, l is L16 and r is R16. By default they go to the final permutation
    // unexchanged; swapAfterLastRound gives R16|L16 instead.
    const std::uint64_t pre = swap_ ? (std::uint64_t(r) | std::uint64_t(l) << 32)
                                    : (std::uint64_t(l) | std::uint64_t(r) << 32);
    store(kFPPerm(pre), out);
}

void DesCipher::decryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const
{
    const std::uint64_t x = kIPPerm(load(in));
    std::uint32_t l = std::uint32_t(x), r = std::uint32_t(x >> 32);
    // Undoes the encrypt-side arrangement, so l and r start as L16 and R16 in both variants. Each
    // reversed round recovers the previous pair; for example, the first gives L15 = R16 ^ f(L16,
    // 15), because L16 equals R15.
    if (swap_)
        std::swap(l, r);
    for (int round = 15; round >= 0; --round) {
        const std::uint32_t t = r ^ f(l, round);
        r = l;
        l = t;
    }
    // After round 0, l and r hold L0 and R0, and the final permutation (the inverse of IP) turns
    // them back into the plaintext block.
    store(kFPPerm(std::uint64_t(l) | std::uint64_t(r) << 32), out);
}

bool DesCipher::crypt(std::uint8_t *data, std::size_t length, bool decipher) const
{
    if (!data || length == 0 || length % 8 != 0)
        return false;
    for (std::size_t i = 0; i < length; i += 8) {
        // In and out alias here; each block function reads all eight bytes through load() before
        // store() writes any.
        if (decipher)
            decryptBlock(data + i, data + i);
        else
            encryptBlock(data + i, data + i);
    }
    return true;
}

bool cryptPadded(std::vector<std::uint8_t> &data, const std::array<std::uint8_t, 8> &key, bool decipher)
{
    if (data.empty())
        return false;
    // Pads with 0x20 up to the next multiple of 8, so 13 bytes become 16; a buffer already a
    // multiple of 8 is left as is. The cipher is built with the default variant.
    if (data.size() % 8)
        data.resize(data.size() + 8 - data.size() % 8, 0x20);
    return DesCipher(key.data()).crypt(data.data(), data.size(), decipher);
}

} // namespace sealkit
