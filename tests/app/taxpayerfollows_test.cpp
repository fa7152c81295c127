// After a command that changes the taxpayer data on the device, the local copy (dj_nsrxx, the
// shared values) and the status bar follow the device; nothing older is written back over it.
#include "tests/support/device.h"
#include "tests/support/mainfixture.h"

#include "app/main/tfrmmain.h"
#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/emulator/emulator.h"
#include "device/tfrmpackage.h"

#include <QAction>
#include <functional>

namespace {

// Deadline the emulated device is provisioned with, in the yyyymmdd form the device uses.
constexpr int kCardDeadline = 20271213;

// Splits a decimal yyyymmdd: for 20271213, /10000 gives 2027, /100%100 gives 12, %100 gives 13.
QDate fromDevice(int yyyymmdd) { return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100); }

class DeviceTaxpayerFollows;
// One way of changing the device's taxpayer data: a label, the steps run on the fixture, and the
// deadline the device should hold afterwards.
struct Road {
    const char* name;
    void (*run)(DeviceTaxpayerFollows&);
    int deadline; // the device's new deadline
};
extern const Road kRoads[4];

// Parameterised on the database engine and an index into kRoads.
class DeviceTaxpayerFollows : public MainFixture, public ::testing::WithParamInterface<std::tuple<DbEngine, int>> {
public:
    DbEngine engine() const override { return std::get<0>(GetParam()); }

    // After the base fixture, a card-declaring device is created and "00" is set as a technical
    // operator. The main window is then activated with commands run synchronously, which must
    // leave the device online and initialised with the provisioned deadline stored in the data
    // module.
    void SetUp() override
    {
        MainFixture::SetUp();
        // ASSERT failures inside the base SetUp only leave that function, so this stops the setup
        // from continuing on a broken fixture.
        if (HasFatalFailure())
            return;
        emu::Provision p = TestSupport::testProvision();
        p.deadline = kCardDeadline;
        p.medium = 0; // card declaration: 报税 and 完税 are offered
        p.cycle = 0;
        ASSERT_EQ(TestSupport::createDevice(deviceStatePath(), p), "");
        dm_->OperatorId = QStringLiteral("00");
        dm_->OperatorName = QStringLiteral("系统管理员");
        dm_->OperatorRole = kTechnicalRole;
        win = std::make_unique<TfrmMain>();
        win->setCommandRunner([](CBaseData& c) { runCommandSync(&c); });
        win->FormActivate();
        ASSERT_TRUE(dm_->DeviceOnline && dm_->DeviceInitialised);
        ASSERT_EQ(dm_->InvoiceDeadline, fromDevice(kCardDeadline));
    }
    // The main window is destroyed before the base fixture tears down.
    void TearDown() override
    {
        win.reset();
        MainFixture::TearDown();
    }

    // Opens the emulator's state file directly, with a new handle on each call; on failure the
    // error text is attached to a non-fatal expectation and a null pointer comes back.
    std::unique_ptr<emu::Device> box()
    {
        std::string err;
        auto d = emu::Device::open(deviceStatePath().toStdString(), &err);
        EXPECT_TRUE(d) << err;
        return d;
    }
    QDate deviceDeadline()
    {
        CUserInfoUpData cmd;
        EXPECT_EQ(runCommandSync(&cmd), 0);
        // The deadline is read from a four-byte BCD field inside the user info block, straight
        // from the device rather than from local copies.
        return BcdToDateTime(cmd.UserInfo.bytes().mid(257, 4)).date();
    }
    QDate storedDeadline()
    {
        const QVariant v = Db::scalar(QStringLiteral("select kpjzrq from dj_nsrxx"));
        // The kpjzrq column may come back as text or as a date, depending on the engine. Text is
        // cut to its first ten characters and parsed as an ISO date.
        return v.metaType().id() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                                       : v.toDate();
    }
    // Takes the part of status panel 4 after the 开票截止日期: label.
    QString shownDeadline() const { return win->statusPanelText(4).section(QStringLiteral("开票截止日期:"), 1); }
    void trigger(const char* action) { win->action(QString::fromLatin1(action))->trigger(); }

    // 完税: a card declaration, the tax office's monitoring data on the card, then the action.
    void taxPaid(int newDeadline)
    {
        CWriteDeclareDataData declare;
        const QDate yesterday = QDate::currentDate().addDays(-1);
        // Encodes yesterday as yyyymmdd, the inverse of fromDevice.
        declare.Date = yesterday.year() * 10000 + yesterday.month() * 100 + yesterday.day();
        ASSERT_EQ(runCommandSync(&declare), 0) << declare.ErrorText.toStdString();
        std::string err;
        ASSERT_TRUE(box()->officeReturn(newDeadline, &err)) << err;
        trigger("atJkxx");
        // A fatal failure here leaves only taxPaid; the test body checks HasFatalFailure before
        // its own checks.
        ASSERT_EQ((*dialogs_)->lastText(), QStringLiteral("完税成功!"));
    }
    // The network write-back as the network windows run it, then their notice.
    void networkWriteBack(int newDeadline)
    {
        const std::string m = box()->makeMonitor(0, newDeadline, 0, 0, 0);
        CGetSuperviseDataFromUSBData writeBack;
        // The monitoring data is sent behind a four-byte prefix, then the data module is told the
        // device's taxpayer data changed.
        writeBack.Buffer.assign(QByteArray("\x25\0\0\0", 4) + QByteArray(m.data(), qsizetype(m.size())));
        ASSERT_EQ(runCommandSync(&writeBack), 0) << writeBack.ErrorText.toStdString();
        dm_->deviceTaxpayerDataChanged();
    }

    std::unique_ptr<TfrmMain> win;
};

const Road kRoads[4] = {
    {"network monitoring write-back", [](DeviceTaxpayerFollows& f) { f.networkWriteBack(20270127); }, 20270127},
    {"tax paid", [](DeviceTaxpayerFollows& f) { f.taxPaid(20270301); }, 20270301},
    // the user card still holds the registration's older deadline
    {"user update after tax paid",
     [](DeviceTaxpayerFollows& f) {
         f.taxPaid(20270301);
         f.trigger("atYhgx");
     },
     20270301},
    {"disconnect and connect after an unannounced write-back",
     [](DeviceTaxpayerFollows& f) {
         const std::string m = f.box()->makeMonitor(0, 20270215, 0, 0, 0);
         std::string buffer(4, '\0');
         emu::putLE32(reinterpret_cast<uint8_t*>(&buffer[0]), 37);
         buffer += m;
         ASSERT_EQ(f.box()->superviseFromServer(reinterpret_cast<const uint8_t*>(buffer.data())), 0);
         f.trigger("atDisconnect");
         f.trigger("atLogin");
     },
     20270215},
};

} // namespace

// Runs one road, then checks that the device, the dj_nsrxx row, the data module and the status bar
// all agree on the road's deadline.
TEST_P(DeviceTaxpayerFollows, LocalCopyAndStatusBarFollowTheDevice)
{
    const Road& road = kRoads[std::get<1>(GetParam())];
    road.run(*this);
    if (HasFatalFailure())
        return;
    const QDate expected = fromDevice(road.deadline);
    EXPECT_EQ(deviceDeadline(), expected) << "the device keeps what the tax authority wrote";
    EXPECT_EQ(storedDeadline(), expected);
    EXPECT_EQ(dm_->InvoiceDeadline, expected);
    EXPECT_EQ(shownDeadline(), expected.toString(QStringLiteral("yyyy-MM-dd")));
}

// Every engine combined with every road index 0 to 3, with tests named engine_index.
INSTANTIATE_TEST_SUITE_P(Roads, DeviceTaxpayerFollows,
                         ::testing::Combine(::testing::ValuesIn(TestSupport::engines()), ::testing::Range(0, 4)),
                         [](const auto& info) {
                             return std::string(TestSupport::engineName(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });
