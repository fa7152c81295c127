// The six exported functions. Every call works on its own stack and heap
// data only, so calls may run on several threads at once.
#include "sealkit/sealkit.h"

#include "descipher.h"
#include "digest.h"
#include "drives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sealkit;

namespace {

// Views caller memory as the byte pointer that deriveKey and the digest routines take, without
// copying it.
const std::uint8_t *bytes(const void *p) { return static_cast<const std::uint8_t *>(p); }

// Derives the key from the text up to its first NUL, so callers must first make sure keyText is
// not null, as desFile and SetInvoiceKey do.
std::array<std::uint8_t, 8> keyFromText(const char *keyText)
{
    return deriveKey(bytes(keyText), std::strlen(keyText));
}

// Result codes of DESFile. desFile checks key, source, destination, read and cipher in that order,
// so a call with both an empty key and a bad source returns kNoKey.
enum : std::int32_t {
    kOk = 0,
    kNoKey = -1,
    kSourceFailed = -2,
    kDestinationFailed = -3,
    kCipherFailed = -4,
};

std::FILE *openSource(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        f = std::fopen(path, "rb"); // one retry
    return f;
}

// Reads the stream to its end. Only a stream error gives false, so an empty file gives an empty
// vector and true. reserve can throw bad_alloc, which desFile catches.
bool readAll(std::FILE *f, std::vector<std::uint8_t> &data)
{
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode))
        data.reserve(std::size_t(st.st_size) + 8); // room for the padding too
    std::uint8_t chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    return !std::ferror(f);
}

// Resumes after partial writes and retries writes cut short by a signal. Any other error returns
// false, and part of the data may already be in the file.
bool writeAll(int fd, const std::uint8_t *p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

std::int32_t desFile(const char *source, const char *destination, const char *keyText, bool decipher)
{
    if (!keyText || !*keyText)
        return kNoKey;
    const auto key = keyFromText(keyText);

    if (!source)
        return kSourceFailed;
    std::FILE *in = openSource(source);
    if (!in)
        return kSourceFailed;

    // The destination is opened without truncating it and emptied only after
    // the source was read, so a destination naming the source loses nothing.
    const int out = destination ? ::open(destination, O_WRONLY | O_CREAT | O_CLOEXEC, 0666) : -1;
    if (out < 0) {
        std::fclose(in);
        return kDestinationFailed;
    }

    std::vector<std::uint8_t> data;
    bool readOk;
    try {
        readOk = readAll(in, data);
    } catch (const std::bad_alloc &) {
        readOk = false;
    }
    std::fclose(in);
    if (!readOk) {
        ::close(out);
        return kSourceFailed;
    }

    // If the cipher fails, the destination is still emptied. If that truncation fails too, the
    // caller gets kDestinationFailed rather than kCipherFailed.
    if (!cryptPadded(data, key, decipher)) {
        const bool emptied = ::ftruncate(out, 0) == 0;
        ::close(out);
        return emptied ? kCipherFailed : kDestinationFailed;
    }
    bool written = ::ftruncate(out, 0) == 0 && writeAll(out, data.data(), data.size());
    // A failing close counts as a failed write, because a write error may first show up at close.
    written = (::close(out) == 0) && written;
    return written ? kOk : kDestinationFailed;
}

} // namespace

extern "C" {

// Uses exactly length bytes of text, NULs included, and writes k.size() key bytes plus a
// terminator, so key needs room for one byte more than the key.
SEALKIT_API int32_t CreateKey(const char *text, int32_t length, char *key)
{
    if (!text || length <= 0 || !key)
        return -1;
    const auto k = deriveKey(bytes(text), std::size_t(length));
    std::memcpy(key, k.data(), k.size());
    key[k.size()] = '\0';
    return 0;
}

// Enciphers a copy of data, then digests only the first length bytes of the result, so padding
// that cryptPadded adds is not part of the code. code receives c.size() characters and a
// terminator.
SEALKIT_API int32_t SetInvoiceKey(const char *keyText, const void *data, int32_t length, char *code)
{
    if (!keyText || !*keyText || !data || length <= 0 || !code)
        return -1;
    try {
        std::vector<std::uint8_t> work(bytes(data), bytes(data) + length);
        if (!cryptPadded(work, keyFromText(keyText), false))
            return -1;
        const Code c = codeOf(digestWithChecksum(work.data(), std::size_t(length)));
        std::memcpy(code, c.data(), c.size());
        code[c.size()] = '\0';
        return 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// Only the low byte of direction counts: 1 and 0x101 decipher, while 0 and 0x100 encipher.
SEALKIT_API int32_t DESFile(const char *source, const char *destination, const char *keyText,
                            int32_t direction)
{
    return desFile(source, destination, keyText, (direction & 0xFF) != 0);
}

// Always returns 0. drives is filled up to SEALKIT_DRIVES_SIZE bytes and is left empty if the
// listing throws any exception.
SEALKIT_API int32_t GetUDriveType(char *drives)
{
    if (!drives)
        return 0;
    drives[0] = '\0';
    try {
        formatDriveList(removableMounts("/sys/block", "/proc/self/mountinfo"), drives,
                        SEALKIT_DRIVES_SIZE);
    } catch (...) {
        drives[0] = '\0';
    }
    return 0;
}

// Produces the same code as SetInvoiceKey, but over the plain data with no cipher step. Exactly
// c.size() bytes are copied and no terminator is added.
SEALKIT_API int32_t CreateDigitalSign(const void *data, int32_t length, char *sign)
{
    if (!data || length <= 0 || !sign)
        return -1;
    const Code c = codeOf(digestWithChecksum(bytes(data), std::size_t(length)));
    std::memcpy(sign, c.data(), c.size());
    return 0;
}

SEALKIT_API int32_t Test(void)
{
    std::fputs("恭喜您调用成功啦！\n", stdout);
    std::fflush(stdout);
    return 0;
}

} // extern "C"
