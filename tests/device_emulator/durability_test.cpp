// An issued invoice survives a kill of the process at any point.
#include <signal.h>
#include <sys/wait.h>

#include <set>

#include "tests/device_emulator/fixture.h"

using namespace fx;

namespace {

// Child: issue invoices until killed, reporting each number the device returned.
[[noreturn]] void issueForever(const std::string& path, int fd) {
    // Opens its own handle on the state file; exit codes 3 to 6 mark each failure, so the parent,
    // which expects death by signal, reports them.
    std::string err;
    auto dev = emu::Device::open(path, &err);
    if (!dev) _exit(3);
    std::string rec = invoice({{1, 100}});
    for (;;) {
        uint8_t res[emu::kResultSize];
        int rc = dev->makeInvoice(u8(rec), res);
        // When the dispensed roll runs out, dispenses the next roll and retries the same invoice.
        if (rc == emu::kNoDispensed) {
            uint8_t roll[20];
            if (dev->dispense(roll) != 0) _exit(4);
            continue;
        }
        if (rc != 0) _exit(5);
        // The number is sent only after makeInvoice returned 0, so every reported number is one
        // the device acknowledged.
        uint32_t n = emu::getLE32(res);
        if (write(fd, &n, sizeof n) != sizeof n) _exit(6);
    }
}

}  // namespace

TEST_F(DeviceTest, EveryReportedInvoiceSurvivesSigkill) {
    emu::Provision p = provision();
    // One roll of 100000 numbers and no limits, so the child never stops on its own during the
    // three rounds.
    p.rolls = {{kCode, 1, 100000}};
    p.singleLimit = p.monthLimit = 0;  // no limits
    make(p);
    dispense();
    // The fixture's handle is released before forking; the device is opened again only after the
    // last round.
    dev.reset();

    std::set<uint32_t> reported;
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            issueForever(path, fds[1]);
        }
        // The parent closes its write end, so that once the child dies, read reaches end of file
        // instead of blocking.
        close(fds[1]);
        // Kill it mid-run after a varying number of invoices.
        size_t want = 20 + 17 * static_cast<size_t>(round);
        uint32_t n;
        size_t got = 0;
        while (got < want && read(fds[0], &n, sizeof n) == sizeof n) {
            reported.insert(n);
            ++got;
        }
        kill(pid, SIGKILL);
        while (read(fds[0], &n, sizeof n) == sizeof n) reported.insert(n);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << status;
        ASSERT_EQ(got, want);
    }

    std::string err;
    dev = emu::Device::open(path, &err);
    ASSERT_TRUE(dev) << err;
    std::set<uint32_t> stored;
    int rc = dev->invoicesByNumber(1, 100000, [&](uintptr_t, const std::string& r) {
        stored.insert(emu::getLE32(u8(r) + 4));
    });
    ASSERT_EQ(rc, 0);
    for (uint32_t n : reported) EXPECT_TRUE(stored.count(n)) << "invoice " << n << " lost";
    // Numbers stay consecutive: nothing issued twice, nothing skipped.
    uint32_t cur = 0;
    ASSERT_EQ(dev->currentNumber(&cur), 0);
    // With numbering from 1, stored numbers 1 to cur-1 with none missing means exactly cur-1 of
    // them, the highest being cur-1.
    EXPECT_EQ(stored.size(), cur - 1);
    EXPECT_EQ(*stored.rbegin(), cur - 1);
}

TEST_F(DeviceTest, PowerLossRightAfterIssueKeepsTheInvoice) {
    dispense();
    std::string err;
    emu::Faults f;
    // The child's process is killed inside makeInvoice after the invoice is stored, so it never
    // answers.
    f.crashAfterIssue = true;
    ASSERT_TRUE(dev->setFaults(f, &err));
    dev.reset();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto d = emu::Device::open(path, &err);
        std::string rec = invoice({{1, 4321}});
        uint8_t res[emu::kResultSize];
        d->makeInvoice(u8(rec), res);
        _exit(0);  // not reached: the box dies before answering
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    dev = emu::Device::open(path, &err);
    ASSERT_TRUE(dev);
    int rc = dev->invoicesByNumber(1, 1, [&](uintptr_t, const std::string& r) {
        // Invoice 1 is stored with its amount, 4321, at offset 12.
        EXPECT_EQ(emu::getLE32(u8(r) + 12), 4321u);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(dev->faults().crashAfterIssue);  // one power loss only
    uint32_t cur;
    ASSERT_EQ(dev->currentNumber(&cur), 0);
    // The current number has moved on to 2.
    EXPECT_EQ(cur, 2u);
}
