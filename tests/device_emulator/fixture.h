// Shared fixture: a provisioned device in a fresh temporary folder, clock fixed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "device/emulator/emulator.h"

namespace fx {

// Roll code shared by both provisioned rolls, so numbers 1–100 and 101–200 fall under one code.
inline const char* kCode = "00000000144031900111";

// Turns a local calendar time into seconds since the epoch through mktime; tm_isdst = -1 lets
// mktime decide daylight saving, so the result agrees with the device's local clock whatever the
// season.
inline long long localEpoch(int y, int mo, int d, int h = 10, int mi = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return static_cast<long long>(mktime(&tm));
}

struct Line {
    int sm;
    uint32_t fen;
};

// Builds a zero-filled record of emu::kInvoiceSize bytes: household as LE16 at 0, payer bytes from
// 2, line count as LE16 at 202, then 32-byte line slots from 204, each with "item", quantity 1 at
// +20, the sm byte at +24 and the fen amount at +28. The second line, for example, starts at 204 +
// 32 = 236.
inline std::string invoice(const std::vector<Line>& lines, int household = 0,
                           const std::string& payer = "payer") {
    std::string r(emu::kInvoiceSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&r[0]);
    emu::putLE16(p, static_cast<uint16_t>(household));
    std::memcpy(p + 2, payer.data(), payer.size());
    emu::putLE16(p + 202, static_cast<uint16_t>(lines.size()));
    // At most 28 slots are written, but the count at 202 still holds lines.size(), so longer
    // vectors give a count larger than the slots filled.
    for (size_t i = 0; i < lines.size() && i < 28; ++i) {
        uint8_t* l = p + 204 + i * 32;
        std::memcpy(l, "item", 4);
        emu::putLE32(l + 20, 1);
        l[24] = static_cast<uint8_t>(lines[i].sm);
        emu::putLE32(l + 28, lines[i].fen);
    }
    return r;
}

inline const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Default provisioning: limits are in fen (100000 = 1000.00), three items with ids 1, 2 and 7, two
// households and two consecutive rolls of kCode.
inline emu::Provision provision() {
    emu::Provision p;
    p.taxpayerNameGbk = "\xD6\xD0\xCE\xC4 Co";  // "中文 Co" in GBK
    p.taxpayerId = "91110108MA01TEST01";
    p.deadline = 20301231;
    p.singleLimit = 100000;   // 1000.00
    p.monthLimit = 250000;    // 2500.00
    p.refundLimit = 50000;    // 500.00
    p.items = {{1, "01010001", 300, "A", "A"}, {2, "02020001", 600, "B", "B"}, {7, "07070001", 500, "C", "C"}};
    p.households = {12, 345};
    p.rolls = {{kCode, 1, 100}, {kCode, 101, 200}};
    p.officeKey = std::string("0123456789abcdef");
    p.rsaBits = 1024;
    return p;
}

class DeviceTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX, so each test gets its own folder; the device starts on the
    // default provision with its clock at 2025-06-15 10:00 local.
    void SetUp() override {
        char tmpl[] = "/tmp/emu_test_XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/taxbox.db";
        make(provision());
    }
    void TearDown() override {
        dev.reset();
        std::filesystem::remove_all(dir);
    }
    // The old device is released before its file is removed, then a new one is created and
    // reopened. The ASSERTs only return from this helper, so callers that must stop on failure
    // check HasFatalFailure.
    void make(const emu::Provision& p) {
        dev.reset();
        std::filesystem::remove(path);
        std::string err;
        ASSERT_TRUE(emu::Device::create(path, p, &err)) << err;
        dev = emu::Device::open(path, &err);
        ASSERT_TRUE(dev) << err;
        ASSERT_TRUE(dev->setClock(localEpoch(2025, 6, 15), &err)) << err;
    }
    void at(int y, int mo, int d, int h = 10) {
        std::string err;
        ASSERT_TRUE(dev->setClock(localEpoch(y, mo, d, h), &err)) << err;
    }
    void dispense() {
        uint8_t roll[20];
        ASSERT_EQ(dev->dispense(roll), 0);
    }
    // Returns the device's code; the invoice number is read from the first four result bytes only
    // when the code is 0.
    int issue(const std::vector<Line>& lines, uint32_t* number = nullptr, int household = 0) {
        std::string rec = invoice(lines, household);
        uint8_t res[emu::kResultSize];
        int rc = dev->makeInvoice(u8(rec), res);
        if (rc == 0 && number) *number = emu::getLE32(res);
        return rc;
    }
    // Refund record has one line with sm 1 for the given amount, pointing back at invoice no.
    int refund(uint32_t no, uint32_t fen, uint32_t* number = nullptr) {
        std::string rec = invoice({{1, fen}});
        uint8_t res[emu::kResultSize];
        int rc = dev->refundInvoice(no, u8(rec), res);
        if (rc == 0 && number) *number = emu::getLE32(res);
        return rc;
    }
    // Runs f with an Emit that stores each record and checks that sequence numbers start at 1 and
    // rise by one; the return code goes to *rc.
    std::vector<std::string> collect(const std::function<int(const emu::Emit&)>& f, int* rc) {
        std::vector<std::string> out;
        *rc = f([&](uintptr_t seq, const std::string& r) {
            EXPECT_EQ(seq, out.size() + 1);
            out.push_back(r);
        });
        return out;
    }

    std::string dir, path;
    std::unique_ptr<emu::Device> dev;
};

}  // namespace fx
