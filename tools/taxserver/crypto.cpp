/*
 * Wraps OpenSSL 3 and zlib calls as helpers over std::string buffers, and adds plain byte codecs
 * used to build and check packets. Byte buffers are std::string, so u8 reinterprets their storage
 * for the C APIs. Each bool function writes its out pointer only on success and leaves it
 * untouched when it returns false. Keys are parsed again from PEM text on every call, and the
 * functions share no mutable state.
 */
#include "tools/taxserver/crypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace taxserver {

namespace {
// The pointer stays valid only while the string is not modified or destroyed.
const unsigned char* u8(const Bytes& b) { return reinterpret_cast<const unsigned char*>(b.data()); }

// Parses a PEM public key from memory and returns null on any parse failure. The caller owns the
// key and must release it with EVP_PKEY_free.
EVP_PKEY* loadPublic(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

// Runs AES-128-ECB in either direction with OpenSSL's default PKCS#7 padding. The buffer gets 32
// spare bytes because Update and Final together can emit one block more than the input. For
// example, 20 plain bytes give n1 = 16 and n2 = 16, so the result is resized to 32. On decryption,
// Final fails when the padding is malformed.
bool aes(bool encrypt, const Bytes& key, const Bytes& in, Bytes* out) {
    // Any key length other than 16 fails before OpenSSL is touched.
    if (key.size() != 16) return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return false;
    Bytes buf(in.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, u8(key), nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(&buf[0]), &n1, u8(in),
                               static_cast<int>(in.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(&buf[0]) + n1, &n2) == 1;
    // The context is freed before ok is checked, so it is released on both paths.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return false;
    buf.resize(static_cast<size_t>(n1 + n2));
    *out = buf;
    return true;
}
}  // namespace

// Computes the CRC bitwise, MSB first: each byte is XORed into the high byte, then eight shifts
// apply the polynomial whenever the top bit falls out. An empty input returns the initial 0xFFFF
// unchanged.
uint16_t crc16(const Bytes& data) {
    uint16_t crc = 0xFFFF;
    for (unsigned char c : data) {
        crc ^= static_cast<uint16_t>(c << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// For example, a CRC of 0x1234 is written as the bytes 0x34 then 0x12.
Bytes checkValue(const Bytes& data) {
    uint16_t crc = crc16(data);
    Bytes out(2, '\0');
    out[0] = static_cast<char>(crc & 0xFF);
    out[1] = static_cast<char>(crc >> 8);
    return out;
}

bool aesEncrypt(const Bytes& key16, const Bytes& plain, Bytes* out) { return aes(true, key16, plain, out); }
bool aesDecrypt(const Bytes& key16, const Bytes& cipher, Bytes* out) {
    // Padded ECB ciphertext is always one or more whole 16-byte blocks, so anything else is
    // rejected before decrypting.
    if (cipher.empty() || cipher.size() % 16 != 0) return false;
    return aes(false, key16, cipher, out);
}

// EVP_PKEY_get_size gives the RSA modulus length in bytes, so only 1024-bit RSA keys pass. That
// matches the 128-byte blocks rsaRawPublic works on.
bool validPublicKey(const std::string& pem) {
    EVP_PKEY* key = loadPublic(pem);
    bool ok = key && EVP_PKEY_is_a(key, "RSA") && EVP_PKEY_get_size(key) == 128;
    EVP_PKEY_free(key);
    return ok;
}

// Computes the bare RSA public operation with no padding. OpenSSL rejects an input that is not
// below the modulus, so callers must keep the value smaller. The result is stored only when
// exactly 128 bytes come back.
bool rsaRawPublic(const std::string& pem, const Bytes& in128, Bytes* out128) {
    if (in128.size() != 128) return false;
    EVP_PKEY* key = loadPublic(pem);
    if (!key) return false;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    Bytes out(128, '\0');
    size_t n = out.size();
    bool ok = ctx && EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
              EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n, u8(in128), in128.size()) == 1 &&
              n == 128;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (ok) *out128 = out;
    return ok;
}

// Computes the full 32-byte HMAC-SHA256 and keeps its first four bytes. If OpenSSL fails, it
// returns four zero bytes, so the result is always four bytes long.
Bytes mac4(const Bytes& key, const Bytes& data) {
    unsigned char out[32];
    size_t n = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(), u8(data), data.size(), out,
                   sizeof out, &n))
        return Bytes(4, '\0');
    return Bytes(reinterpret_cast<const char*>(out), 4);
}

// Returns an empty string when the generator fails, so callers detect failure by its length. When
// n is zero, the generator is never called.
Bytes randomBytes(size_t n) {
    Bytes b(n, '\0');
    if (n && RAND_bytes(reinterpret_cast<unsigned char*>(&b[0]), static_cast<int>(n)) != 1) return Bytes();
    return b;
}

Bytes sha256(const Bytes& data) {
    unsigned char out[32];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, EVP_sha256(), nullptr);
    return Bytes(reinterpret_cast<const char*>(out), n);
}

// For example, byte 0x3C becomes "3C".
Bytes toHex(const Bytes& bytes) {
    static const char h[] = "0123456789ABCDEF";
    Bytes s;
    s.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        s += h[c >> 4];
        s += h[c & 15];
    }
    return s;
}

// Accepts digits in either case. An empty text succeeds with an empty result.
bool fromHex(const std::string& text, Bytes* out) {
    if (text.size() % 2) return false;
    auto v = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    Bytes b(text.size() / 2, '\0');
    for (size_t i = 0; i < b.size(); ++i) {
        int hi = v(text[2 * i]), lo = v(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        b[i] = static_cast<char>(hi << 4 | lo);
    }
    *out = b;
    return true;
}

// Packs digits two per byte, high nibble first, into exactly `bytes` bytes. Longer input keeps
// only its last digits. For example, "123" into 2 bytes becomes "0123", giving 0x01 0x23, and
// "12345" keeps "2345".
Bytes bcd(const std::string& digits, size_t bytes) {
    std::string d = digits;
    if (d.size() < bytes * 2) d.insert(0, bytes * 2 - d.size(), '0');
    d = d.substr(d.size() - bytes * 2);
    Bytes b(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) b[i] = static_cast<char>((d[2 * i] - '0') << 4 | (d[2 * i + 1] - '0'));
    return b;
}

// Reverses bcd: 0x01 0x23 gives "0123", with any leading zeros kept.
std::string bcdDigits(const Bytes& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        s += static_cast<char>('0' + (c >> 4) % 16);
        s += static_cast<char>('0' + (c & 15));
    }
    return s;
}

// Both readers take four bytes from p, so the caller must guarantee they exist.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
// For example, 0x01020304 becomes 01 02 03 04 here and 04 03 02 01 in putLE32.
Bytes putBE32(uint32_t v) {
    Bytes b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
}
Bytes putLE32(uint32_t v) {
    Bytes b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

// Inflates in 16 KiB chunks until Z_STREAM_END and stops on any zlib error. If inflate returns
// Z_OK with all input consumed and output space to spare, the stream is taken as truncated. Bytes
// after the end of the stream are ignored.
bool zlibUncompress(const Bytes& in, Bytes* out) {
    const size_t kMaxInflated = 256u << 20;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    Bytes result;
    char chunk[16384];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        result.append(chunk, sizeof chunk - z.avail_out);
        if (result.size() > kMaxInflated) {  // no request is this large: refuse a bomb
            rc = Z_MEM_ERROR;
            break;
        }
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    } while (rc == Z_OK);
    inflateEnd(&z);
    // Only a complete stream succeeds; a capped or broken one leaves *out unchanged.
    if (rc != Z_STREAM_END) return false;
    *out = result;
    return true;
}

}  // namespace taxserver
