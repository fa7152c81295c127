// The taxbox command line, run as a process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/emulator/emulator.h"

namespace {

struct Outcome {
    int code;
    std::string out;
};

// Runs the binary at TAXBOX_PATH through the shell with the arguments pasted in as they are, so a
// value with spaces must carry its own quotes, as the clock tests do. Standard error is merged
// into the output, so messages on either stream can be searched.
Outcome taxbox(const std::string& args) {
    std::string cmd = std::string(TAXBOX_PATH) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    Outcome r{-1, {}};
    // If the process cannot be started, the outcome keeps code -1 and empty output.
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    // Only a normal exit yields its status. A process ended by a signal reports -1, a code no test
    // expects.
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class Taxbox : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, giving each test its own directory. The state file
        // inside it goes away with the directory in TearDown.
        char tmpl[] = "/tmp/taxbox_test_XXXXXX";
        dir = mkdtemp(tmpl);
        state = dir + "/box.db";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Opens the same state file the command line writes, so the tests can check through the device
    // what each command stored.
    std::unique_ptr<emu::Device> open() { return emu::Device::open(state, nullptr); }
    std::string dir, state;
};

}  // namespace

TEST_F(Taxbox, ProvisionFromConfigFile) {
    std::ofstream(dir + "/box.conf") << "# test taxpayer\n"
                                        "name = 北京测试有限公司\n"
                                        "id=91110108MA01CONF01\n"
                                        "deadline=20301231\n"
                                        "single-limit=1000.50\n"
                                        "item=1:01010001:3%:商业:Commerce\n"
                                        "item=4:04040001:13:加工\n"
                                        "household=12\n"
                                        "roll=144031900222:501-550\n";
    // The file mixes spacing around '=', a comment line, a rate with "%" and one without, and the
    // command line adds a household value of its own.
    Outcome r = taxbox("--state " + state + " provision --config " + dir + "/box.conf --household 7");
    ASSERT_EQ(r.code, 0) << r.out;
    auto dev = open();
    ASSERT_TRUE(dev);
    uint8_t user[276];
    ASSERT_EQ(dev->userInfo(user), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(user) + 24),
              "\xB1\xB1\xBE\xA9\xB2\xE2\xCA\xD4\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE");  // GBK
    EXPECT_EQ(emu::getDate(user + 257), 20301231);
    // The single limit 1000.50 is expected back as 100050, a whole number of hundredths.
    EXPECT_EQ(emu::getLE32(user + 264), 100050u);
    uint8_t count, area[292];
    ASSERT_EQ(dev->taxInfo(&count, area), 0);
    ASSERT_EQ(count, 2);
    // The test reads the second item at offset 2 + 48: its first field must be 4, and its rate of
    // 13 is expected as 1300.
    EXPECT_EQ(area[2 + 48], 4);
    EXPECT_EQ(emu::getLE16(area + 2 + 48 + 6), 1300);
    uint16_t n;
    uint8_t bills[202];
    ASSERT_EQ(dev->billIds(&n, bills), 0);
    EXPECT_EQ(n, 2);
    uint8_t roll[20];
    ASSERT_EQ(dev->dispense(roll), 0);
    // Ten BCD bytes give twenty digits, so the twelve-digit code 144031900222 comes back
    // left-padded with eight zeros. The range start 501 follows at offset 12.
    EXPECT_EQ(emu::bcdToDigits(roll, 10), "00000000144031900222");
    EXPECT_EQ(emu::getLE32(roll + 12), 501u);

    Outcome show = taxbox("--state " + state + " show");
    EXPECT_EQ(show.code, 0);
    // The show output is searched for the name in UTF-8, while the device record checked above
    // holds it in GBK.
    EXPECT_NE(show.out.find("北京测试有限公司"), std::string::npos) << show.out;
}

TEST_F(Taxbox, BadInputIsRefusedAndCreatesNothing) {
    struct Case {
        const char* args;
        int code;
    } cases[] = {
        {"provision --id X1", 2},                                       // no name
        {"provision --name A --id X1 --deadline 20301301", 2},          // no such month
        {"provision --name A --id X1 --roll 1234:5-1", 2},              // short code, reversed range
        {"provision --name A --id X1 --item 1:0101:3%:\xF0\x9F\x98\x80", 2},  // emoji: not GBK
        {"provision --name A --id X1 --single-limit 12.345", 2},
        {"provision --name A --id X1 --office-key 00", 2},
        {"provision --name A --id X1 --config /nonexistent", 2},
        {"provision --name A --id X1 --color red", 2},
        {"show", 1},  // no device yet
        {"frobnicate", 1},
    };
    // Every case runs against the same path and must leave no state file. A case that wrongly
    // created one would also show up as a failure in every later case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = taxbox("--state " + state + " " + c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_FALSE(std::filesystem::exists(state));
    }
    ASSERT_EQ(taxbox("--state " + state + " provision --name A --id X1").code, 0);
    // A second provision over an existing state is refused with code 1 and the word "exists",
    // whatever name and id it carries.
    Outcome again = taxbox("--state " + state + " provision --name B --id X2");
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.out.find("exists"), std::string::npos);
}

TEST_F(Taxbox, DemoDevice) {
    Outcome r = taxbox("--home " + dir + " demo");
    ASSERT_EQ(r.code, 0) << r.out;
    // With --home, the state lands at Data/taxbox.db under that directory, so the test points
    // state there before opening it.
    state = dir + "/Data/taxbox.db";
    auto dev = open();
    ASSERT_TRUE(dev);
    uint8_t st, count, area[292], roll[20];
    ASSERT_EQ(dev->status(&st), 0);
    EXPECT_EQ(st, 4);
    ASSERT_EQ(dev->taxInfo(&count, area), 0);
    EXPECT_EQ(count, 3);
    // The demo device's first dispense gives 1-100 and the next dispense to storage gives 101-200.
    // A third dispense to storage is expected to fail with kNoRollOnUserCard.
    ASSERT_EQ(dev->dispense(roll), 0);
    EXPECT_EQ(emu::getLE32(roll + 12), 1u);
    EXPECT_EQ(emu::getLE32(roll + 16), 100u);
    ASSERT_EQ(dev->dispenseToStorage(roll), 0);
    EXPECT_EQ(emu::getLE32(roll + 12), 101u);
    EXPECT_EQ(emu::getLE32(roll + 16), 200u);
    EXPECT_EQ(dev->dispenseToStorage(roll), emu::kNoRollOnUserCard);
}

TEST_F(Taxbox, FaultsReachTheDevice) {
    ASSERT_EQ(taxbox("--state " + state + " provision --name A --id X1 --roll 144031900111:1-10").code, 0);
    // The device stays open while the command line sets faults, so each check shows that an open
    // device picks up faults written to its state later.
    auto dev = open();
    ASSERT_TRUE(dev);
    uint8_t st, roll[20];
    ASSERT_EQ(taxbox("--state " + state + " fault read-fail").code, 0);
    // read-fail fires once: the next status call fails with kReadFail and the one after it
    // succeeds.
    EXPECT_EQ(dev->status(&st), emu::kReadFail);
    EXPECT_EQ(dev->status(&st), 0);
    ASSERT_EQ(taxbox("--state " + state + " fault refuse 59").code, 0);
    EXPECT_EQ(dev->dispense(roll), 59);
    ASSERT_EQ(taxbox("--state " + state + " fault card-full 2").code, 0);
    ASSERT_EQ(taxbox("--state " + state + " fault crash-after-issue").code, 0);
    emu::Faults f = dev->faults();
    EXPECT_EQ(f.cardFull, 2);
    EXPECT_TRUE(f.crashAfterIssue);
    ASSERT_EQ(taxbox("--state " + state + " fault clear").code, 0);
    f = dev->faults();
    EXPECT_EQ(f.cardFull, 0);
    EXPECT_FALSE(f.crashAfterIssue);
    // A refusal code of zero is rejected, as is an unknown fault name, both with the usage code 2.
    EXPECT_EQ(taxbox("--state " + state + " fault refuse 0").code, 2);
    EXPECT_EQ(taxbox("--state " + state + " fault melt").code, 2);
    // A card fault with the code the box answers instead of its full-card code.
    ASSERT_EQ(taxbox("--state " + state + " fault card-full 1 230").code, 0);
    f = dev->faults();
    EXPECT_EQ(f.cardFull, 1);
    EXPECT_EQ(f.cardFaultCode, 230);
    // A card fault code of 0 is rejected. card-full given without a code sets the stored code back
    // to 0.
    EXPECT_EQ(taxbox("--state " + state + " fault card-full 1 0").code, 2);
    ASSERT_EQ(taxbox("--state " + state + " fault card-full 1").code, 0);
    EXPECT_EQ(dev->faults().cardFaultCode, 0);
}

TEST_F(Taxbox, ClockRollsAndPurchaseData) {
    ASSERT_EQ(taxbox("--state " + state + " provision --name A --id X1").code, 0);
    // The single quotes keep the date and time together as one shell argument.
    ASSERT_EQ(taxbox("--state " + state + " clock '2025-03-04 05:06:07'").code, 0);
    EXPECT_EQ(taxbox("--state " + state + " clock 'yesterday'").code, 2);
    auto dev = open();
    uint8_t dt[8];
    ASSERT_EQ(dev->dateTime(dt), 0);
    // Only six BCD bytes are compared, twelve digits that stop at the minutes.
    EXPECT_EQ(emu::bcdToDigits(dt, 6), "202503040506");

    ASSERT_EQ(taxbox("--state " + state + " add-roll 144031900333 1 20").code, 0);
    // The range 10-30 overlaps the roll 1-20 added just before for the same code, so it is refused
    // with code 1.
    EXPECT_EQ(taxbox("--state " + state + " add-roll 144031900333 10 30").code, 1);  // overlap

    Outcome p = taxbox("--state " + state + " purchase 144031900444 1 50");
    ASSERT_EQ(p.code, 0);
    ASSERT_EQ(p.out.size(), 45u) << p.out;  // 22 bytes in hex + newline
    std::string bytes;
    // Each pair of hex digits is turned back into one byte, and the 22 bytes are handed to the
    // device's buyInvoice.
    for (size_t i = 0; i < 44; i += 2) bytes += static_cast<char>(std::stoi(p.out.substr(i, 2), nullptr, 16));
    EXPECT_EQ(dev->buyInvoice(reinterpret_cast<const uint8_t*>(bytes.data()), 22), 0);
    Outcome key = taxbox("--state " + state + " pubkey");
    EXPECT_NE(key.out.find("BEGIN PUBLIC KEY"), std::string::npos);
}

TEST_F(Taxbox, ServeRefusesWhatItCannotServe) {
    ASSERT_EQ(taxbox("--state " + state + " provision --name A --id X1").code, 0);
    std::ofstream(dir + "/plain") << "x";
    struct Case {
        std::string args;
        int code;
        const char* says;
    } cases[] = {
        {"serve", 2, "--tty PATH"},
        {"serve --tty", 2, "--tty PATH"},
        {"serve --pty --tty /dev/ttyS0", 2, "--tty PATH"},
        {"serve --tty /dev/ttyS0@fast", 2, "bad serial port"},
        {"serve --tty /dev/no-such-tty", 1, "No such file"},
        {"serve --tty " + dir + "/plain", 1, "not a terminal"},
    };
    // Each case must exit with its code and name the problem in its output. Argument errors exit
    // with 2, and ports that cannot be opened exit with 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = taxbox("--state " + state + " " + c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // serve --pty with a state path that does not exist exits with 1.
    EXPECT_EQ(taxbox("--state " + dir + "/missing.db serve --pty").code, 1);  // no device to serve
}
