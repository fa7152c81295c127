// Card cryptography of the emulator (OpenSSL 3).
#pragma once

#include <cstdint>
#include <string>

namespace emu {

std::string generateRsaPem(int bits);                // private key, PEM; empty on failure
std::string publicPemOf(const std::string& privatePem);
// Raw RSA (no padding) with the private key: 128 bytes in, 128 out. False when the input is
// not below the modulus or the key is unusable.
bool rsaRawPrivate(const std::string& privatePem, const uint8_t* in128, uint8_t* out128);
// RSASSA-PKCS1-v1_5 with SHA-256.
std::string rsaSignSha256(const std::string& privatePem, const std::string& data);
std::string hmacSha256(const std::string& key, const std::string& data);
std::string randomBytes(size_t n);

}  // namespace emu
