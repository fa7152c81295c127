// Block cipher with the tables and round structure of DES, in ECB mode.
//
// Differences from the textbook cipher (all part of the output format):
//  - byte strings become bit strings least significant bit first (bit 1 is
//    the lowest bit of the first byte), and are packed back the same way;
//  - each S-box output enters the bit string least significant bit first;
//  - the halves are not exchanged after round 16: the final permutation
//    is applied to L16 | R16.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sealkit {

// Switches back to textbook behaviour exist so the tables and rounds can be
// checked against a standard implementation.
struct DesVariant {
    bool sboxLsbFirst = true;
    bool swapAfterLastRound = false;
};

class DesCipher {
public:
    explicit DesCipher(const std::uint8_t key[8], DesVariant variant = DesVariant{});

    void encryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;
    void decryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;

    // In place over whole blocks; false when data is null or length is 0 or
    // not a multiple of 8.
    bool crypt(std::uint8_t *data, std::size_t length, bool decipher) const;

private:
    std::uint32_t f(std::uint32_t half, int round) const;

    std::uint8_t subkeys_[16][8]; // 16 round keys as eight 6-bit groups
    const std::uint32_t (*sp_)[64];
    bool swap_;
};

// Pads data with blanks (0x20) to whole 8-byte blocks and enciphers or
// deciphers it in place; false for empty data.
bool cryptPadded(std::vector<std::uint8_t> &data, const std::array<std::uint8_t, 8> &key, bool decipher);

} // namespace sealkit
