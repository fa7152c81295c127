// The C ABI of libnorfell, exercised through the shared library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/emulator/emulator.h"
#include "device/norfell/norfell.h"

namespace {

// One captured notifier call; bytes is copied because lparam is only read during the call.
struct Msg {
    void* handle;
    unsigned int msg;
    uintptr_t wparam;
    std::string bytes;  // record, or for length-prefixed streams the length + bytes
};
// Shared by the notifier and the tests; SetUp resets all three so each test starts from 32-byte
// records and an empty log.
std::vector<Msg> g_msgs;
size_t g_recordSize = 32;
bool g_lengthPrefixed = false;

// Copies either a fixed g_recordSize bytes or, for length-prefixed streams, the 4-byte length plus
// that many bytes, so a prefix of 274 copies 278 bytes. The context must be &g_msgs, as given to
// NorfellSetNotifier.
void notifier(void* ctx, void* handle, unsigned int msg, uintptr_t wparam, const void* lparam) {
    EXPECT_EQ(ctx, &g_msgs);
    const auto* p = static_cast<const unsigned char*>(lparam);
    size_t n = g_recordSize;
    if (g_lengthPrefixed) n = 4 + emu::getLE32(p);
    g_msgs.push_back({handle, msg, wparam, std::string(reinterpret_cast<const char*>(p), n)});
}

// Starts from 0xEE so a call that leaves the output unwritten shows up as 0xEE rather than as a
// zero code.
unsigned char lastError() {
    unsigned char c = 0xEE;
    EXPECT_EQ(GetLastErrorNum(&c), 0);
    return c;
}

// One-line invoice: "goods" in the slot at 204, byte 228 set to 1, amount as LE32 at 232.
std::string invoice(uint32_t fen, const char* payer = "p") {
    std::string r(NORFELL_INVOICE_SIZE, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&r[0]);
    std::memcpy(p + 2, payer, std::strlen(payer));
    emu::putLE16(p + 202, 1);
    std::memcpy(p + 204, "goods", 5);
    p[204 + 24] = 1;
    emu::putLE32(p + 204 + 28, fen);
    return r;
}

class Norfell : public ::testing::Test {
protected:
    // The database goes under <root>/Data because that is where port 1 is found once the library
    // is configured with root; the single roll holds numbers 1–100.
    void SetUp() override {
        char tmpl[] = "/tmp/norfell_test_XXXXXX";
        root = mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/Data");
        emu::Provision p;
        p.taxpayerNameGbk = "Test Co";
        p.taxpayerId = "91110108MA01TEST01";
        p.items = {{1, "01010001", 300, "A", "A"}};
        p.rolls = {{"00000000144031900111", 1, 100}};
        p.officeKey = "0123456789abcdef";
        std::string err;
        ASSERT_TRUE(emu::Device::create(root + "/Data/taxbox.db", p, &err)) << err;
        NorfellConfigure(root.c_str());
        NorfellSetNotifier(notifier, &g_msgs);
        // Clears any receiver left by an earlier test, so streams deliver nothing until a test
        // registers one.
        RegisterMessageNotifyHandle(nullptr, 0);
        g_msgs.clear();
        g_lengthPrefixed = false;
        g_recordSize = 32;
    }
    // Removes the explicit port entries the tests set (1, 2, 3, 4, 7) and the data root so none
    // leak into the next test.
    void TearDown() override {
        DisconnectTaxEquipment();
        NorfellConfigure(nullptr);
        for (int port : {1, 2, 3, 4, 7}) NorfellSetPort(port, nullptr);
        std::filesystem::remove_all(root);
    }
    // Uses EXPECT rather than ASSERT so it can return a value and run inside worker threads.
    uint32_t issue(uint32_t fen) {
        std::string rec = invoice(fen);
        unsigned char res[NORFELL_RESULT_SIZE];
        EXPECT_EQ(MakeoutInvoice(reinterpret_cast<const unsigned char*>(rec.data()), res, 0, 30), 0);
        return emu::getLE32(res);
    }
    std::string root;
};

}  // namespace

TEST_F(Norfell, PortsThatCannotBeOpenedGiveCode100) {
    NorfellConfigure(nullptr);  // no data root: no default endpoint
    EXPECT_NE(ConnectTaxEquipment(1, 0, 10), 0);
    EXPECT_EQ(lastError(), 100);

    // A mapped path whose database does not exist fails to open with the same code 100 as a
    // missing tty.
    ASSERT_EQ(NorfellSetPort(2, ("emulator:" + root + "/Data/missing.db").c_str()), 0);
    EXPECT_NE(ConnectTaxEquipment(2, 0, 10), 0);
    EXPECT_EQ(lastError(), 100);
    ASSERT_EQ(NorfellSetPort(3, "/dev/no-such-tty"), 0);
    EXPECT_NE(ConnectTaxEquipment(3, 0, 10), 0);
    EXPECT_EQ(lastError(), 100);
    // Entries are checked when set: a bare COM name and an emulator prefix with an empty path are
    // both refused with -1.
    EXPECT_EQ(NorfellSetPort(4, "COM4"), -1);
    EXPECT_EQ(NorfellSetPort(4, "emulator:"), -1);

    // Without a connection the device answers nothing.
    unsigned char status = 0;
    EXPECT_NE(GetTaxEquipmentStatus(&status, 0, 30), 0);
    EXPECT_EQ(lastError(), 56);

    // An explicit entry wins over the data root.
    NorfellConfigure(root.c_str());
    ASSERT_EQ(NorfellSetPort(7, ("emulator:" + root + "/Data/taxbox.db").c_str()), 0);
    EXPECT_EQ(ConnectTaxEquipment(7, 0, 10), 0);
    EXPECT_EQ(lastError(), 0);
    EXPECT_EQ(DisconnectTaxEquipment(), 0);
    // Disconnecting twice fails the second time; a null output pointer makes GetLastErrorNum
    // return -1.
    EXPECT_NE(DisconnectTaxEquipment(), 0);
    EXPECT_EQ(GetLastErrorNum(nullptr), -1);
}

TEST_F(Norfell, DeviceCodesReachGetLastErrorNum) {
    ASSERT_EQ(ConnectTaxEquipment(1, 0, 10), 0);  // default map: <root>/Data/taxbox.db
    unsigned char code[12];
    // No roll has been dispensed yet, so the code query fails with 41.
    EXPECT_NE(GetInvoiceCode(code, 0, 30), 0);
    EXPECT_EQ(lastError(), 41);
    unsigned char roll[NORFELL_ROLL_SIZE];
    ASSERT_EQ(DispenseInvoice(roll, 0, 30), 0);
    EXPECT_EQ(lastError(), 0);
    std::string rec = invoice(0);
    unsigned char res[NORFELL_RESULT_SIZE];
    std::memset(res, 0xAB, sizeof res);
    // A zero amount is refused with 157, and the prefilled 0xAB shows the result buffer stays as
    // it was.
    EXPECT_NE(MakeoutInvoice(reinterpret_cast<const unsigned char*>(rec.data()), res, 0, 30), 0);
    EXPECT_EQ(lastError(), 157);
    EXPECT_EQ(res[0], 0xAB);  // output untouched on failure
    // InitTaxEquipment returns its device code directly, and the same code is kept as the last
    // error.
    EXPECT_EQ(InitTaxEquipment(0, 30), 30);
    EXPECT_EQ(lastError(), 30);
    // Helpers leave the last error alone.
    unsigned char buf[4] = {1, 2};
    // CRC16 is a local helper, so the last error stays at 30.
    CRC16(buf, 2);
    EXPECT_EQ(lastError(), 30);
}

TEST_F(Norfell, StreamsReachTheRegisteredReceiverInOrderBeforeReturning) {
    ASSERT_EQ(ConnectTaxEquipment(1, 0, 10), 0);
    unsigned char roll[NORFELL_ROLL_SIZE];
    ASSERT_EQ(DispenseInvoice(roll, 0, 30), 0);
    for (uint32_t fen : {100u, 200u, 300u}) issue(fen);

    // No receiver registered: nothing delivered.
    EXPECT_EQ(GetInvoiceByNum(1, 3, 0, 30), 0);
    EXPECT_TRUE(g_msgs.empty());

    int window = 0;
    // wparam carries a 1-based sequence number; each 32-byte record holds the invoice number at +4
    // and the amount at +12, so invoice 2 shows 200.
    RegisterMessageNotifyHandle(&window, 1124);
    ASSERT_EQ(GetInvoiceByNum(1, 3, 0, 30), 0);
    ASSERT_EQ(g_msgs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_msgs[i].handle, &window);
        EXPECT_EQ(g_msgs[i].msg, 1124u);
        EXPECT_EQ(g_msgs[i].wparam, i + 1);
        const auto* r = reinterpret_cast<const unsigned char*>(g_msgs[i].bytes.data());
        EXPECT_EQ(emu::getLE32(r + 4), i + 1);
        EXPECT_EQ(emu::getLE32(r + 12), 100 * (i + 1));
    }

    // Detail stream: a 32-bit length, then the record.
    g_msgs.clear();
    g_lengthPrefixed = true;
    RegisterMessageNotifyHandle(&window, 1125);
    ASSERT_EQ(InvoiceDetailIntimeUp(2, 2, 0, 30), 0);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].msg, 1125u);
    const auto* d = reinterpret_cast<const unsigned char*>(g_msgs[0].bytes.data());
    // The expected length is written as 242 + 32, one 32-byte line after the 242 bytes before it;
    // the number sits 10 bytes and the amount 24 bytes past the prefix.
    EXPECT_EQ(emu::getLE32(d), 242u + 32);
    EXPECT_EQ(emu::getLE32(d + 4 + 10), 2u);
    EXPECT_EQ(emu::getLE32(d + 4 + 24), 200u);

    // A failed stream delivers nothing.
    g_msgs.clear();
    // Only three invoices exist, so the range 50–60 fails with 154 before any message is sent.
    EXPECT_EQ(InvoiceDetailIntimeUp(50, 60, 0, 30), 154);
    EXPECT_TRUE(g_msgs.empty());

    // Rolls of the distribution stream.
    g_lengthPrefixed = false;
    // Roll records have a fixed size, so the length prefix is switched off and the record size set
    // to NORFELL_ROLL_SIZE.
    g_recordSize = NORFELL_ROLL_SIZE;
    RegisterMessageNotifyHandle(&window, 1126);
    ASSERT_EQ(GetDispensedInvoice(0, 30), 0);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(emu::getLE32(reinterpret_cast<const unsigned char*>(g_msgs[0].bytes.data()) + 12), 4u);
}

TEST_F(Norfell, ReadingOperationsFillTheCallersBuffers) {
    ASSERT_EQ(ConnectTaxEquipment(1, 0, 10), 0);
    unsigned char factory[48], user[276], area[NORFELL_TAXINFO_SIZE], dt[8], st = 0, cyc = 9, med = 9;
    unsigned char count = 0;
    ASSERT_EQ(GetTaxEquipmentInfo(factory, 0, 10), 0);
    ASSERT_EQ(GetUserInfo(user, 0, 30), 0);
    // The taxpayer name starts at byte 24 of the user block.
    EXPECT_STREQ(reinterpret_cast<char*>(user) + 24, "Test Co");
    ASSERT_EQ(GetTaxInfo(&count, area, 0, 30), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(area[0], 1);
    EXPECT_EQ(area[2], 1);
    // The count pointer may point into the area itself.
    ASSERT_EQ(GetTaxInfo(area, area, 0, 30), 0);
    EXPECT_EQ(area[0], 1);
    ASSERT_EQ(GetTaxEquipmentDate(dt, 0, 30), 0);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // No clock is set in this fixture, so the device date is checked against the host year in BCD.
    EXPECT_EQ(emu::bcdToDigits(dt, 2), std::to_string(tm.tm_year + 1900));
    ASSERT_EQ(GetTaxEquipmentStatus(&st, 0, 30), 0);
    EXPECT_EQ(st, 4);
    ASSERT_EQ(GetDeclareCycMedia(&cyc, &med, 0, 30), 0);
    EXPECT_EQ(cyc, 0);
    EXPECT_EQ(med, 2);
    int32_t r[8];
    for (int32_t& v : r) v = -1;
    ASSERT_EQ(SelfCheck(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], 0, 30), 0);
    for (int32_t v : r) EXPECT_EQ(v, 0);
    // A single null output pointer makes SelfCheck fail.
    EXPECT_NE(SelfCheck(&r[0], nullptr, &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], 0, 30), 0);
}

TEST_F(Norfell, NetworkAuthenticationAsBothSidesDoIt) {
    ASSERT_EQ(ConnectTaxEquipment(1, 0, 10), 0);
    // Server side: M with its first byte below the modulus, challenge = 0x00 + M^e mod n.
    auto dev = emu::Device::open(root + "/Data/taxbox.db", nullptr);
    std::string pem = dev->publicKeyPem();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* pub = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_TRUE(pub);
    unsigned char m[128], challenge[132] = {0};
    for (int i = 0; i < 128; ++i) m[i] = static_cast<unsigned char>(255 - i);
    m[0] = 0x10;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pub, nullptr);
    size_t len = 128;
    ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
    ASSERT_EQ(EVP_PKEY_encrypt(ctx, challenge + 1, &len, m, 128), 1);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pub);

    // Program side.
    unsigned char sig[128];
    ASSERT_EQ(GenerateEsign(challenge, 129, sig, 0, 30), 0);
    // The device's raw private-key operation must give back M unchanged.
    ASSERT_EQ(std::memcmp(sig, m, 128), 0);
    unsigned char proof[32];
    int32_t proofLen = 0;
    // Proof: bytes 112–127 of M encrypted with bytes 96–111 as the AES key; PKCS#7 adds a full
    // block, so 16 bytes become 32.
    ASSERT_EQ(AESECBEncrypt(sig + 112, 16, proof, &proofLen, sig + 96), 0);
    EXPECT_EQ(proofLen, 32);
    // Server check.
    unsigned char back[48];
    int32_t backLen = 0;
    // The server holds M, so it decrypts with m + 96 and expects m + 112 back.
    ASSERT_EQ(AESECBDecrypt(proof, proofLen, back, &backLen, m + 96), 0);
    ASSERT_EQ(backLen, 16);
    EXPECT_EQ(std::memcmp(back, m + 112, 16), 0);
}

TEST(NorfellHelpers, Crc16CcittFalseHighByteFirst) {
    unsigned char buf[16] = "123456789";
    // The CRC of n bytes is appended at buf[n], high byte first: "123456789" gives 0x29 then 0xB1.
    // With no input the initial 0xFFFF is written, and a null buffer returns -1.
    ASSERT_EQ(CRC16(buf, 9), 0);
    EXPECT_EQ(buf[9], 0x29);
    EXPECT_EQ(buf[10], 0xB1);
    unsigned char empty[2];
    ASSERT_EQ(CRC16(empty, 0), 0);
    EXPECT_EQ(empty[0], 0xFF);
    EXPECT_EQ(empty[1], 0xFF);
    EXPECT_EQ(CRC16(nullptr, 3), -1);
}

TEST(NorfellHelpers, AesEcbPkcs7) {
    unsigned char key[16], pt[16], ct[32], out[48];
    for (int i = 0; i < 16; ++i) {
        key[i] = static_cast<unsigned char>(i);
        pt[i] = static_cast<unsigned char>(i * 0x11);
    }
    int32_t n = 0;
    // 16 bytes of input give 32 because a whole padding block is added; the first block is
    // compared with a known AES-128 vector.
    ASSERT_EQ(AESECBEncrypt(pt, 16, ct, &n, key), 0);
    ASSERT_EQ(n, 32);  // a full padding block follows
    const unsigned char fips197[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                       0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    EXPECT_EQ(std::memcmp(ct, fips197, 16), 0);
    int32_t m = 0;
    ASSERT_EQ(AESECBDecrypt(ct, n, out, &m, key), 0);
    ASSERT_EQ(m, 16);
    EXPECT_EQ(std::memcmp(out, pt, 16), 0);
    // Five bytes pad to one 16-byte block.
    ASSERT_EQ(AESECBEncrypt(pt, 5, ct, &n, key), 0);
    EXPECT_EQ(n, 16);
    // Decryption refuses a length that is not whole blocks, and with a changed key the padding
    // check fails; both return -1.
    EXPECT_EQ(AESECBDecrypt(ct, 15, out, &m, key), -1);  // not whole blocks
    key[0] ^= 1;
    EXPECT_EQ(AESECBDecrypt(ct, 16, out, &m, key), -1);  // padding does not check out
}

TEST(NorfellHelpers, AsciiToHex) {
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Hex digits are packed two per byte in either case; seven digits fill three bytes, and out[3]
    // stays 0xEE because the odd last digit is dropped.
    ASSERT_EQ(AsciiToHex("0A1bFf7", out, 7), 0);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x1B);
    EXPECT_EQ(out[2], 0xFF);
    EXPECT_EQ(out[3], 0xEE);  // odd last digit dropped
}

TEST(NorfellAbi, EveryOperationIsExported) {
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's names out of
    // the global scope, so each dlsym looks only in this handle.
    void* h = dlopen(NORFELL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(h) << dlerror();
    const char* names[] = {
        "ConnectTaxEquipment", "DisconnectTaxEquipment", "GetLastErrorNum",
        "RegisterMessageNotifyHandle", "GetTaxEquipmentInfo", "GetUserInfo", "GetTaxInfo",
        "GetTaxEquipmentDate", "GetTaxEquipmentStatus", "GetCurrentInvoiceNum", "GetInvoiceCode",
        "GetBillID", "GetDeclareCycMedia", "SelfCheck", "MakeoutInvoice", "CancelInvoice",
        "DisuseInvoice", "DispenseInvoice", "DispenseInvoiceByid", "DispenseInvoiceToStorage",
        "BuyInvoice", "GetInvoiceByNum", "GetInvoiceByDate", "GetInvoiceData", "GetDayTradeData",
        "GetInvoiceGatherData", "GetDispensedInvoice", "InvoiceDetailIntimeUp",
        "InvoiceUseInfoToUSB", "DecDayTradeDataToUSB", "DecInvoiceDetailToUSB",
        "WriteDeclareDataToUSB", "GetDeclareData", "WriteDeclareData", "ResumeWriteCard",
        "CancelWriteCard", "GetSuperviseData", "GetSuperviseDataFromUSB", "WriteCheckData",
        "WriteCheckDataByDate", "GenerateEsign", "SetTaxEquipmentDateTime", "SetDecType",
        "SetDecMXMedia", "SetTimeout", "SetSaler", "UpdateBillID", "UpdateUserInfo",
        "InitTaxEquipment", "CRC16", "AESECBEncrypt", "AESECBDecrypt", "AsciiToHex",
        "NorfellSetNotifier", "NorfellConfigure", "NorfellSetPort"};
    for (const char* n : names) EXPECT_TRUE(dlsym(h, n)) << n;
    // The emulator inside stays hidden.
    EXPECT_FALSE(dlsym(h, "_ZN3emu11digitsToBcdERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEm"));
    dlclose(h);
}

// Two threads each issue 20 invoices at once. Forty distinct numbers whose largest is 40 show that
// every number from 1 to 40 was handed out once, with none reused or skipped.
TEST_F(Norfell, OneCallerAtATimeFromSeveralThreads) {
    ASSERT_EQ(ConnectTaxEquipment(1, 0, 10), 0);
    unsigned char roll[NORFELL_ROLL_SIZE];
    ASSERT_EQ(DispenseInvoice(roll, 0, 30), 0);
    std::vector<uint32_t> a, b;
    auto worker = [this](std::vector<uint32_t>* out) {
        for (int i = 0; i < 20; ++i) out->push_back(issue(100));
    };
    std::thread t1(worker, &a), t2(worker, &b);
    t1.join();
    t2.join();
    std::set<uint32_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(*all.rbegin(), 40u);
}
