// Commands run end to end against a provisioned emulator device.
#include "core/datamodule.h"
#include "device/devicenotifier.h"
#include "core/logging.h"
#include "core/widgets/scripteddialogs.h"
#include "device/emulator/emulator.h"
#include "core/helpers/gbk.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Port number SetUp maps to this test's emulator state file and stores in data->ComPort; the
// connect-failure test switches to 99, which is never mapped, to get the port error.
constexpr int kPort = 7;
// Codes of the two rolls SetUp provisions, numbers 1-100 and 101-200; a roll record carries its
// code in its first 10 bytes, whose toHex gives back these 20 characters.
const char* kRoll1 = "00000000001100000001";
const char* kRoll2 = "00000000001100000002";

// One recordReceived emission as the stream test captures it, appended in arrival order so that
// order and sequence numbers can be checked.
struct Record {
    unsigned int msg;
    quintptr seq;
    QByteArray bytes;
};

// Each test gets a newly created emulator device in its own temporary directory, mapped to kPort,
// and a data module whose ComPort points at it; commands run through runCommandSync or runCommand
// reach the device only through that mapping.
class DeviceRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The state file lives in the new temporary directory, so emu::Device::create never meets
        // an existing file, and the device goes away with the directory.
        statePath = dir.filePath(QStringLiteral("taxbox.db")).toStdString();
        emu::Provision p;
        p.taxpayerNameGbk = utf8ToGbk("北岸测试商贸有限公司");
        p.taxpayerId = "110101000000001";
        emu::TaxItem item;
        item.index = 1;
        item.code = "01010100";
        item.rate = 300;
        item.nameGbk = utf8ToGbk("商业");
        item.nameEn = "commerce";
        p.items = {item};
        // Each roll is code, first number and last number; the stream test expects first numbers 1
        // and 101 from these.
        p.rolls = {{kRoll1, 1, 100}, {kRoll2, 101, 200}};
        std::string err;
        ASSERT_TRUE(emu::Device::create(statePath, p, &err)) << err;
        // The port is mapped to an "emulator:" target naming the state file; a nonzero return
        // stops SetUp.
        ASSERT_EQ(NorfellSetPort(kPort, ("emulator:" + statePath).c_str()), 0);
        data = std::make_unique<TDataModule1>();
        data->ComPort = kPort;
    }
    void TearDown() override
    {
        // Disconnects while the port mapping still exists, drops any receiver a test registered,
        // unmaps the port, and only then destroys the data module.
        DisconnectTaxEquipment();
        DeviceMessageReceiver::unregisterAll();
        NorfellSetPort(kPort, nullptr);
        data.reset();
    }

    void connect()
    {
        // An ASSERT inside this void helper only returns from the helper: a failed connect marks
        // the test failed, but the caller keeps running.
        CConnectMachineData cmd;
        ASSERT_EQ(runCommandSync(&cmd), 0);
    }
    // The next device operation fails with `code`.
    void refuseNext(int code)
    {
        std::string err;
        // Opens a second handle on the same state file; the fault stored there reaches the device
        // the command talks to through the port, and it hits only the next operation, as
        // InjectedFaultsHitTheNextOperationsOnly shows.
        auto dev = emu::Device::open(statePath, &err);
        ASSERT_TRUE(dev) << err;
        emu::Faults f;
        f.refuseCode = code;
        ASSERT_TRUE(dev->setFaults(f, &err)) << err;
    }

    QTemporaryDir dir;
    std::string statePath;
    std::unique_ptr<TDataModule1> data;
    // Records the boxes commands show instead of displaying them; tests assert on each entry's
    // text, title and icon.
    ScopedScriptedDialogs dialogs;
};

} // namespace

TEST_F(DeviceRoad, ConnectReadTaxpayerAndDisconnect)
{
    // The device layer writes no shared state: DeviceOnline is the device state refresh's.
    data->DeviceOnline = false;
    CConnectMachineData connectCmd;
    EXPECT_EQ(runCommandSync(&connectCmd), 0);
    // The command reports the port it used, taken from data->ComPort.
    EXPECT_EQ(connectCmd.Port, kPort);
    EXPECT_FALSE(data->DeviceOnline);

    CUserInfoUpData user;
    ASSERT_EQ(runCommandSync(&user), 0);
    // The user record is read by offset: the name is a zero-terminated GBK field of up to 200
    // bytes at 24, the taxpayer id is 15 bytes at 232, and the card number is the first 8 bytes.
    const QByteArray rec = user.UserInfo.bytes();
    EXPECT_EQ(fromGbk(rec.mid(24, 200).left(rec.mid(24, 200).indexOf('\0'))),
              QStringLiteral("北岸测试商贸有限公司"));
    EXPECT_EQ(rec.mid(232, 15), QByteArray("110101000000001"));
    EXPECT_EQ(rec.mid(0, 8).toHex(), QByteArray("0000880012345678")); // card number digits

    CTaxInfoUpData tax;
    ASSERT_EQ(runCommandSync(&tax), 0);
    // The emulator was provisioned with one tax item, index 1, and that is what items()[0]
    // returns.
    EXPECT_EQ(tax.count(), 1);
    EXPECT_EQ(tax.items()[0], 1);

    CCurrentInvoiceNumUpData current;
    ASSERT_EQ(runCommandSync(&current), -1); // nothing distributed yet: code 41
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("没有已分发但未使用的发票号!"));

    CDisConnectMachineData disconnect;
    // Disconnect leaves DeviceOnline as it found it, here true, just as connect left it false;
    // only the information box reports success.
    data->DeviceOnline = true;
    EXPECT_EQ(runCommandSync(&disconnect), 0);
    EXPECT_TRUE(data->DeviceOnline);
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[1].text, QStringLiteral("税控器成功断开!"));
    EXPECT_EQ(dialogs->shown[1].icon, DialogIcon::Information);
}

TEST_F(DeviceRoad, NoDispensedRollYetIsNoErrorInTheLog)
{
    // Log lines go to logs/invdesk.log under the given directory, which is read back at the end.
    Log::configure(dir.path());
    connect();
    CDispensedInvoiceInfoUpData rolls;
    EXPECT_EQ(runCommandSync(&rolls), -1); // before the first distribution: code 41, shown as the row says
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("没有已分发但未使用的发票号!"));
    CGetInvoiceCodeData code; // quiet: the invoice window then offers to dispense a roll
    EXPECT_EQ(runCommandSync(&code), -1);
    CCurrentInvoiceNumUpData current; // where an issue needs a number, it stays an error
    EXPECT_EQ(runCommandSync(&current), -1);

    QFile file(dir.filePath(QStringLiteral("logs/invdesk.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Returns the first log line that contains the text, or an empty string, which then fails the
    // level check and prints as an empty message.
    const auto lineOf = [&lines](const QString& what) {
        for (const QString& l : lines)
            if (l.contains(what))
                return l;
        return QString();
    };
    // The same device answer is logged at INFO for the two reads that tolerate it and at ERROR for
    // the current-number read.
    const QString dispensed = lineOf(QStringLiteral("已分发发票: 没有已分发但未使用的发票号!"));
    EXPECT_TRUE(dispensed.contains(QStringLiteral(" INFO "))) << dispensed.toStdString();
    const QString codeLine = lineOf(QStringLiteral("获取当前发票代码: 没有已分发但未使用的发票号!"));
    EXPECT_TRUE(codeLine.contains(QStringLiteral(" INFO "))) << codeLine.toStdString();
    const QString currentLine = lineOf(QStringLiteral("当前发票: 没有已分发但未使用的发票号!"));
    EXPECT_TRUE(currentLine.contains(QStringLiteral(" ERROR "))) << currentLine.toStdString();
}

TEST_F(DeviceRoad, ConnectFailureShowsThePortErrorAndLeavesTheDeviceOffline)
{
    data->DeviceOnline = true;
    data->ComPort = 99; // not in the port map
    CConnectMachineData cmd;
    EXPECT_EQ(runCommandSync(&cmd), -1);
    // On a port error the code goes to ResultCode and ErrorText stays empty; the text reaches only
    // the box.
    EXPECT_EQ(cmd.ResultCode, -1);
    EXPECT_TRUE(cmd.ErrorText.isEmpty());
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("串口设置错误或串口没有打开!"));

    // Through the runner window the worker's box reaches the dialog service on the UI thread.
    data->DeviceOnline = true;
    CConnectMachineData windowed;
    // runCommand returns -1 before its box is shown; the box arrives through the event loop, so
    // events are pumped in 10 ms slices for at most 200 rounds, until a second box appears.
    EXPECT_EQ(runCommand(&windowed), -1);
    for (int i = 0; i < 200 && dialogs->shown.size() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[1].text, QStringLiteral("串口设置错误或串口没有打开!"));
    EXPECT_EQ(windowed.ResultCode, -1);
}

TEST_F(DeviceRoad, FailuresAreReportedAsEachRowSays)
{
    connect();
    struct Case {
        std::unique_ptr<CBaseData> cmd;
        int code;
        int resultCode;
        const char* errorText; // nullptr: stays empty
        const char* box;       // nullptr: no box
    };
    // Each row gives the command, the refusal code injected into its next device operation, the
    // expected return and ResultCode, the ErrorText and the box text; code 54 on the by-date read
    // returns 0 yet still shows a box.
    Case cases[] = {
        {std::make_unique<CSetDecTypeData>(), 102, -1, nullptr, "读串口失败!"},
        {std::make_unique<CWriteDeclareDataData>(), 53, -1, "已申报不可再申报!", nullptr},
        {std::make_unique<CMachineStatusUpData>(), 60, -1, "未知错误类型!", "未知错误类型!"},
        {std::make_unique<CGetInvoiceCodeData>(), 44, -1, nullptr, nullptr},
        {std::make_unique<CInvoiceUpByDateData>(), 54, 0, nullptr, "无发票数据!"},
        // Only the four stream rows tolerate "no valid data".
        {std::make_unique<CWriteDeclareDataToUSBData>(), 154, -1, "无有效数据!", "无有效数据!"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.cmd->CommandName.toStdString());
        // Cleared for each row, so shown.size() counts only that row's boxes.
        dialogs->clear();
        // Set anew for each row because the refusal is used up by the one operation it hits.
        refuseNext(c.code);
        EXPECT_EQ(runCommandSync(c.cmd.get()), c.resultCode);
        EXPECT_EQ(c.cmd->ResultCode, c.resultCode);
        EXPECT_EQ(c.cmd->ErrorText, c.errorText ? QString::fromUtf8(c.errorText) : QString());
        if (c.box) {
            ASSERT_EQ(dialogs->shown.size(), 1);
            EXPECT_EQ(dialogs->shown[0].text, QString::fromUtf8(c.box));
            EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
            EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
        } else {
            EXPECT_TRUE(dialogs->shown.isEmpty());
        }
    }
}

TEST_F(DeviceRoad, SuccessBoxOfASettingAndTheStatusRead)
{
    connect();
    CSetDecTypeData cycle;
    cycle.Cycle = 1;
    // A setting that succeeds shows a success box.
    EXPECT_EQ(runCommandSync(&cycle), 0);
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("申报周期设置成功!"));

    CGetDeclareCycMediaData read;
    EXPECT_EQ(runCommandSync(&read), 0);
    EXPECT_EQ(read.Cycle, 1);
    CMachineStatusUpData status;
    EXPECT_EQ(runCommandSync(&status), 0);
    // 4 is the status the emulator gives an initialised box, as
    // UninitialisedBoxRefusesAndInitialisesOnce shows.
    EXPECT_EQ(status.Status, 4);
}

TEST_F(DeviceRoad, NoValidDataCountsAsSuccessForTheFourStreamRows)
{
    connect();
    CDecDayTradeDataToUSBData dayTrade;
    dayTrade.Date = 20240110;
    CDecInvoiceDetailToUSBData details;
    details.Date = 20240110;
    CInvoiceUseInfoToUSBData use;
    use.FromDate = use.ToDate = 20240110;
    CInvoiceDetailIntimeUpData intime;
    intime.FirstNo = 1;
    intime.LastNo = 1;
    CBaseData* rows[] = {&dayTrade, &details, &use, &intime};
    for (CBaseData* cmd : rows) {
        SCOPED_TRACE(cmd->CommandName.toStdString());
        // With nothing in the emulator to stream, the device answers 154 to each of these, yet the
        // command returns 0 with an empty ErrorText and shows no box.
        EXPECT_EQ(runCommandSync(cmd), 0);
        EXPECT_TRUE(cmd->ErrorText.isEmpty());
        unsigned char code = 0;
        // GetLastErrorNum still reports the device's code after the command has counted it as
        // success.
        GetLastErrorNum(&code);
        EXPECT_EQ(code, 154); // the device did answer "no valid data"
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(DeviceRoad, StreamRecordsReachTheRegisteredReceiverInOrderBeforeTheRunEnds)
{
    connect();
    // Dispensing to the card takes the first roll, kRoll1 (1-100); dispensing to storage then
    // takes kRoll2, as the returned roll record shows.
    CDispenseInvoiceData toCard;
    ASSERT_EQ(runCommandSync(&toCard), 0);
    CDispenseInvoiceToStorageData toMemory;
    ASSERT_EQ(runCommandSync(&toMemory), 0);
    EXPECT_EQ(toMemory.Roll.bytes().left(10).toHex(), QByteArray(kRoll2));

    DeviceMessageReceiver receiver;
    QList<Record> records;
    QObject::connect(&receiver, &DeviceMessageReceiver::recordReceived,
                     [&](unsigned int msg, quintptr seq, const QByteArray& bytes) {
                         records.append({msg, seq, bytes});
                     });
    // Records with message number 1126 from later runs go to this receiver's recordReceived
    // signal.
    receiver.registerFor(1126);

    // Each run must deliver exactly the two dispensed rolls, with sequence numbers 1 and 2; byte
    // 12 is the low byte of the roll's little-endian first number, and both 1 and 101 fit in it.
    auto check = [&] {
        ASSERT_EQ(records.size(), 2);
        const char* codes[] = {kRoll1, kRoll2};
        const quint32 first[] = {1, 101};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(records[i].msg, 1126u);
            EXPECT_EQ(records[i].seq, quintptr(i + 1));
            ASSERT_EQ(records[i].bytes.size(), 20);
            EXPECT_EQ(records[i].bytes.left(10).toHex(), QByteArray(codes[i]));
            EXPECT_EQ(quint8(records[i].bytes[12]), first[i]);
        }
    };

    CDispensedInvoiceInfoUpData sync;
    ASSERT_EQ(runCommandSync(&sync), 0);
    // Runs right after runCommandSync returns, so both records must already have been emitted by
    // then.
    check();

    // The same through the runner window: records arrive inside its modal loop.
    records.clear();
    CDispensedInvoiceInfoUpData windowed;
    EXPECT_EQ(runCommand(&windowed), 0);
    check();
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(DeviceRoad, RecordsForADestroyedReceiverAreDropped)
{
    connect();
    CDispenseInvoiceData toCard;
    ASSERT_EQ(runCommandSync(&toCard), 0);
    {
        // Registers and is then destroyed at the end of the block, leaving a registration for 1126
        // with no live receiver when the stream runs.
        DeviceMessageReceiver gone;
        gone.registerFor(1126);
    }
    CDispensedInvoiceInfoUpData cmd;
    EXPECT_EQ(runCommandSync(&cmd), 0); // no call into freed memory, no hang
}

TEST_F(DeviceRoad, InputLengthsBeyondTheirBuffersAreRefusedBeforeTheDevice)
{
    connect();
    CBuyInvoiceData buy;
    buy.Length = 23; // the purchase buffer holds 22
    EXPECT_EQ(runCommandSync(&buy), -1);
    // Refused with the parameter-error text, without any device call.
    EXPECT_EQ(buy.ErrorText, QStringLiteral("命令参数错误!"));

    CGenerateEsignData esign;
    // 200 exceeds what the signing command takes; the emulator's own esign expects 129 bytes.
    esign.Length = 200;
    EXPECT_EQ(runCommandSync(&esign), -1);
}
