/*
 * Implements the declaration fixture. Commands from the windows go through runMarked, which runs
 * them synchronously while a file-wide counter marks them as running, so onModal handlers wait.
 * The emulated device's state file is opened lazily through box(). SetUp installs the runner after
 * the base setup, and TearDown drops pending modal handlers, the runner and the device handle
 * before the base teardown.
 */
#include "tests/declare/fixture.h"

#include "declare/declarerunner.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "tests/support/device.h"

#include <cstring>

namespace {
int g_running = 0;
}

void DeclareFixture::runMarked(CBaseData& command)
{
    // A counter rather than a flag, so the mark stays while any nested run is still inside.
    ++g_running;
    runCommandSync(&command);
    --g_running;
}

bool DeclareFixture::commandRunning() { return g_running > 0; }

void DeclareFixture::SetUp()
{
    MainFixture::SetUp();
    Declare::setCommandRunner([](CBaseData& c, QWidget*) { runMarked(c); });
}

void DeclareFixture::clearModalHandlers()
{
    // QPointer is null for a timer that already fired and deleted itself, and deleting null does
    // nothing.
    for (const QPointer<QTimer>& t : pending_)
        delete t.data();
    pending_.clear();
}

void DeclareFixture::TearDown()
{
    clearModalHandlers();
    Declare::setCommandRunner({});
    box_.reset();
    MainFixture::TearDown();
}

void DeclareFixture::makeDevice(const std::function<void(emu::Provision&)>& adjust)
{
    emu::Provision p = TestSupport::testProvision();
    // adjust runs after this default roll is set, so it can replace it.
    p.rolls = {emu::Roll{"01100000000000012345", 1, 100}};
    if (adjust)
        adjust(p);
    const std::string err = TestSupport::createDevice(deviceStatePath(), p);
    ASSERT_TRUE(err.empty()) << err;
    CConnectMachineData connect;
    ASSERT_EQ(runCommandSync(&connect), 0);
    dm_->TaxpayerId = TestSupport::kTestTaxpayerId;
}

emu::Device& DeclareFixture::box()
{
    if (!box_) {
        std::string err;
        box_ = emu::Device::open(deviceStatePath().toStdString(), &err);
        EXPECT_TRUE(box_) << err;
    }
    return *box_;
}

void DeclareFixture::setFaults(const emu::Faults& f)
{
    std::string err;
    ASSERT_TRUE(box().setFaults(f, &err)) << err;
}

void DeclareFixture::issueInvoice(uint32_t fen)
{
    // The first roll is dispensed once per fixture; later invoices reuse it.
    if (!dispensed_) {
        uint8_t roll[20];
        ASSERT_EQ(box().dispense(roll), 0);
        dispensed_ = true;
    }
    // A zeroed record of kInvoiceSize bytes with a few fields set at fixed offsets; the amount in
    // fen goes little-endian at offset 232.
    std::string rec(emu::kInvoiceSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&rec[0]);
    std::memcpy(p + 2, "payer", 5);
    emu::putLE16(p + 202, 1);
    std::memcpy(p + 204, "item", 4);
    emu::putLE32(p + 204 + 20, 1);
    p[204 + 24] = 1;
    emu::putLE32(p + 204 + 28, fen);
    uint8_t result[emu::kResultSize];
    ASSERT_EQ(box().makeInvoice(p, result), 0);
}
