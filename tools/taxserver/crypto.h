// Cryptography and byte helpers of the tax server (OpenSSL 3). The server keeps its own
// implementation of the packet primitives so that the client's and the server's sides check
// each other.
#pragma once

#include <cstdint>
#include <string>

namespace taxserver {

using Bytes = std::string;

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF).
uint16_t crc16(const Bytes& data);
// The packet check value: low byte first.
Bytes checkValue(const Bytes& data);

bool aesEncrypt(const Bytes& key16, const Bytes& plain, Bytes* out);  // AES-128-ECB, PKCS#7
bool aesDecrypt(const Bytes& key16, const Bytes& cipher, Bytes* out);
// Raw RSA (no padding) with a public key in PEM: 128 bytes in, 128 out.
bool rsaRawPublic(const std::string& publicPem, const Bytes& in128, Bytes* out128);
bool validPublicKey(const std::string& publicPem);
// First 4 bytes of HMAC-SHA256(key, data).
Bytes mac4(const Bytes& key, const Bytes& data);
Bytes randomBytes(size_t n);
Bytes sha256(const Bytes& data);

Bytes toHex(const Bytes& bytes);               // upper case
bool fromHex(const std::string& text, Bytes* out);  // even length, hex digits only
Bytes bcd(const std::string& digits, size_t bytes); // left-padded with '0'
std::string bcdDigits(const Bytes& bytes);
uint32_t be32(const unsigned char* p);
uint32_t le32(const unsigned char* p);
Bytes putBE32(uint32_t v);
Bytes putLE32(uint32_t v);

bool zlibUncompress(const Bytes& in, Bytes* out);

}  // namespace taxserver
