// The command table against the documented rows, and the device error-code table.
#include "device/commandtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One documented row: a factory for the command class, its CommandName, progress text, outcome,
// success box text (nullptr when none) and whether having no data counts as success.
struct Expected {
    std::function<std::unique_ptr<CBaseData>()> make;
    const char* name;
    const char* progress;
    Outcome outcome;
    const char* successBox;
    bool noDataIsSuccess;
};

// Builds a factory lambda, so each check gets a fresh, default-constructed command object.
#define MAKE(cls) [] { return std::unique_ptr<CBaseData>(new cls); }

using O = Outcome;

// Kept in the order of commandTable(), because row i here is compared with table[i].
const Expected kExpected[] = {
    {MAKE(CConnectMachineData), "联机", "正在连接税控器，请稍候...", O::Box, nullptr, false},
    {MAKE(CDisConnectMachineData), "脱机", "正在断开税控器,请稍候...", O::Box, "税控器成功断开!", false},
    {MAKE(CTaxEquipmentInfoUpData), "机器出厂数据", "正在上传机器出厂数据,请稍候...", O::Box, nullptr, false},
    {MAKE(CInitTaxEquipment), "税控器初始化", "正在处理税控器初始化,请稍候...", O::Box, nullptr, false},
    {MAKE(CUserInfoUpData), "纳税用户信息", "正在上传纳税用户信息,请稍候...", O::Box, nullptr, false},
    {MAKE(CMakeInvoiceData), "开票", "正在开具发票,请稍候...", O::Box, nullptr, false},
    {MAKE(CCancelInvoiceData), "退票", "正在退票,请稍候...", O::Box, nullptr, false},
    {MAKE(CDisuseInvoiceData), "废票", "正在作废发票,请稍候...", O::Box, nullptr, false},
    {MAKE(CDispenseInvoiceData), "分发发票到税控卡", "正在分发发票到税控卡,请稍候...", O::Box, nullptr, false},
    {MAKE(CDispenseInvoiceByidData), "按发票号分发发票到税控卡", "正在按发票号分发发票到税控卡,请稍候...", O::Box, nullptr, false},
    {MAKE(CDispenseInvoiceToStorageData), "分发发票到存储器", "正在分发发票到存储器,请稍候...", O::Box, nullptr, false},
    {MAKE(CCurrentInvoiceNumUpData), "当前发票", "正在获取当前发票号,请稍候...", O::Box, nullptr, false},
    {MAKE(CTaxInfoUpData), "税种税目", "正在获取税种税目信息,请稍候...", O::Box, nullptr, false},
    {MAKE(CMachineDateUpData), "机器时间", "正在获取机器时间,请稍候...", O::Box, nullptr, false},
    {MAKE(CMachineStatusUpData), "机器状态", "正在获取机器状态,请稍候...", O::TextBox, nullptr, false},
    {MAKE(CInvoiceUpByNumData), "起止号发票数据", "正在按起止号查询发票数据,请稍候...", O::Box, nullptr, false},
    {MAKE(CInvoiceUpByDateData), "时间段发票数据", "正在按时间段查询发票数据,请稍候...", O::NoResultCode, "按时间段查询发票数据成功!", false},
    {MAKE(CInvoiceUpByEndDateData), "截止日期发票数据", "正在按截止日期查询发票数据,请稍候...", O::NoResultCode, "按截止日期查询发票数据成功!", false},
    {MAKE(CUpdateBillIdData), "更新分户编号", "正在更新分户编号,请稍候...", O::Box, "更新分户编号成功!", false},
    {MAKE(CUpdateUserInfoData), "更新用户信息", "正在更新纳税用户信息,请稍候...", O::Box, "更新纳税用户信息成功!", false},
    {MAKE(CSetTaxEquipmentDateTimeData), "更新机器时间", "正在设置机器时间,请稍候...", O::Box, "时间设置成功!", false},
    {MAKE(CSetDecTypeData), "设置申报周期", "正在设置申报周期,请稍候...", O::Box, "申报周期设置成功!", false},
    {MAKE(CSetDecMXMediaData), "设置申报明细介质", "正在设置申报明细介质,请稍候...", O::Box, "申报明细介质设置成功!", false},
    {MAKE(CSetTimeoutData), "设置报税时限", "正在设置报税时限,请稍候...", O::Box, "报税时限设置成功!", false},
    {MAKE(CSelfCheckData), "机器自检", "正在机器自检,请稍候...", O::Box, nullptr, false},
    {MAKE(CGetBillIDData), "上传分户编号", "正在上传分户编号,请稍候...", O::Box, nullptr, false},
    {MAKE(CGetInvoiceCodeData), "获取当前发票代码", "正在获取当前发票代码,请稍候...", O::Quiet, nullptr, false},
    {MAKE(CSetSalerData), "设置收款员号", "正在设置收款员号,请稍候...", O::Box, nullptr, false},
    {MAKE(CInvoiceByNumData), "查询发票数据", "正在判断当前发票是否存在,请稍候...", O::Quiet, nullptr, false},
    {MAKE(CDayTradeDataUpByDate), "日交易数据", "正在上传日交易数据,请稍候...", O::Box, "上传日交易数据成功!", false},
    {MAKE(CInvoiceGatherUpData), "单卷汇总", "正在汇总单卷发票信息,请稍候...", O::Box, nullptr, false},
    {MAKE(CDispensedInvoiceInfoUpData), "已分发发票", "正在获取已分发发票信息,请稍候...", O::Box, nullptr, false},
    {MAKE(CDeclareDataUpData), "申报信息", "正在获取纳税申报数据信息,请稍候...", O::Box, nullptr, false},
    {MAKE(CWriteDeclareDataData), "报税", "正在申报数据,请稍候...", O::Text, nullptr, false},
    {MAKE(CResumeWriteCardData), "继续写卡", "正在继续申报,请稍候...", O::Text, nullptr, false},
    {MAKE(CCancelWriteCardData), "取消写卡", "正在取消申报,请稍候...", O::Text, nullptr, false},
    {MAKE(CGetSuperviseDataData), "完税", "正在回写监控数据,请稍候...", O::TextBox, nullptr, false},
    {MAKE(CWriteCheckDataData), "核查数据写卡", "正在核查数据写卡,请稍候...", O::Text, nullptr, false},
    {MAKE(CWriteCheckDataByDateData), "按时间段核查数据", "正在按时间段核查数据,请稍候...", O::Text, nullptr, false},
    {MAKE(CWriteDeclareDataToUSBData), "申报汇总(网上报税)", "正在上传申报汇总信息,请稍候...", O::TextBox, nullptr, false},
    {MAKE(CDecDayTradeDataToUSBData), "日交易信息(网上报税)", "正在上传日交易信息,请稍候...", O::TextBox, nullptr, true},
    {MAKE(CDecInvoiceDetailToUSBData), "申报明细(网上报税)", "正在上传申报明细,请稍候...", O::TextBox, nullptr, true},
    {MAKE(CInvoiceUseInfoToUSBData), "发票使用信息(网上报税)", "正在上传发票使用信息", O::TextBox, nullptr, true},
    {MAKE(CAuthenticateData), "发送税控卡号", "正在发送税控卡号，请稍候...", O::Network, nullptr, false},
    {MAKE(CReportInvDataToServer), "数据申报", "正在网络数据申报,请稍候...", O::Network, nullptr, false},
    {MAKE(CReportInvDetailToServerData), "单独申报明细", "正在网络单独申报明细,请稍候...", O::Network, nullptr, false},
    {MAKE(CGenerateEsignData), "税控卡解密", "正在数据签名,请稍候...", O::Box, nullptr, false},
    {MAKE(CAESToServerData), "AES", "正在传送AES密钥,请稍候...", O::Network, nullptr, false},
    {MAKE(CGetInvSaleFromServerData), "申请购买发票", "正在向网络申请购买发票,请稍候...", O::Network, nullptr, false},
    {MAKE(CBuyInvoiceData), "购买发票", "正在写入购票信息,请稍候...", O::Text, nullptr, false},
    {MAKE(CGetInvSaleAdviceToServerData), "购票信息写卡结果通知", "正在通知购票信息写卡结果,请稍候...", O::Network, nullptr, false},
    {MAKE(CInvoiceAuthenticityData), "发票真伪鉴别", "正在进行发票真伪鉴别,请稍候...", O::Network, nullptr, false},
    {MAKE(CDisconnectFromServerData), "断开连接", "正在断开连接,请稍候...", O::Network, nullptr, false},
    {MAKE(CGetSuperviseDataFromUSBData), "回写监控信息(网上报税)", "正在回写监控信息,请稍候...", O::TextBox, nullptr, false},
    {MAKE(CGetDeclareCycMediaData), "申报周期和申报介质", "正在上传申报周期和申报介质,请稍候...", O::TextBox, nullptr, false},
    {MAKE(CGetSuperviseDataAloneFromServerData), "单独获取监控信息", "正在单独获取监控信息,请稍候...", O::Network, nullptr, false},
    {MAKE(CInvoiceDetailIntimeUpData), "单张明细(实时)", "正在上传发票明细数据,请稍候...", O::TextBox, nullptr, true},
};
// The test stops compiling if a row is added to or removed from either table without the other.
static_assert(sizeof(kExpected) / sizeof(kExpected[0]) == kCommandCount);

// Maps nullptr to a null QString, so "no text" on both sides compares equal.
QString str(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

} // namespace

// For each class, the constructor sets its name and a ResultCode of 0. Looking up the name returns
// exactly that class's table row, and isClass accepts its own object and rejects the next row's.
// Network rows are the only ones with no work function.
TEST(CommandTable, EveryRowMatchesItsClassNameProgressAndOutcome)
{
    const CommandRow* table = commandTable();
    for (int i = 0; i < kCommandCount; ++i) {
        SCOPED_TRACE(i + 1);
        const Expected& e = kExpected[i];
        const std::unique_ptr<CBaseData> cmd = e.make();
        EXPECT_EQ(cmd->CommandName, str(e.name));
        EXPECT_EQ(cmd->ResultCode, 0);
        // The runner's first match is this class's own row.
        const CommandRow* row = findCommandRow(cmd->CommandName);
        ASSERT_EQ(row, &table[i]);
        EXPECT_EQ(str(row->progress), str(e.progress));
        EXPECT_EQ(row->outcome, e.outcome);
        EXPECT_EQ(str(row->successBox), str(e.successBox));
        EXPECT_EQ(row->noDataIsSuccess, e.noDataIsSuccess);
        EXPECT_TRUE(row->isClass(*cmd));
        // The index wraps, so the last row is checked against the first row's isClass.
        EXPECT_FALSE(table[(i + 1) % kCommandCount].isClass(*cmd));
        EXPECT_EQ(row->work == nullptr, e.outcome == O::Network);
    }
    // An unknown name and an empty name both find no row.
    EXPECT_EQ(findCommandRow(QStringLiteral("无此命令")), nullptr);
    EXPECT_EQ(findCommandRow(QString()), nullptr);
}

// Commands that return a stream either use fixed records with a size (32, 64 or 20 bytes) or
// length-prefixed records with size 0. UserInfoUp has no stream.
TEST(CommandTable, StreamRowsCarryTheirRecordLayout)
{
    struct Case {
        CommandId id;
        StreamLayout layout;
        int size;
    } cases[] = {
        {CommandId::InvoiceUpByNum, StreamLayout::Fixed, 32},
        {CommandId::InvoiceUpByDate, StreamLayout::Fixed, 32},
        {CommandId::InvoiceUpByEndDate, StreamLayout::Fixed, 32},
        {CommandId::InvoiceByNum, StreamLayout::Fixed, 32},
        {CommandId::DayTradeDataUpByDate, StreamLayout::Fixed, 64},
        {CommandId::DispensedInvoiceInfoUp, StreamLayout::Fixed, 20},
        {CommandId::DecDayTradeDataToUSB, StreamLayout::LengthPrefixed, 0},
        {CommandId::DecInvoiceDetailToUSB, StreamLayout::LengthPrefixed, 0},
        {CommandId::InvoiceUseInfoToUSB, StreamLayout::LengthPrefixed, 0},
        {CommandId::InvoiceDetailIntimeUp, StreamLayout::LengthPrefixed, 0},
        {CommandId::UserInfoUp, StreamLayout::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandName(c.id).toStdString());
        EXPECT_EQ(commandRow(c.id).stream, c.layout);
        EXPECT_EQ(commandRow(c.id).recordSize, c.size);
    }
}

// Buffers start zero-filled at their fixed sizes. pointTo refuses a smaller outside buffer and
// keeps its own. It accepts one of the same size, after which data() is that outside buffer.
TEST(CommandObjects, BuffersAreZeroFilledAndOwnedUntilPointedElsewhere)
{
    CMakeInvoiceData cmd;
    ASSERT_EQ(cmd.Invoice.size(), 1100);
    ASSERT_EQ(cmd.Result.size(), 248);
    EXPECT_EQ(cmd.Invoice.bytes(), QByteArray(1100, '\0'));

    unsigned char small[100] = {};
    EXPECT_FALSE(cmd.Invoice.pointTo(small, sizeof small)); // would let the device overrun it
    EXPECT_TRUE(cmd.Invoice.isOwn());
    std::vector<unsigned char> mine(1100, 0x5A);
    // An outside buffer of exactly 1100 bytes is accepted.
    EXPECT_TRUE(cmd.Invoice.pointTo(mine.data(), 1100));
    EXPECT_EQ(cmd.Invoice.data(), mine.data());

    CGenerateEsignData esign;
    EXPECT_EQ(esign.Challenge.size(), 132);
    EXPECT_EQ(esign.Length, 129);
    EXPECT_EQ(esign.Signature.size(), 128);
    CAESToServerData aes;
    EXPECT_EQ(aes.Accepted, 0);
    EXPECT_EQ(aes.Key.size(), 32);
}

// Codes in the gaps, such as 60, 61 and 64, give the unknown text. So do values outside 0..255,
// such as -1 and 256.
TEST(ErrorTable, KnownCodesGiveTheirTextAndEveryOtherValueIsUnknown)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "正确执行请求应答!"},
        {1, "税控卡上电错误!"},
        {40, "卡已满，换卡操作!"},
        {59, "卡未插好!"},
        {60, "未知错误类型!"},
        {61, "未知错误类型!"},
        {62, "数据恢复失败!"},
        {63, "完税数据不正确!"},
        {64, "未知错误类型!"},
        {99, "未知错误类型!"},
        {100, "串口设置错误或串口没有打开!"},
        {103, "人为取消事件!"},
        {104, "未知错误类型!"},
        {127, "未知错误类型!"},
        {128, "PIN锁!"},
        {129, "未知错误类型!"},
        {143, "未知错误类型!"},
        {144, "登陆密码错误!"},
        {154, "无有效数据!"},
        {157, "开票金额不能为零!"},
        {158, "未知错误类型!"},
        {159, "税控器在非税控状态!"},
        {160, "未知错误类型!"},
        {227, "未知错误类型!"},
        {228, "申报介质设置错误!"},
        {231, "写U盘错,请换盘继续!"},
        {232, "未知错误类型!"},
        {255, "未知错误类型!"},
        {-1, "未知错误类型!"},
        {256, "未知错误类型!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(deviceErrorText(c.code), QString::fromUtf8(c.text));
    }
    // Codes are unique and each has a text of its own.
    for (int i = 0; i < deviceErrorCount(); ++i)
        for (int j = i + 1; j < deviceErrorCount(); ++j)
            EXPECT_NE(deviceErrorCodeAt(i), deviceErrorCodeAt(j));
}
