// Card cryptography of the emulator: RSA-1024 key pair, raw private-key operation,
// declaration signature, MACs and the tax-control code.
#include "device/emulator/crypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <memory>

namespace emu {

namespace {
// Deleters that let std::unique_ptr release each OpenSSL object on every return path, including
// the early failure returns.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Parses an unencrypted PEM private key from memory, with no passphrase callback. Returns null on
// any parse failure, so every caller checks the result first.
PkeyPtr loadPrivate(const std::string& pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    return PkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}
}  // namespace

std::string generateRsaPem(int bits) {
    // Generates an RSA key of the given modulus size. A failure yields an empty string, which
    // create() treats as key generation failure.
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits)));
    if (!key) return {};
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return {};
    char* data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into the string
    // before the BIO is freed at scope exit.
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

std::string publicPemOf(const std::string& privatePem) {
    PkeyPtr key = loadPrivate(privatePem);
    if (!key) return {};
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_PUBKEY(bio.get(), key.get())) return {};
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

// With RSA_NO_PADDING, decrypt is the bare private-key operation on one modulus-sized block.
// Requiring 128 output bytes means only a 1024-bit key succeeds.
bool rsaRawPrivate(const std::string& privatePem, const uint8_t* in128, uint8_t* out128) {
    PkeyPtr key = loadPrivate(privatePem);
    if (!key) return false;
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0)
        return false;
    size_t outLen = 0;
    // The first call with a null buffer only reports the output size; the second call does the
    // work.
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, in128, 128) <= 0 || outLen != 128) return false;
    uint8_t buf[512];
    outLen = sizeof buf;
    if (EVP_PKEY_decrypt(ctx.get(), buf, &outLen, in128, 128) <= 0 || outLen != 128) return false;
    std::copy(buf, buf + 128, out128);
    return true;
}

// Two-pass EVP_DigestSign: first the maximum signature length, then the signature. The string is
// then trimmed to the length actually written.
std::string rsaSignSha256(const std::string& privatePem, const std::string& data) {
    PkeyPtr key = loadPrivate(privatePem);
    if (!key) return {};
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) <= 0) return {};
    size_t len = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (EVP_DigestSign(md.get(), nullptr, &len, p, data.size()) <= 0) return {};
    std::string sig(len, '\0');
    if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(&sig[0]), &len, p, data.size()) <= 0)
        return {};
    sig.resize(len);
    return sig;
}

// One-shot HMAC-SHA256, giving 32 bytes or an empty string on failure.
std::string hmacSha256(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len))
        return {};
    return std::string(reinterpret_cast<char*>(out), len);
}

// Returns an empty string when the random generator fails; callers compare the size to detect
// this.
std::string randomBytes(size_t n) {
    std::string s(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&s[0]), static_cast<int>(n)) != 1) return {};
    return s;
}

}  // namespace emu
