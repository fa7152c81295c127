/*
 * Tests the sealkit exports through their C interface. It checks known outputs and which input
 * bytes matter, refusal of absent or empty arguments, and the file cipher's padding, direction
 * flag, error codes and in-place use. It also checks repeatable results across threads and the
 * bounded drive list. Output buffers are filled with 0x7F beforehand, which shows exactly how far
 * each call writes. The deterministic pattern() input keeps reference values fixed.
 */
#include "sealkit/include/sealkit/sealkit.h"
#include "tests/sealkit/tempdir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Byte i is i*7+3 truncated to char, so indexes 0, 1, 2 give 3, 10, 17, and the sequence repeats
// every 256 bytes.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char(i * 7 + 3);
    return s;
}

std::string toHex(const char *p, std::size_t n)
{
    // Each byte becomes two lowercase hex digits, high nibble first, so 0xAB gives ab. The
    // unsigned char cast keeps negative chars from indexing outside digits.
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[(unsigned char)p[i] >> 4];
        s += digits[(unsigned char)p[i] & 15];
    }
    return s;
}

bool isCode(const char *p, std::size_t n)
{
    // Compares against ASCII ranges directly, so only 0-9, A-Z and a-z pass whatever the locale.
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

std::string sign(const std::string &data)
{
    // The signature is 20 bytes with no terminator, so the string takes an exact length. A failed
    // EXPECT is recorded, but the helper still returns.
    char out[20];
    EXPECT_EQ(CreateDigitalSign(data.data(), int32_t(data.size()), out), 0);
    return std::string(out, 20);
}

std::string invoiceKey(const char *key, const std::string &data)
{
    // One byte beyond the 20-character code, for the terminator the export must write at index 20.
    char out[21];
    EXPECT_EQ(SetInvoiceKey(key, data.data(), int32_t(data.size()), out), 0);
    EXPECT_EQ(out[20], '\0');
    return std::string(out, 20);
}

} // namespace

// Expected values below come from refvectors.py (digest, checksum, code
// mapping, key positions 1, 6, 11, 16, 3, 8, 13, 18 and cipher written out
// bit by bit).

TEST(CreateKey, TakesEightSealBytesAndZeroTerminates)
{
    const struct {
        std::string text, key;
    } cases[] = {{"abc", "014f7dbf98d6e12b"}, {pattern(200), "712939f47b370d3e"}};
    for (const auto &c : cases) {
        char key[10];
        // Index 8 must receive the terminator and index 9 must keep its 0x7F, so the call writes
        // exactly nine bytes.
        std::memset(key, 0x7F, sizeof key);
        ASSERT_EQ(CreateKey(c.text.data(), int32_t(c.text.size()), key), 0);
        EXPECT_EQ(toHex(key, 8), c.key);
        EXPECT_EQ(key[8], '\0');
        EXPECT_EQ(key[9], 0x7F);
    }
}

TEST(CreateKey, RejectsAbsentOrEmptyTextWithoutWriting)
{
    char key[9];
    std::memset(key, 0x7F, sizeof key);
    // Zero length, negative length, null text and null output each give -1, and the loop below
    // shows that none of these calls wrote to the buffer.
    EXPECT_EQ(CreateKey("abc", 0, key), -1);
    EXPECT_EQ(CreateKey("abc", -5, key), -1);
    EXPECT_EQ(CreateKey(nullptr, 3, key), -1);
    EXPECT_EQ(CreateKey("abc", 3, nullptr), -1);
    for (char c : key)
        EXPECT_EQ(c, 0x7F);
}

TEST(CreateDigitalSign, KnownValuesAndNoTerminator)
{
    char out[21];
    std::memset(out, 0x7F, sizeof out);
    ASSERT_EQ(CreateDigitalSign("abc", 3, out), 0);
    EXPECT_EQ(std::string(out, 20), "F1PN5XO6VL83Xg5rE7UL");
    EXPECT_EQ(out[20], 0x7F);
    EXPECT_EQ(sign(pattern(200)), "Lq511AYB7Fg9V6v60Z7L");

    EXPECT_EQ(CreateDigitalSign(nullptr, 3, out), -1);
    EXPECT_EQ(CreateDigitalSign("abc", 0, out), -1);
    EXPECT_EQ(CreateDigitalSign("abc", -1, out), -1);
}

TEST(CreateDigitalSign, Of200BytesIgnoresTheMiddle)
{
    const std::string base = pattern(200);
    std::string middle = base, head = base, tail = base;
    // For 200 bytes, flipping bytes 64 and 191 leaves the signature unchanged, while flipping 63
    // or 192, just outside that range, changes it.
    middle[64] ^= 1;
    middle[191] ^= 1;
    head[63] ^= 1;
    tail[192] ^= 1;
    EXPECT_EQ(sign(middle), sign(base));
    EXPECT_NE(sign(head), sign(base));
    EXPECT_NE(sign(tail), sign(base));
}

TEST(SetInvoiceKey, KnownValuesIncludingPartialBlock)
{
    // 13 bytes: enciphered as two blocks with three blanks added; the code
    // covers the first 13 enciphered bytes.
    EXPECT_EQ(invoiceKey("secret", pattern(16)), "jNV8OfGY35qW9MeQ1WHa");
    EXPECT_EQ(invoiceKey("secret", pattern(13)), "fJ5U8NqNSK506n8SJLZN");
    // Keys that differ only in letter case give different codes.
    EXPECT_NE(invoiceKey("Secret", pattern(16)), invoiceKey("secret", pattern(16)));
}

TEST(SetInvoiceKey, RejectsAbsentOrEmptyArguments)
{
    char out[21];
    EXPECT_EQ(SetInvoiceKey(nullptr, "data", 4, out), -1);
    EXPECT_EQ(SetInvoiceKey("", "data", 4, out), -1);
    EXPECT_EQ(SetInvoiceKey("key", nullptr, 4, out), -1);
    EXPECT_EQ(SetInvoiceKey("key", "data", 0, out), -1);
    EXPECT_EQ(SetInvoiceKey("key", "data", -4, out), -1);
    EXPECT_EQ(SetInvoiceKey("key", "data", 4, nullptr), -1);
}

TEST(Codes, ContainOnlyDigitsAndAsciiLetters)
{
    // The fixed seed makes the 500 random inputs, each 1 to 300 bytes long, the same on every run.
    std::mt19937 rng(4242);
    for (int i = 0; i < 500; ++i) {
        std::string data(1 + rng() % 300, '\0');
        for (auto &c : data)
            c = char(rng());
        const std::string s = sign(data), k = invoiceKey("k", data);
        ASSERT_TRUE(isCode(s.data(), s.size())) << s;
        ASSERT_TRUE(isCode(k.data(), k.size())) << k;
    }
}

class DesFileTest : public TempDirTest {};

TEST_F(DesFileTest, ThirteenBytesBecomeSixteenAndComeBackWithBlanks)
{
    writeFile(path("plain"), "Hello, world!");
    // Mode 0 enciphers. The 13-byte text comes out as 16 bytes (32 hex digits), and mode 1 returns
    // it with three blanks appended.
    ASSERT_EQ(DESFile(path("plain").c_str(), path("enc").c_str(), "hello", 0), 0);
    const std::string enc = readFile(path("enc"));
    EXPECT_EQ(toHex(enc.data(), enc.size()), "0adb995b4bef9f872d0e6959ff60be5e");
    ASSERT_EQ(DESFile(path("enc").c_str(), path("dec").c_str(), "hello", 1), 0);
    EXPECT_EQ(readFile(path("dec")), "Hello, world!   ");
}

TEST_F(DesFileTest, RoundTripOfAnyLengthPadsWithBlanks)
{
    for (std::size_t n = 1; n <= 33; ++n) {
        const std::string data = pattern(n);
        writeFile(path("p"), data);
        ASSERT_EQ(DESFile(path("p").c_str(), path("e").c_str(), "key text", 0), 0);
        // Output is rounded up to whole 8-byte blocks: n = 13 gives (13+7)/8*8 = 16, and n = 33
        // gives 40.
        ASSERT_EQ(readFile(path("e")).size(), (n + 7) / 8 * 8);
        // 0x7001 deciphers like 1, because its lowest byte is 0x01.
        ASSERT_EQ(DESFile(path("e").c_str(), path("d").c_str(), "key text", 0x7001), 0);
        std::string expected = data;
        expected.resize((n + 7) / 8 * 8, ' ');
        EXPECT_EQ(readFile(path("d")), expected) << n << " bytes";
    }
}

TEST_F(DesFileTest, DirectionIsDecidedByItsLowestByte)
{
    writeFile(path("p"), "12345678");
    ASSERT_EQ(DESFile(path("p").c_str(), path("e0").c_str(), "k", 0), 0);
    // 256 has lowest byte 0 and enciphers like 0. -1 has lowest byte 0xFF and gives the same
    // result as 1. The last check proves the two directions really differ on this input.
    ASSERT_EQ(DESFile(path("p").c_str(), path("e256").c_str(), "k", 256), 0);
    ASSERT_EQ(DESFile(path("p").c_str(), path("d1").c_str(), "k", 1), 0);
    ASSERT_EQ(DESFile(path("p").c_str(), path("dm1").c_str(), "k", -1), 0);
    EXPECT_EQ(readFile(path("e256")), readFile(path("e0")));
    EXPECT_EQ(readFile(path("dm1")), readFile(path("d1")));
    EXPECT_NE(readFile(path("d1")), readFile(path("e0")));
}

TEST_F(DesFileTest, ErrorCodes)
{
    writeFile(path("plain"), "data");
    writeFile(path("empty"), "");
    const std::string missingDir = path("no/such/folder/out");
    // The key is checked first (-1), then the source (-2), and in neither case is a destination
    // file created.
    EXPECT_EQ(DESFile(path("plain").c_str(), path("o1").c_str(), nullptr, 0), -1);
    EXPECT_EQ(DESFile(path("plain").c_str(), path("o1").c_str(), "", 0), -1);
    EXPECT_EQ(DESFile(path("missing").c_str(), path("o2").c_str(), "k", 0), -2);
    EXPECT_EQ(DESFile(nullptr, path("o2").c_str(), "k", 0), -2);
    EXPECT_FALSE(std::filesystem::exists(path("o1")));
    EXPECT_FALSE(std::filesystem::exists(path("o2")));
    // -3 covers a destination in a missing folder, a destination that is a folder, and a null
    // destination, each with a readable source.
    EXPECT_EQ(DESFile(path("plain").c_str(), missingDir.c_str(), "k", 0), -3);
    EXPECT_EQ(DESFile(path("plain").c_str(), dir_.c_str(), "k", 0), -3);
    EXPECT_EQ(DESFile(path("plain").c_str(), nullptr, "k", 0), -3);

    // An empty source fails the cipher and leaves the destination empty.
    writeFile(path("old"), "previous contents");
    // The -4 case shows the destination is opened and truncated before the empty source is
    // rejected, while the source file stays unchanged.
    EXPECT_EQ(DESFile(path("empty").c_str(), path("old").c_str(), "k", 0), -4);
    EXPECT_TRUE(std::filesystem::exists(path("old")));
    EXPECT_EQ(readFile(path("old")), "");
    EXPECT_EQ(readFile(path("plain")), "data");
}

TEST_F(DesFileTest, DestinationNamingTheSourceLosesNothing)
{
    writeFile(path("a"), "Hello, world!");
    writeFile(path("b"), "Hello, world!");
    ASSERT_EQ(DESFile(path("a").c_str(), path("a.enc").c_str(), "k", 0), 0);
    // Enciphering b onto itself must equal enciphering a into a.enc, so the whole source is read
    // before the destination is truncated. Deciphering in place then restores the text plus three
    // blanks.
    ASSERT_EQ(DESFile(path("b").c_str(), path("b").c_str(), "k", 0), 0);
    EXPECT_EQ(readFile(path("b")), readFile(path("a.enc")));
    ASSERT_EQ(DESFile(path("b").c_str(), path("b").c_str(), "k", 1), 0);
    EXPECT_EQ(readFile(path("b")), "Hello, world!   ");
}

TEST_F(DesFileTest, ExportsGiveSameResultsOnSeveralThreads)
{
    const int kThreads = 6, kRounds = 40;
    std::vector<std::string> data(kThreads), signs(kThreads), codes(kThreads), encs(kThreads);
    // References are made on one thread first. Each thread gets its own input length, cipher key
    // and files.
    for (int t = 0; t < kThreads; ++t) {
        data[t] = pattern(100 + 37 * std::size_t(t));
        signs[t] = sign(data[t]);
        codes[t] = invoiceKey("key", data[t]);
        const std::string src = path("src" + std::to_string(t));
        writeFile(src, data[t]);
        ASSERT_EQ(DESFile(src.c_str(), (src + ".ref").c_str(), ("key" + std::to_string(t)).c_str(), 0), 0);
        encs[t] = readFile(src + ".ref");
    }
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread calls the exports directly and only increments its own failures slot, so no
        // two threads write the same element.
        threads.emplace_back([&, t] {
            const std::string src = path("src" + std::to_string(t));
            const std::string dst = src + ".out";
            const std::string key = "key" + std::to_string(t);
            for (int r = 0; r < kRounds; ++r) {
                char s[20], c[21];
                CreateDigitalSign(data[t].data(), int32_t(data[t].size()), s);
                SetInvoiceKey("key", data[t].data(), int32_t(data[t].size()), c);
                const int rc = DESFile(src.c_str(), dst.c_str(), key.c_str(), 0);
                if (std::string(s, 20) != signs[t] || std::string(c, 20) != codes[t] || rc != 0 ||
                    readFile(dst) != encs[t])
                    ++failures[t];
            }
        });
    }
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(GetUDriveType, WritesZeroTerminatedListWithinItsArea)
{
    char out[SEALKIT_DRIVES_SIZE + 24];
    std::memset(out, 0x7F, sizeof out);
    EXPECT_EQ(GetUDriveType(out), 0);
    // The drive list depends on the machine, so only its form is checked. There must be a zero
    // within SEALKIT_DRIVES_SIZE bytes and no writes past that size. The list must be empty, or
    // start with / and end with a newline.
    const void *zero = std::memchr(out, '\0', SEALKIT_DRIVES_SIZE);
    ASSERT_NE(zero, nullptr);
    for (std::size_t i = SEALKIT_DRIVES_SIZE; i < sizeof out; ++i)
        EXPECT_EQ(out[i], 0x7F);
    const std::string list(out);
    EXPECT_TRUE(list.empty() || (list.front() == '/' && list.back() == '\n')) << list;
    EXPECT_EQ(GetUDriveType(nullptr), 0);
}

TEST(Test, PrintsGreetingAndReturnsZero)
{
    // stdout is captured so the printed greeting can be compared byte for byte.
    testing::internal::CaptureStdout();
    const int rc = ::Test();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "恭喜您调用成功啦！\n");
    EXPECT_EQ(rc, 0);
}
