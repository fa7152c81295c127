/*
 * Exercises the emulated tax box directly through emu::Device, with the DeviceTest fixture
 * supplying the open device, its state path and helpers that provision, dispense, issue, refund,
 * set the clock and collect streamed records. Each test compares device return codes with the emu
 * constants and reads the records the device produces by byte offset, as little-endian integers,
 * BCD digits and packed dates. Most tests depend on call order: numbers, rolls, declarations and
 * injected faults carry over from one call to the next within a test, while IssueRules rebuilds
 * the device for every row. The last tests cover raw RSA signing with the card key and how the
 * state file is created and opened.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <functional>

#include "tests/device_emulator/fixture.h"

using namespace fx;
using emu::getLE32;
using emu::getLE16;

namespace {

// One issue rule: an optional setup, the invoice lines and household sent, and the expected device
// code.
struct IssueCase {
    const char* name;
    std::function<void(DeviceTest&)> setup;  // runs after the first roll was dispensed
    std::vector<Line> lines;
    int household;
    int expected;
};

}  // namespace

// Re-exports DeviceTest's protected helpers, so setup lambdas that receive a DeviceTest& can
// static_cast it to IssueRules and call them; run passes *this, so the cast always names the real
// object.
class IssueRules : public DeviceTest {
public:
    // setup runs first, so it can issue earlier invoices or move the clock before the checked
    // issue.
    void run(const IssueCase& c) {
        if (c.setup) c.setup(*this);
        EXPECT_EQ(issue(c.lines, nullptr, c.household), c.expected) << c.name;
    }
    friend struct IssueCase;
    using DeviceTest::at;
    using DeviceTest::dev;
    using DeviceTest::issue;
    using DeviceTest::make;
};

TEST_F(IssueRules, RefusalsAndAcceptance) {
    // Limits read from the rows: 60000 + 40000 = 100000 is accepted while 100001 is refused, so
    // the single limit applies to the sum of the lines; 0xFFFFFFFF + 2 wraps 32 bits and is
    // refused as overflow, not as over the limit.
    std::vector<IssueCase> cases = {
        {"accepted", nullptr, {{1, 1000}, {2, 500}}, 0, 0},
        {"line without tax item counts under the first item", nullptr, {{0, 1000}}, 0, 0},
        {"registered household", nullptr, {{1, 100}}, 345, 0},
        {"zero amount", nullptr, {{1, 0}, {2, 0}}, 0, emu::kZeroAmount},
        {"unknown tax item", nullptr, {{3, 100}}, 0, emu::kBadTaxItem},
        {"unknown household", nullptr, {{1, 100}}, 13, emu::kBadHousehold},
        {"over single limit", nullptr, {{1, 100001}}, 0, emu::kOverSingleLimit},
        {"exactly the single limit", nullptr, {{1, 60000}, {2, 40000}}, 0, 0},
        {"amount overflows 32 bits", nullptr, {{1, 0xFFFFFFFFu}, {2, 2}}, 0, emu::kOverflow},
        {"too many lines", nullptr, std::vector<Line>(29, Line{1, 1}), 0, emu::kBadLength},
        {"over monthly limit",
         [](DeviceTest& t) {
             // Two accepted invoices of 100000 leave less than 50001 of room in the month.
             auto& s = static_cast<IssueRules&>(t);
             ASSERT_EQ(s.issue({{1, 100000}}), 0);
             ASSERT_EQ(s.issue({{1, 100000}}), 0);
         },
         {{1, 50001}}, 0, emu::kOverMonthLimit},
        {"monthly limit restarts in a new month",
         [](DeviceTest& t) {
             auto& s = static_cast<IssueRules&>(t);
             ASSERT_EQ(s.issue({{1, 100000}}), 0);
             ASSERT_EQ(s.issue({{1, 100000}}), 0);
             // Moving to 2025-07-01 starts a new month, so 60000 is accepted after the same
             // 200000.
             s.at(2025, 7, 1);
         },
         {{1, 60000}}, 0, 0},
        {"past the invoicing deadline", [](DeviceTest& t) { static_cast<IssueRules&>(t).at(2031, 1, 1); },
         {{1, 100}}, 0, emu::kPastDeadline},
        {"roll used up, another on the user card",
         [](DeviceTest& t) {
             auto& s = static_cast<IssueRules&>(t);
             // The 100 issues use up the dispensed roll; the next issue gets kNoDispensed, not
             // kUsedUp, because a roll still waits on the user card.
             for (int i = 0; i < 100; ++i) ASSERT_EQ(s.issue({{1, 1}}), 0);
         },
         {{1, 100}}, 0, emu::kNoDispensed},
    };
    for (const IssueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for every row, so invoices issued by one row's setup do not count against the
        // next row's limits.
        make(provision());
        dispense();
        run(c);
    }
}

TEST_F(DeviceTest, UninitialisedBoxRefusesAndInitialisesOnce) {
    emu::Provision p = provision();
    // Provisioned without initialisation: status reads 1 and operations refuse with
    // kNotInitialised until initialise runs once; after that status reads 4.
    p.initialise = false;
    make(p);
    uint8_t st = 0, roll[20], user[276];
    ASSERT_EQ(dev->status(&st), 0);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(dev->dispense(roll), emu::kNotInitialised);
    EXPECT_EQ(dev->userInfo(user), emu::kNotInitialised);
    EXPECT_EQ(issue({{1, 100}}), emu::kNotInitialised);
    EXPECT_EQ(dev->initialise(), 0);
    EXPECT_EQ(dev->initialise(), emu::kAlreadyInitialised);
    ASSERT_EQ(dev->status(&st), 0);
    EXPECT_EQ(st, 4);
    ASSERT_EQ(dev->userInfo(user), 0);
    // The taxpayer id is a zero-terminated string at offset 232 of the 276-byte user record.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(user) + 232), "91110108MA01TEST01");
}

TEST_F(DeviceTest, EverythingUsedUpGivesStatus2AndCode35) {
    emu::Provision p = provision();
    // A single roll, 1-2: issuing 1 and voiding 2 spends every number, which gives status 2 and
    // kUsedUp from issue, invoiceCode and currentNumber.
    p.rolls = {{kCode, 1, 2}};
    make(p);
    dispense();
    ASSERT_EQ(issue({{1, 1}}), 0);
    ASSERT_EQ(dev->voidInvoice(2), 0);
    uint8_t st = 0, code[12];
    uint32_t no;
    ASSERT_EQ(dev->status(&st), 0);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(issue({{1, 1}}), emu::kUsedUp);
    EXPECT_EQ(dev->invoiceCode(code), emu::kUsedUp);
    EXPECT_EQ(dev->currentNumber(&no), emu::kUsedUp);
}

TEST_F(DeviceTest, IssueResultAndNumbering) {
    uint8_t code[12];
    uint32_t cur = 0;
    // No roll has been dispensed yet, so there is no code to report.
    EXPECT_EQ(dev->invoiceCode(code), emu::kNoDispensed);
    dispense();
    ASSERT_EQ(dev->invoiceCode(code), 0);
    EXPECT_EQ(emu::bcdToDigits(code, 10), kCode);
    ASSERT_EQ(dev->currentNumber(&cur), 0);
    EXPECT_EQ(cur, 1u);

    std::string rec = invoice({{1, 1250}, {7, 250}});
    uint8_t res[248];
    // Result layout: number at 0, 8 BCD bytes at 4, a zero-terminated name at 12, the taxpayer id
    // at 212 for 18 bytes, 8 non-zero bytes at 232, and the issue time as 7 BCD bytes at 240.
    ASSERT_EQ(dev->makeInvoice(u8(rec), res), 0);
    EXPECT_EQ(getLE32(res), 1u);
    EXPECT_EQ(emu::bcdToDigits(res + 4, 8), "0000112233445566");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(res) + 12), "\xD6\xD0\xCE\xC4 Co");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(res) + 212, 18), "91110108MA01TEST01");
    EXPECT_EQ(emu::bcdToDigits(res + 240, 7), "20250615100000");
    EXPECT_NE(std::string(reinterpret_cast<char*>(res) + 232, 8), std::string(8, '\0'));
    ASSERT_EQ(dev->currentNumber(&cur), 0);
    EXPECT_EQ(cur, 2u);

    // The invoice stream gives back what was issued.
    int rc;
    auto recs = collect([&](const emu::Emit& e) { return dev->invoicesByNumber(1, 1, e); }, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(recs.size(), 1u);
    const uint8_t* r = u8(recs[0]);
    // The stream record starts with a big-endian packed time: year minus 2000 from bit 20, month
    // in bits 16-19, day in bits 11-15 and hour in bits 6-10, giving 25, 6, 15 and 10 for
    // 2025-06-15 10:00.
    uint32_t packed = emu::getBE32(r);
    EXPECT_EQ(packed >> 20, 25u);
    EXPECT_EQ((packed >> 16) & 15, 6u);
    EXPECT_EQ((packed >> 11) & 31, 15u);
    EXPECT_EQ((packed >> 6) & 31, 10u);
    EXPECT_EQ(getLE32(r + 4), 1u);
    // Byte 8 is 1 for this invoice and 2 for the red invoice in RefundRules; offset 12 holds the
    // total, 1250 + 250 = 1500, and offset 16 repeats the 8 bytes at offset 232 of the issue
    // result.
    EXPECT_EQ(r[8], 1);
    EXPECT_EQ(getLE32(r + 12), 1500u);
    EXPECT_EQ(std::memcmp(r + 16, res + 232, 8), 0);
}

TEST_F(DeviceTest, RefundRules) {
    dispense();
    uint32_t a, b, c, red;
    // The first refund that succeeds below becomes red invoice 5.
    ASSERT_EQ(issue({{1, 5000}}, &a), 0);   // 1
    ASSERT_EQ(issue({{1, 8000}}, &b), 0);   // 2
    ASSERT_EQ(dev->voidInvoice(3), 0);      // 3 void
    ASSERT_EQ(issue({{1, 60000}}, &c), 0);  // 4

    // Rows run in order against one device: "accepted" refunds a before "already refunded" tries
    // it again, and number 5 exists only once "accepted" has issued it; refunding all 60000 of c
    // stays within the original yet breaks the monthly refund limit.
    struct Case {
        const char* name;
        uint32_t no, fen;
        int expected;
    } cases[] = {
        {"void invoice", 3, 100, emu::kAlreadyVoid},
        {"never issued number of own roll", 50, 100, emu::kNoSuchInvoice},
        {"more than the original", a, 5001, emu::kOverSingleLimit},
        {"zero", a, 0, emu::kZeroAmount},
        {"over monthly refund limit", c, 60000, emu::kOverRefundLimit},
        {"accepted", a, 5000, 0},
        {"already refunded", a, 5000, emu::kAlreadyRefunded},
        {"refund of a red invoice", 5, 100, emu::kNoSuchInvoice},
        {"number from outside this box", 99999999, 100, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(refund(k.no, k.fen, &red), k.expected);
    }
    int rc;
    // Red invoice 5 has kind 2, the refunded number a at offset 24, and the refunded amount at 12.
    auto recs = collect([&](const emu::Emit& e) { return dev->invoicesByNumber(5, 5, e); }, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(u8(recs[0])[8], 2);
    EXPECT_EQ(getLE32(u8(recs[0]) + 24), a);
    EXPECT_EQ(getLE32(u8(recs[0]) + 12), 5000u);
}

TEST_F(DeviceTest, VoidRules) {
    dispense();
    uint32_t n;
    ASSERT_EQ(issue({{1, 100}}, &n), 0);
    // Only the current unissued number can be voided: after issuing 1, 5 is ahead of it and 1 is
    // already issued, so only 2 is accepted, once, and the current number moves to 3.
    EXPECT_EQ(dev->voidInvoice(5), emu::kBadNumber);  // not the current number
    EXPECT_EQ(dev->voidInvoice(n), emu::kBadNumber);  // an issued invoice
    EXPECT_EQ(dev->voidInvoice(2), 0);
    EXPECT_EQ(dev->voidInvoice(2), emu::kAlreadyVoid);
    uint32_t cur;
    ASSERT_EQ(dev->currentNumber(&cur), 0);
    EXPECT_EQ(cur, 3u);
}

TEST_F(DeviceTest, DistributionRules) {
    uint8_t roll[20];
    // dispenseById takes a sub-range of one roll onto the card; a reversed range, or one crossing
    // from the first roll into the second, is refused.
    EXPECT_EQ(dev->dispenseById(roll, 20, 10), emu::kBadNumber);
    EXPECT_EQ(dev->dispenseById(roll, 150, 250), emu::kBadNumber);  // crosses rolls
    ASSERT_EQ(dev->dispenseById(roll, 21, 40), 0);
    EXPECT_EQ(emu::bcdToDigits(roll, 10), kCode);
    EXPECT_EQ(getLE32(roll + 12), 21u);
    EXPECT_EQ(getLE32(roll + 16), 40u);
    // Refused while the card still holds part of a roll.
    EXPECT_EQ(dev->dispense(roll), emu::kCardHasInvoices);

    // Memory: the rest of the user card, then nothing.
    ASSERT_EQ(dev->dispenseToStorage(roll), 0);  // 101-200 (first roll on the card: 1-20)
    EXPECT_EQ(getLE32(roll + 12), 1u);
    EXPECT_EQ(getLE32(roll + 16), 20u);
    // The next two calls move 41-100 and then 101-200 into memory; after that nothing is left on
    // the user card.
    ASSERT_EQ(dev->dispenseToStorage(roll), 0);
    ASSERT_EQ(dev->dispenseToStorage(roll), 0);
    EXPECT_EQ(dev->dispenseToStorage(roll), emu::kNoRollOnUserCard);
    EXPECT_EQ(dev->dispense(roll), emu::kCardHasInvoices);

    int rc;
    // Lists the card's roll first, then memory in the order it was filled.
    auto rolls = collect([&](const emu::Emit& e) { return dev->dispensedRolls(e); }, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(rolls.size(), 4u);  // card 21-40, memory 1-20, 41-100, 101-200
    EXPECT_EQ(getLE32(u8(rolls[0]) + 12), 21u);
    EXPECT_EQ(getLE32(u8(rolls[3]) + 16), 200u);

    // Issuing empties the card's roll, then continues from memory in order.
    for (uint32_t want = 21; want <= 40; ++want) {
        uint32_t n;
        ASSERT_EQ(issue({{1, 1}}, &n), 0);
        ASSERT_EQ(n, want);
    }
    uint32_t n;
    ASSERT_EQ(issue({{1, 1}}, &n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(dev->dispense(roll), emu::kNoRollOnUserCard);
}

TEST_F(DeviceTest, MemoryHoldsEightRolls) {
    emu::Provision p = provision();
    p.rolls.clear();
    // Nine rolls of ten numbers, 1-10 through 81-90; eight fit in memory and the ninth is refused
    // with kMemoryFull.
    for (uint32_t i = 0; i < 9; ++i) p.rolls.push_back({kCode, i * 10 + 1, i * 10 + 10});
    make(p);
    uint8_t roll[20];
    for (int i = 0; i < 8; ++i) ASSERT_EQ(dev->dispenseToStorage(roll), 0);
    EXPECT_EQ(dev->dispenseToStorage(roll), emu::kMemoryFull);
}

TEST_F(DeviceTest, DayTradeAndRollSummaryMatchIssues) {
    dispense();
    ASSERT_EQ(issue({{1, 1000}, {2, 200}}), 0);  // 1
    ASSERT_EQ(issue({{7, 300}}), 0);             // 2
    // Invoices 1 and 2 fall on 2025-06-15; refund 3, void 4 and invoice 5 fall on 06-16, which
    // makes two day records.
    at(2025, 6, 16);
    ASSERT_EQ(refund(1, 1200), 0);  // 3
    ASSERT_EQ(dev->voidInvoice(4), 0);
    ASSERT_EQ(issue({{0, 50}}), 0);  // 5: no tax item -> first slot

    int rc;
    auto days = collect([&](const emu::Emit& e) { return dev->dayTrade(20250601, 20250630, e); }, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(days.size(), 2u);
    // Day record: date at 0, issued count at 4, refund count at 6, void count at 8, then a 4-byte
    // amount per tax-item slot from 16 and the refund total at 40; item 7 is the third provisioned
    // item, so its amount sits at 24.
    const uint8_t* d1 = u8(days[0]);
    EXPECT_EQ(emu::getDate(d1), 20250615);
    EXPECT_EQ(getLE16(d1 + 4), 2);
    EXPECT_EQ(getLE32(d1 + 16), 1000u);  // item 1 (slot 1)
    EXPECT_EQ(getLE32(d1 + 20), 200u);   // item 2
    EXPECT_EQ(getLE32(d1 + 24), 300u);   // item 7
    const uint8_t* d2 = u8(days[1]);
    EXPECT_EQ(getLE16(d2 + 4), 1);
    EXPECT_EQ(getLE16(d2 + 6), 1);
    EXPECT_EQ(getLE16(d2 + 8), 1);
    // Invoice 5 had no tax item and is counted in the first slot.
    EXPECT_EQ(getLE32(d2 + 16), 50u);
    EXPECT_EQ(getLE32(d2 + 40), 1200u);

    // A range with no trade gives rc 0 and no records, not an error.
    auto none = collect([&](const emu::Emit& e) { return dev->dayTrade(20250101, 20250131, e); }, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(none.empty());

    uint8_t g[40];
    // Any number of the roll selects it, and 77 was never issued; the summary holds first and last
    // number at 12 and 16, the issued (1, 2, 5), refunded and voided counts at 20-22, the issued
    // total 1000 + 200 + 300 + 50 = 1550 at 24, refunds of 1200 at 28, and the first and last
    // dates at 32 and 36.
    ASSERT_EQ(dev->rollSummary(77, g), 0);
    EXPECT_EQ(getLE32(g + 12), 1u);
    EXPECT_EQ(getLE32(g + 16), 100u);
    EXPECT_EQ(g[20], 3);
    EXPECT_EQ(g[21], 1);
    EXPECT_EQ(g[22], 1);
    EXPECT_EQ(getLE32(g + 24), 1550u);
    EXPECT_EQ(getLE32(g + 28), 1200u);
    EXPECT_EQ(emu::getDate(g + 32), 20250615);
    EXPECT_EQ(emu::getDate(g + 36), 20250616);
    EXPECT_EQ(dev->rollSummary(150, g), emu::kNoSuchInvoice);  // still on the user card

    auto details = collect([&](const emu::Emit& e) { return dev->detailsByNumber(1, 1, e); }, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(details.size(), 1u);
    // A detail record is 242 bytes plus 32 per line, two lines here; the total is at 24 and a
    // zero-terminated payer name at 42.
    ASSERT_EQ(details[0].size(), 242u + 2 * 32);
    EXPECT_EQ(getLE32(u8(details[0]) + 24), 1200u);
    EXPECT_EQ(std::string(details[0].data() + 42), "payer");
    // Empty ranges give a different code on each stream: kNoValidData for details, kNoInvoiceData
    // by date, kNoSuchInvoice by number.
    collect([&](const emu::Emit& e) { return dev->detailsByNumber(90, 99, e); }, &rc);
    EXPECT_EQ(rc, emu::kNoValidData);
    collect([&](const emu::Emit& e) { return dev->invoicesByDate(20250101, 20250102, e); }, &rc);
    EXPECT_EQ(rc, emu::kNoInvoiceData);
    collect([&](const emu::Emit& e) { return dev->invoicesByNumber(90, 99, e); }, &rc);
    EXPECT_EQ(rc, emu::kNoSuchInvoice);
}

TEST_F(DeviceTest, CardDeclarationWithCardChangeAndTaxPaidWriteBack) {
    dispense();
    ASSERT_EQ(issue({{1, 1000}}), 0);
    ASSERT_EQ(refund(1, 400), 0);
    // 1000 issued and 400 refunded on 2025-06-15, then the clock moves to 06-20.
    at(2025, 6, 20);

    EXPECT_EQ(dev->writeDeclare(20250621), emu::kDeclareAfterToday);
    emu::Faults f;
    // cardFull = 2 makes the write and the first resume each meet a full card; the second resume
    // completes, and a third finds nothing pending.
    f.cardFull = 2;
    std::string err;
    ASSERT_TRUE(dev->setFaults(f, &err));
    EXPECT_EQ(dev->writeDeclare(20250619), emu::kCardFull);
    EXPECT_EQ(dev->resumeWrite(), emu::kChangedCardFull);  // the new card is full too
    EXPECT_EQ(dev->resumeWrite(), 0);
    EXPECT_EQ(dev->resumeWrite(), emu::kCancelled);  // nothing pending any more
    // Once 06-19 is declared, the same day is refused, and so is any earlier one.
    EXPECT_EQ(dev->writeDeclare(20250619), emu::kAlreadyDeclared);
    EXPECT_EQ(dev->writeDeclare(20250618), emu::kDeclareBeforeLast);

    uint8_t rec[224];
    // Declaration record: card number as 8 BCD bytes, period start (the first issue) at 8 and end
    // at 12, the totals 1000 and 400 at 80 and 84, and a byte at 88 that is 1 until the tax office
    // writes back and 2 after.
    ASSERT_EQ(dev->declareData(20250619, rec), 0);
    EXPECT_EQ(emu::bcdToDigits(rec, 8), "0000880012345678");
    EXPECT_EQ(emu::getDate(rec + 8), 20250615);
    EXPECT_EQ(emu::getDate(rec + 12), 20250619);
    EXPECT_EQ(getLE32(rec + 16), 1u);
    EXPECT_EQ(getLE16(rec + 20), 1);
    EXPECT_EQ(rec[24], 1);
    EXPECT_EQ(rec[26], 7);
    EXPECT_EQ(getLE32(rec + 80), 1000u);
    EXPECT_EQ(getLE32(rec + 84), 400u);
    EXPECT_EQ(rec[88], 1);
    uint8_t x = 0;
    // Byte 221 is the XOR of bytes 0 to 220.
    for (int i = 0; i < 221; ++i) x ^= rec[i];
    EXPECT_EQ(rec[221], x);
    // Bytes 89-92 are a 4-byte MAC over the first 89 bytes under the key passed to mac4.
    EXPECT_EQ(emu::mac4("0123456789abcdef", std::string(reinterpret_cast<char*>(rec), 89)),
              std::string(reinterpret_cast<char*>(rec) + 89, 4));

    // Supervision from the card is refused until officeReturn writes back the payment, which also
    // puts its deadline at offset 257 of the user record.
    EXPECT_EQ(dev->superviseFromCard(), emu::kNotTaxPaid);
    ASSERT_TRUE(dev->officeReturn(20261231, &err)) << err;
    EXPECT_EQ(dev->superviseFromCard(), 0);
    ASSERT_EQ(dev->declareData(20250619, rec), 0);
    EXPECT_EQ(rec[88], 2);
    uint8_t user[276];
    ASSERT_EQ(dev->userInfo(user), 0);
    EXPECT_EQ(emu::getDate(user + 257), 20261231);

    // Cancelling a pending write records nothing.
    at(2025, 6, 25);
    // A new full-card fault on a later day: after cancelWrite nothing is pending, and 06-24 can be
    // written again because the cancelled write recorded nothing.
    f.cardFull = 1;
    ASSERT_TRUE(dev->setFaults(f, &err));
    EXPECT_EQ(dev->writeDeclare(20250624), emu::kCardFull);
    EXPECT_EQ(dev->cancelWrite(), 0);
    EXPECT_EQ(dev->resumeWrite(), emu::kCancelled);
    EXPECT_EQ(dev->writeDeclare(20250624), 0);
}

TEST_F(DeviceTest, CheckDataWritesAndCardChange) {
    // With nothing issued the write gives kNoValidData, as does a date range that holds no
    // invoices.
    EXPECT_EQ(dev->writeCheck(), emu::kNoValidData);
    dispense();
    ASSERT_EQ(issue({{1, 100}}), 0);
    EXPECT_EQ(dev->writeCheckByDate(20250101, 20250131), emu::kNoValidData);
    emu::Faults f;
    f.cardFull = 1;
    std::string err;
    ASSERT_TRUE(dev->setFaults(f, &err));
    // One full card: the write asks for a restart, resumeWrite completes it, and a plain
    // writeCheck then succeeds.
    EXPECT_EQ(dev->writeCheckByDate(20250601, 20250630), emu::kCardFullRestart);
    EXPECT_EQ(dev->resumeWrite(), 0);
    EXPECT_EQ(dev->writeCheck(), 0);
}

TEST_F(DeviceTest, NetworkDeclarationStreamsAndMonitoringWriteBack) {
    uint32_t count = 7;
    int rc;
    // Before any invoice the detail stream has nothing and answers kNoValidData.
    collect([&](const emu::Emit& e) { return dev->netDetails(20250614, &count, e); }, &rc);
    EXPECT_EQ(rc, emu::kNoValidData);
    dispense();
    ASSERT_EQ(issue({{1, 1000}}), 0);
    ASSERT_EQ(issue({{2, 2000}}), 0);
    at(2025, 6, 16);
    ASSERT_EQ(issue({{1, 500}}), 0);  // after the declared day

    uint8_t buf[260];
    ASSERT_EQ(dev->netSummary(20250615, buf), 0);
    // The buffer starts with a little-endian length, 93, then the record; offset 80 of the record
    // sums the two invoices of 06-15, 1000 + 2000 = 3000, leaving out the 500 of 06-16.
    ASSERT_EQ(getLE32(buf), 93u);
    EXPECT_EQ(getLE32(buf + 4 + 80), 3000u);

    auto use = collect([&](const emu::Emit& e) { return dev->netInvoiceUse(20250615, 20250615, e); }, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(use.size(), 1u);
    // Byte 20 of the use record counts the day's two invoices.
    EXPECT_EQ(u8(use[0])[20], 2);
    auto days = collect([&](const emu::Emit& e) { return dev->netDayTrade(20250615, e); }, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(days.size(), 1u);
    auto det = collect([&](const emu::Emit& e) { return dev->netDetails(20250615, &count, e); }, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(det.size(), 2u);

    // A server refusal leaves the period open: the summary may be asked for again.
    ASSERT_EQ(dev->netSummary(20250615, buf), 0);

    // makeMonitor builds a 37-byte supervision message with deadline 20271231 and monthly limit
    // 300000; superviseFromServer takes it behind a 4-byte little-endian length.
    std::string m = dev->makeMonitor(20250615, 20271231, 0, 300000, 0);
    ASSERT_EQ(m.size(), 37u);
    std::string wrapped(4, '\0');
    emu::putLE32(reinterpret_cast<uint8_t*>(&wrapped[0]), 37);
    std::string bad = wrapped + m;
    // Flipping one bit of the body fails its MAC; a length of 36 is refused as a malformed message
    // instead.
    bad[4 + 20] ^= 1;  // tampered limit
    EXPECT_EQ(dev->superviseFromServer(u8(bad)), emu::kTaxCardMac);
    std::string shortBuf = bad;
    emu::putLE32(reinterpret_cast<uint8_t*>(&shortBuf[0]), 36);
    EXPECT_EQ(dev->superviseFromServer(u8(shortBuf)), emu::kBadSupervise);
    EXPECT_EQ(dev->superviseFromServer(u8(wrapped + m)), 0);

    uint8_t user[276];
    ASSERT_EQ(dev->userInfo(user), 0);
    // The accepted message writes the deadline to offset 257 and the monthly limit to offset 268
    // of the user record.
    EXPECT_EQ(emu::getDate(user + 257), 20271231);
    EXPECT_EQ(getLE32(user + 268), 300000u);
    EXPECT_EQ(getLE32(user + 264), 100000u);  // 0 keeps the limit
    // Only supervision closes the period, so the same day's summary is now refused.
    EXPECT_EQ(dev->netSummary(20250615, buf), emu::kAlreadyDeclared);
    // The next period starts after the declared day.
    det = collect([&](const emu::Emit& e) { return dev->netDetails(20250616, &count, e); }, &rc);
    ASSERT_EQ(rc, 0);
    // The 500 invoice of 06-16 is the only one left for the next period.
    EXPECT_EQ(count, 1u);
}

TEST_F(DeviceTest, UserCardUpdateKeepsWhatTheTaxAuthorityWroteBack) {
    uint8_t user[276];
    ASSERT_EQ(dev->updateUserInfo(), 0);  // nothing written back yet: the card's record as it is
    ASSERT_EQ(dev->userInfo(user), 0);
    const int cardDeadline = emu::getDate(user + 257);
    const uint32_t cardMonth = getLE32(user + 268);

    // A server supervision that raises the deadline to 20270301 and the monthly limit to 5000
    // above the card's value.
    std::string m = dev->makeMonitor(0, 20270301, 0, cardMonth + 5000, 0);
    std::string wrapped(4, '\0');
    emu::putLE32(reinterpret_cast<uint8_t*>(&wrapped[0]), 37);
    ASSERT_EQ(dev->superviseFromServer(u8(wrapped + m)), 0);
    ASSERT_NE(cardDeadline, 20270301);

    // "更新用户信息" afterwards takes the registration from the user card but not its older
    // deadline and limits.
    ASSERT_EQ(dev->updateUserInfo(), 0);
    ASSERT_EQ(dev->userInfo(user), 0);
    // The deadline and limit stay those the server wrote back, while the card number still comes
    // from the card.
    EXPECT_EQ(emu::getDate(user + 257), 20270301);
    EXPECT_EQ(getLE32(user + 268), cardMonth + 5000);
    EXPECT_EQ(emu::bcdToDigits(user, 8), "0000880012345678");
}

TEST_F(DeviceTest, NaturalMonthCycleNeedsAFinishedMonth) {
    // Cycle 1 needs a finished month: on 2025-07-03 a summary for 07-02 is refused, while one for
    // 06-30 falls in the finished June.
    ASSERT_EQ(dev->setCycle(1), 0);
    at(2025, 7, 3);
    uint8_t buf[260];
    EXPECT_EQ(dev->netSummary(20250702, buf), emu::kMonthNotEnded);
    EXPECT_EQ(dev->netSummary(20250630, buf), 0);
}

TEST_F(DeviceTest, PurchaseWrittenToUserCard) {
    // A 22-byte purchase of numbers 1-50 under the given code; a length one byte short is refused,
    // and a flipped byte 12 fails the user-card MAC.
    std::string p = dev->makePurchase({"00000000144031900222", 1, 50});
    ASSERT_EQ(p.size(), 22u);
    EXPECT_EQ(dev->buyInvoice(u8(p), 21), emu::kBadLength);
    std::string t = p;
    t[12] ^= 1;
    EXPECT_EQ(dev->buyInvoice(u8(t), 22), emu::kUserCardMac);
    EXPECT_EQ(dev->buyInvoice(u8(p), 22), 0);
    EXPECT_EQ(dev->buyInvoice(u8(p), 22), 58);  // replayed purchase
    uint8_t roll[20];
    // The bought roll can now be dispensed once; the card then holds invoices and refuses another.
    ASSERT_EQ(dev->dispense(roll), 0);
    ASSERT_EQ(dev->dispense(roll), emu::kCardHasInvoices);
}

TEST_F(DeviceTest, SettingsValidation) {
    // Time is three BCD bytes, hours, minutes, seconds; hour 0x24 is out of range and 0x0A is not
    // BCD.
    const uint8_t goodTime[3] = {0x08, 0x05, 0x00}, badTime[3] = {0x24, 0x00, 0x00},
                  badBcd[3] = {0x0A, 0x00, 0x00};
    EXPECT_EQ(dev->setTime(goodTime), 0);
    uint8_t dt[8];
    ASSERT_EQ(dev->dateTime(dt), 0);
    // Only the time changed; the date stays 2025-06-15.
    EXPECT_EQ(emu::bcdToDigits(dt, 7), "20250615080500");
    EXPECT_EQ(dev->setTime(badTime), emu::kTimeSetError);
    EXPECT_EQ(dev->setTime(badBcd), emu::kTimeSetError);
    // 0x10 is accepted, while 0x11 and 0 are refused as overflow.
    EXPECT_EQ(dev->setTimeoutDays(0x10), 0);
    EXPECT_EQ(dev->setTimeoutDays(0x11), emu::kOverflow);
    EXPECT_EQ(dev->setTimeoutDays(0x00), emu::kOverflow);
    EXPECT_EQ(dev->setMedium(3), emu::kMediaError);
    EXPECT_EQ(dev->setCycle(2), emu::kOverflow);
    ASSERT_EQ(dev->setMedium(1), 0);
    uint8_t cyc, med;
    ASSERT_EQ(dev->declareCycMedia(&cyc, &med), 0);
    EXPECT_EQ(med, 1);
    uint16_t n;
    uint8_t bills[202];
    // Two bill ids of two bytes each, read back as provisioned.
    ASSERT_EQ(dev->billIds(&n, bills), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(bills[0], 0x00);
    EXPECT_EQ(bills[1], 0x12);
    EXPECT_EQ(bills[2], 0x03);
    EXPECT_EQ(bills[3], 0x45);
    uint8_t cnt, area[292];
    // Three tax items in 48-byte entries after a 2-byte header; the third entry's first byte is 7,
    // and the first entry holds 300 at offset 6.
    ASSERT_EQ(dev->taxInfo(&cnt, area), 0);
    EXPECT_EQ(cnt, 3);
    EXPECT_EQ(area[2 + 48 * 2], 7);
    EXPECT_EQ(getLE16(area + 2 + 6), 300);
}

TEST_F(DeviceTest, InjectedFaultsHitTheNextOperationsOnly) {
    emu::Faults f;
    // readFail = 2 fails the next two operations and then clears.
    f.readFail = 2;
    std::string err;
    ASSERT_TRUE(dev->setFaults(f, &err));
    uint8_t st;
    EXPECT_EQ(dev->status(&st), emu::kReadFail);
    EXPECT_EQ(dev->status(&st), emu::kReadFail);
    EXPECT_EQ(dev->status(&st), 0);
    f = emu::Faults();
    f.refuseCode = 36;
    ASSERT_TRUE(dev->setFaults(f, &err));
    uint8_t code[12], roll[20];
    // The injected refusal hits only dispense; invoiceCode then gives its normal answer,
    // kNoDispensed because no roll was dispensed, and it succeeds once dispense has run.
    EXPECT_EQ(dev->dispense(roll), 36);
    EXPECT_EQ(dev->invoiceCode(code), emu::kNoDispensed);
    dispense();
    EXPECT_EQ(dev->invoiceCode(code), 0);
}

TEST_F(DeviceTest, EsignIsRawRsaDecryptionWithTheCardKey) {
    // A known 128-byte value is encrypted with the device's public key and no padding and placed
    // after a leading zero byte; esign must give the value back.
    std::string pem = dev->publicKeyPem();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* pub = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_TRUE(pub);
    uint8_t m[128];
    for (int i = 0; i < 128; ++i) m[i] = static_cast<uint8_t>(i * 7 + 1);
    m[0] = 0x01;  // below the modulus
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pub, nullptr);
    ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
    uint8_t challenge[129] = {0};
    size_t len = 128;
    ASSERT_EQ(EVP_PKEY_encrypt(ctx, challenge + 1, &len, m, 128), 1);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pub);

    uint8_t out[128];
    ASSERT_EQ(dev->esign(challenge, 129, out), 0);
    EXPECT_EQ(std::memcmp(out, m, 128), 0);
    // The challenge must be 129 bytes, with 0 in its first byte.
    EXPECT_EQ(dev->esign(challenge, 128, out), emu::kBadLength);
    challenge[0] = 1;
    EXPECT_EQ(dev->esign(challenge, 129, out), emu::kBadCheck);
    uint8_t over[129];
    // A value of all 0xFF bytes is not below the modulus and is refused with the same check code.
    std::memset(over, 0xFF, sizeof over);
    over[0] = 0;
    EXPECT_EQ(dev->esign(over, 129, out), emu::kBadCheck);  // not below the modulus
}

TEST_F(DeviceTest, StateFileIsPrivateAndOpenRejectsOtherFiles) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The state file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string err;
    EXPECT_FALSE(emu::Device::open(dir + "/missing.db", &err));
    std::string other = dir + "/other.db";
    FILE* f = fopen(other.c_str(), "w");
    fputs("not a device", f);
    fclose(f);
    // open refuses a missing file and a file that is not device state; create refuses an existing
    // path.
    EXPECT_FALSE(emu::Device::open(other, &err));
    EXPECT_FALSE(emu::Device::create(path, provision(), &err));  // never overwrites
}
