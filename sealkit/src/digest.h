// Digest (MD5 block structure, see DigestContext), 32-bit checksum and the
// 20-character code built on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sealkit {

using Digest = std::array<std::uint8_t, 16>;
// 16 digest bytes followed by the checksum of those bytes, low byte first.
using Seal = std::array<std::uint8_t, 20>;
using Code = std::array<char, 20>;

// MD5 padding, length field and rounds, but every block step starts its
// working words from the initial constants, and update() compresses only the
// block it completes: further whole blocks of the same call are skipped.
class DigestContext {
public:
    void update(const std::uint8_t *data, std::size_t length);
    Digest finish();

private:
    void compress(const std::uint8_t block[64]);

    std::uint32_t state_[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    std::uint64_t bits_ = 0;
    std::uint8_t buffer_[64] = {};
};

// One update() followed by finish(): equals MD5 for at most 55 bytes.
Digest digest(const std::uint8_t *data, std::size_t length);

// CRC-32, polynomial 0x04C10DB7, most significant bit first, initial value 0,
// no final exclusive-or.
std::uint32_t checksum(const std::uint8_t *data, std::size_t length);

Seal digestWithChecksum(const std::uint8_t *data, std::size_t length);

// Maps one byte to a digit or an ASCII letter.
char codeChar(std::uint8_t b);
Code codeOf(const Seal &seal);

// The bytes of the seal that form a key, in this order.
inline constexpr std::array<int, 8> kKeyPositions = {1, 6, 11, 16, 3, 8, 13, 18};
std::array<std::uint8_t, 8> deriveKey(const std::uint8_t *text, std::size_t length);

} // namespace sealkit
