/*
 * Maps each command class to one constant row holding its display name, progress text, time-out,
 * failure handling, record-stream layout and device call, and maps device error bytes to texts. A
 * row's work pointer is a work<C, F> instantiation that downcasts the generic command object to
 * the row's class and passes it to a wrapper, which unpacks the object's fields into one device
 * library call and returns its code. The cast is unchecked, so the object must pass the row's
 * isClass first. Compile-time asserts place each CommandId's row at the index equal to its id, so
 * commandRow indexes directly.
 */
#include "device/commandtable.h"

#include "core/datamodule.h"
#include "device/norfell/norfell.h"

#include <cstring>

namespace {

// ---- error-code table ---------------------------------------------------------------------

struct ErrorEntry {
    // The byte value the device library reports as its last error; deviceErrorText matches it
    // exactly, so a code absent from the table yields kUnknownErrorText.
    int code;
    const char* text;
};

// Sorted by code with gaps (for example 60, 61 and 158 have no entry), but every lookup scans the
// whole table, so the order only affects the indices deviceErrorCodeAt hands out.
const ErrorEntry kErrors[] = {
    {0, "正确执行请求应答!"},
    {1, "税控卡上电错误!"},
    {2, "用户卡上电错误!"},
    {3, "税务管理卡上电错误!"},
    {4, "无用户卡!"},
    {5, "无税控卡!"},
    {6, "无税务管理卡!"},
    {7, "读税控卡错误!"},
    {8, "读用户卡错误!"},
    {9, "读税务管理卡错误!"},
    {10, "写税控卡错误!"},
    {11, "写用户卡错误!"},
    {12, "写税务管理卡错误!"},
    {13, "非法税控卡!"},
    {14, "非法用户卡!"},
    {15, "非法税务管理卡!"},
    {16, "未初始化状态!"},
    {17, "已过截止日期!"},
    {18, "已超过单张发票开票金额限额!"},
    {19, "已超过开票累计金额限额!"},
    {20, "已超过退票累计金额限额!"},
    {21, "税控卡的注册号与税控器注册号不一致!"},
    {22, "用户卡校验MAC错误!"},
    {23, "税控卡校验MAC错误!"},
    {24, "检查PIN失效!"},
    {25, "非法税种税目!"},
    {26, "申报截止日期大于当前日期!"},
    {27, "申报截止日期小于上次申报日期!"},
    {28, "用户卡已锁!"},
    {29, "税控卡已锁!"},
    {30, "税控器已初始化不能再次初始化!"},
    {31, "校验位不正确!"},
    {32, "命令类型错误!"},
    {33, "包头错误!"},
    {34, "包长度错误!"},
    {35, "发票已用完!"},
    {36, "发票储存器异常!"},
    {37, "税控储存器异常!"},
    {38, "时间、日期、数值溢出!"},
    {39, "税控卡已注册!"},
    {40, "卡已满，换卡操作!"},
    {41, "没有已分发但未使用的发票号!"},
    {42, "用户卡中无发票分发!"},
    {43, "非法用户编号!"},
    {44, "此发票无相关数据!"},
    {45, "此发票已作退票处理!"},
    {46, "此发票已作废票处理!"},
    {47, "用户卡无法分发发票!"},
    {48, "时间修改错误!"},
    {49, "无此用户!"},
    {50, "发票存储器已存满!"},
    {51, "税控卡中还有发票无法分发发票!"},
    {52, "发票号输入错误!"},
    {53, "已申报不可再申报!"},
    {54, "无发票数据!"},
    {55, "无日志记录!"},
    {56, "未联机!"},
    {57, "未登陆!"},
    {58, "序列号已下载不可再下载!"},
    {59, "卡未插好!"},
    {62, "数据恢复失败!"},
    {63, "完税数据不正确!"},
    {100, "串口设置错误或串口没有打开!"},
    {101, "写串口失败!"},
    {102, "读串口失败!"},
    {103, "人为取消事件!"},
    {128, "PIN锁!"},
    {144, "登陆密码错误!"},
    {145, "已汇总!"},
    {146, "自然月未结束,无法按自然月报税!"},
    {147, "此卡是刚用过,请换卡继续申报!"},
    {148, "此卡是时间卡,无法核查数据!"},
    {149, "一个申报期内发票已超过200卷!"},
    {150, "所换卡仍是一张满卡!"},
    {151, "换卡后不是同一类型稽查卡!"},
    {152, "操作已取消!"},
    {153, "卡已满，换卡重新操作!"},
    {154, "无有效数据!"},
    {155, "未完税卡,请完税后再回送数据!"},
    {156, "非明细卡，请换明细卡操作!"},
    {157, "开票金额不能为零!"},
    {159, "税控器在非税控状态!"},
    {228, "申报介质设置错误!"},
    {229, "未检测到U盘或U盘故障,请换盘继续!"},
    {230, "读U盘错,请换盘继续!"},
    {231, "写U盘错,请换盘继续!"},
};
// Pins the entry count so adding or removing a text forces a deliberate change here;
// deviceErrorCount derives the same count at run time.
static_assert(sizeof(kErrors) / sizeof(kErrors[0]) == 86, "device error table");

// ---- device calls, one per row ------------------------------------------------------------

// The device state refresh sets DeviceOnline from the outcome, on the UI thread.
int wConnect(CConnectMachineData& c, int t) { return ConnectTaxEquipment(c.Port, 0, t); }
// Wrappers that ignore the command object still take a reference to their class so that every
// wrapper fits work<C, F>'s int (*)(C&, int) signature.
int wDisconnect(CDisConnectMachineData&, int) { return DisconnectTaxEquipment(); }
int wFactory(CTaxEquipmentInfoUpData& c, int t) { return GetTaxEquipmentInfo(c.FactoryInfo.data(), 0, t); }
int wInit(CInitTaxEquipment&, int t) { return InitTaxEquipment(0, t); }
int wUser(CUserInfoUpData& c, int t) { return GetUserInfo(c.UserInfo.data(), 0, t); }
int wMake(CMakeInvoiceData& c, int t) { return MakeoutInvoice(c.Invoice.data(), c.Result.data(), 0, t); }
int wCancel(CCancelInvoiceData& c, int t)
{
    return CancelInvoice(c.InvoiceNo, c.Invoice.data(), c.Result.data(), 0, t);
}
int wDisuse(CDisuseInvoiceData& c, int t) { return DisuseInvoice(c.InvoiceNo, 0, t); }
int wDispense(CDispenseInvoiceData& c, int t) { return DispenseInvoice(c.Roll.data(), 0, t); }
int wDispenseById(CDispenseInvoiceByidData& c, int t)
{
    return DispenseInvoiceByid(c.Roll.data(), c.FirstNo, c.LastNo, 0, t);
}
int wDispenseStorage(CDispenseInvoiceToStorageData& c, int t)
{
    return DispenseInvoiceToStorage(c.Roll.data(), 0, t);
}
// Reads into a local and copies it to the object only when the call returns 0, so on failure
// InvoiceNo keeps whatever value it had before.
int wCurrentNo(CCurrentInvoiceNumUpData& c, int t)
{
    uint32_t n = 0;
    const int rc = GetCurrentInvoiceNum(&n, 0, t);
    if (rc == 0)
        c.InvoiceNo = n;
    return rc;
}
int wTaxInfo(CTaxInfoUpData& c, int t) { return GetTaxInfo(c.TaxInfo.data(), c.TaxInfo.data(), 0, t); }
int wDate(CMachineDateUpData& c, int t) { return GetTaxEquipmentDate(c.DateTime.data(), 0, t); }
int wStatus(CMachineStatusUpData& c, int t) { return GetTaxEquipmentStatus(&c.Status, 0, t); }
int wInvoiceByNum(CInvoiceUpByNumData& c, int t) { return GetInvoiceByNum(c.FirstNo, c.LastNo, 0, t); }
int wInvoiceByDate(CInvoiceUpByDateData& c, int t) { return GetInvoiceByDate(c.FromDate, c.ToDate, 0, t); }
int wInvoiceByEndDate(CInvoiceUpByEndDateData& c, int t) { return GetInvoiceData(c.EndDate, 0, t); }
int wUpdateBillId(CUpdateBillIdData&, int t) { return UpdateBillID(0, t); }
int wUpdateUserInfo(CUpdateUserInfoData&, int t) { return UpdateUserInfo(0, t); }
int wSetTime(CSetTaxEquipmentDateTimeData& c, int t) { return SetTaxEquipmentDateTime(c.Time.data(), 0, t); }
int wSetDecType(CSetDecTypeData& c, int t) { return SetDecType(c.Cycle, 0, t); }
int wSetMedia(CSetDecMXMediaData& c, int t) { return SetDecMXMedia(c.Medium, 0, t); }
int wSetTimeout(CSetTimeoutData& c, int t) { return SetTimeout(c.Limit, 0, t); }
int wSelfCheck(CSelfCheckData& c, int t)
{
    // Passes the addresses of eight fields of the object, so the library writes the self-check
    // results straight into the command object.
    return SelfCheck(&c.Cpu, &c.Ram, &c.Rom, &c.Flash, &c.Clock, &c.Tid, &c.Tsam, &c.ReliableTime, 0, t);
}
// BillIds is handed to the library directly, while BillCount is copied from the local only on a 0
// return and otherwise keeps its previous value.
int wBillId(CGetBillIDData& c, int t)
{
    uint16_t n = 0;
    const int rc = GetBillID(&n, c.BillIds.data(), 0, t);
    if (rc == 0)
        c.BillCount = n;
    return rc;
}
int wInvoiceCode(CGetInvoiceCodeData& c, int t) { return GetInvoiceCode(c.InvoiceCode.data(), 0, t); }
int wSetSaler(CSetSalerData& c, int t) { return SetSaler(c.SalerNo, 0, t); }
// Issues the same library call as wInvoiceByNum; only the command class differs, and its row is
// Quiet instead of Box, so a failure sets ResultCode -1 without a box.
int wInvoiceExists(CInvoiceByNumData& c, int t) { return GetInvoiceByNum(c.FirstNo, c.LastNo, 0, t); }
int wDayTrade(CDayTradeDataUpByDate& c, int t) { return GetDayTradeData(c.FromDate, c.ToDate, 0, t); }
int wGather(CInvoiceGatherUpData& c, int t) { return GetInvoiceGatherData(c.RollSelector, c.Summary.data(), 0, t); }
int wDispensed(CDispensedInvoiceInfoUpData&, int t) { return GetDispensedInvoice(0, t); }
int wDeclareData(CDeclareDataUpData& c, int t) { return GetDeclareData(c.Date, c.DeclareInfo.data(), 30, t); }
int wWriteDeclare(CWriteDeclareDataData& c, int t) { return WriteDeclareData(c.Date, 0, t); }
int wResume(CResumeWriteCardData&, int t) { return ResumeWriteCard(0, t); }
int wCancelWrite(CCancelWriteCardData&, int t) { return CancelWriteCard(0, t); }
int wSupervise(CGetSuperviseDataData&, int t) { return GetSuperviseData(0, t); }
int wCheck(CWriteCheckDataData&, int t) { return WriteCheckData(0, t); }
int wCheckByDate(CWriteCheckDataByDateData& c, int t) { return WriteCheckDataByDate(c.FromDate, c.ToDate, 0, t); }
int wDeclareToUsb(CWriteDeclareDataToUSBData& c, int t) { return WriteDeclareDataToUSB(c.Date, c.Result.data(), 0, t); }
int wDayTradeToUsb(CDecDayTradeDataToUSBData& c, int t) { return DecDayTradeDataToUSB(c.Date, 0, t); }
// The detail count is stored only when the call returns 0; DetailCount is untouched otherwise.
int wDetailToUsb(CDecInvoiceDetailToUSBData& c, int t)
{
    uint32_t n = 0;
    const int rc = DecInvoiceDetailToUSB(c.Date, &n, 0, t);
    if (rc == 0)
        c.DetailCount = n;
    return rc;
}
int wUseInfoToUsb(CInvoiceUseInfoToUSBData& c, int t) { return InvoiceUseInfoToUSB(c.FromDate, c.ToDate, 0, t); }
int wEsign(CGenerateEsignData& c, int t)
{
    // Rejects the length before any device call: a negative value, or one longer than Challenge's
    // storage, returns kWorkBadInput; e.g. if Challenge holds 256 bytes, Length 300 is rejected
    // and Length 256 goes through. The negative test comes first, so the size comparison only sees
    // non-negative values.
    if (c.Length < 0 || c.Length > c.Challenge.size())
        return kWorkBadInput;
    return GenerateEsign(c.Challenge.data(), c.Length, c.Signature.data(), 0, t);
}
int wBuy(CBuyInvoiceData& c, int t)
{
    // Same bounds rule as wEsign, applied to Purchase: Length must lie in 0..Purchase.size() or no
    // device call is made.
    if (c.Length < 0 || c.Length > c.Purchase.size())
        return kWorkBadInput;
    return BuyInvoice(c.Purchase.data(), c.Length, 0, t);
}
int wSuperviseFromUsb(CGetSuperviseDataFromUSBData& c, int t)
{
    const unsigned char* p = c.Buffer.data();
    // The first four bytes of Buffer are a little-endian byte count: bytes 10 02 00 00 give
    // 0x0210, that is 528.
    const quint32 n = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    // The count must fit in the bytes after the prefix: with a 1028-byte Buffer, 1024 passes and
    // 1025 returns kWorkBadInput. The whole buffer, prefix included, is then handed to the
    // library.
    if (n > quint32(c.Buffer.size() - 4))
        return kWorkBadInput;
    return GetSuperviseDataFromUSB(p, 0, t);
}
int wCycMedia(CGetDeclareCycMediaData& c, int t) { return GetDeclareCycMedia(&c.Cycle, &c.Medium, 0, t); }
int wDetailIntime(CInvoiceDetailIntimeUpData& c, int t) { return InvoiceDetailIntimeUp(c.FirstNo, c.LastNo, 0, t); }

// A dynamic_cast test, so it also accepts classes derived from C; ROW stores this instance as the
// row's isClass.
template <class C>
bool isA(const CBaseData& base)
{
    return dynamic_cast<const C*>(&base) != nullptr;
}

// The worker checked the class with the row's isA first.
template <class C, int (*F)(C&, int)>
int work(CBaseData& base, int timeout)
{
    // The downcast is not checked at run time, so passing an object whose dynamic type is neither
    // C nor derived from C is undefined behaviour.
    return F(static_cast<C&>(base), timeout);
}

// Fills the first three CommandRow fields in order: the id, the class name as a string literal
// made by # stringizing, and that class's isA instance; W fills the last field, work.
#define ROW(id, cls) CommandId::id, #cls, &isA<cls>
#define W(cls, fn) &work<cls, &fn>

using O = Outcome;
using S = StreamLayout;
// Short alias for the time-out column of the USB rows, which take the SerialTimeout setting
// instead of a fixed number of seconds.
constexpr int kSerial = kSerialTimeout;

// Field order follows CommandRow: ROW's three fields, name, progress text, time-out, outcome,
// success text, noDataIsSuccess, stream layout, record size, work. Network rows have time-out 0
// and a null work pointer. Fixed rows take their record size from the library header, while
// LengthPrefixed rows give 0 because each record states its own length. Four rows set
// noDataIsSuccess, and all four are LengthPrefixed.
constexpr CommandRow kRows[] = {
    {ROW(ConnectMachine, CConnectMachineData), "联机", "正在连接税控器，请稍候...", 10, O::Box, nullptr, false, S::None, 0, W(CConnectMachineData, wConnect)},
    {ROW(DisConnectMachine, CDisConnectMachineData), "脱机", "正在断开税控器,请稍候...", 0, O::Box, "税控器成功断开!", false, S::None, 0, W(CDisConnectMachineData, wDisconnect)},
    {ROW(TaxEquipmentInfoUp, CTaxEquipmentInfoUpData), "机器出厂数据", "正在上传机器出厂数据,请稍候...", 10, O::Box, nullptr, false, S::None, 0, W(CTaxEquipmentInfoUpData, wFactory)},
    {ROW(InitTaxEquipment, CInitTaxEquipment), "税控器初始化", "正在处理税控器初始化,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CInitTaxEquipment, wInit)},
    {ROW(UserInfoUp, CUserInfoUpData), "纳税用户信息", "正在上传纳税用户信息,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CUserInfoUpData, wUser)},
    {ROW(MakeInvoice, CMakeInvoiceData), "开票", "正在开具发票,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CMakeInvoiceData, wMake)},
    {ROW(CancelInvoice, CCancelInvoiceData), "退票", "正在退票,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CCancelInvoiceData, wCancel)},
    {ROW(DisuseInvoice, CDisuseInvoiceData), "废票", "正在作废发票,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CDisuseInvoiceData, wDisuse)},
    {ROW(DispenseInvoice, CDispenseInvoiceData), "分发发票到税控卡", "正在分发发票到税控卡,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CDispenseInvoiceData, wDispense)},
    {ROW(DispenseInvoiceByid, CDispenseInvoiceByidData), "按发票号分发发票到税控卡", "正在按发票号分发发票到税控卡,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CDispenseInvoiceByidData, wDispenseById)},
    {ROW(DispenseInvoiceToStorage, CDispenseInvoiceToStorageData), "分发发票到存储器", "正在分发发票到存储器,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CDispenseInvoiceToStorageData, wDispenseStorage)},
    {ROW(CurrentInvoiceNumUp, CCurrentInvoiceNumUpData), "当前发票", "正在获取当前发票号,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CCurrentInvoiceNumUpData, wCurrentNo)},
    {ROW(TaxInfoUp, CTaxInfoUpData), "税种税目", "正在获取税种税目信息,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CTaxInfoUpData, wTaxInfo)},
    {ROW(MachineDateUp, CMachineDateUpData), "机器时间", "正在获取机器时间,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CMachineDateUpData, wDate)},
    {ROW(MachineStatusUp, CMachineStatusUpData), "机器状态", "正在获取机器状态,请稍候...", 30, O::TextBox, nullptr, false, S::None, 0, W(CMachineStatusUpData, wStatus)},
    {ROW(InvoiceUpByNum, CInvoiceUpByNumData), "起止号发票数据", "正在按起止号查询发票数据,请稍候...", 30, O::Box, nullptr, false, S::Fixed, NORFELL_INVREC_SIZE, W(CInvoiceUpByNumData, wInvoiceByNum)},
    {ROW(InvoiceUpByDate, CInvoiceUpByDateData), "时间段发票数据", "正在按时间段查询发票数据,请稍候...", 30, O::NoResultCode, "按时间段查询发票数据成功!", false, S::Fixed, NORFELL_INVREC_SIZE, W(CInvoiceUpByDateData, wInvoiceByDate)},
    {ROW(InvoiceUpByEndDate, CInvoiceUpByEndDateData), "截止日期发票数据", "正在按截止日期查询发票数据,请稍候...", 30, O::NoResultCode, "按截止日期查询发票数据成功!", false, S::Fixed, NORFELL_INVREC_SIZE, W(CInvoiceUpByEndDateData, wInvoiceByEndDate)},
    {ROW(UpdateBillId, CUpdateBillIdData), "更新分户编号", "正在更新分户编号,请稍候...", 30, O::Box, "更新分户编号成功!", false, S::None, 0, W(CUpdateBillIdData, wUpdateBillId)},
    {ROW(UpdateUserInfo, CUpdateUserInfoData), "更新用户信息", "正在更新纳税用户信息,请稍候...", 30, O::Box, "更新纳税用户信息成功!", false, S::None, 0, W(CUpdateUserInfoData, wUpdateUserInfo)},
    {ROW(SetTaxEquipmentDateTime, CSetTaxEquipmentDateTimeData), "更新机器时间", "正在设置机器时间,请稍候...", 30, O::Box, "时间设置成功!", false, S::None, 0, W(CSetTaxEquipmentDateTimeData, wSetTime)},
    {ROW(SetDecType, CSetDecTypeData), "设置申报周期", "正在设置申报周期,请稍候...", 30, O::Box, "申报周期设置成功!", false, S::None, 0, W(CSetDecTypeData, wSetDecType)},
    {ROW(SetDecMXMedia, CSetDecMXMediaData), "设置申报明细介质", "正在设置申报明细介质,请稍候...", 30, O::Box, "申报明细介质设置成功!", false, S::None, 0, W(CSetDecMXMediaData, wSetMedia)},
    {ROW(SetTimeout, CSetTimeoutData), "设置报税时限", "正在设置报税时限,请稍候...", 30, O::Box, "报税时限设置成功!", false, S::None, 0, W(CSetTimeoutData, wSetTimeout)},
    {ROW(SelfCheck, CSelfCheckData), "机器自检", "正在机器自检,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CSelfCheckData, wSelfCheck)},
    {ROW(GetBillID, CGetBillIDData), "上传分户编号", "正在上传分户编号,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CGetBillIDData, wBillId)},
    {ROW(GetInvoiceCode, CGetInvoiceCodeData), "获取当前发票代码", "正在获取当前发票代码,请稍候...", 30, O::Quiet, nullptr, false, S::None, 0, W(CGetInvoiceCodeData, wInvoiceCode)},
    {ROW(SetSaler, CSetSalerData), "设置收款员号", "正在设置收款员号,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CSetSalerData, wSetSaler)},
    {ROW(InvoiceByNum, CInvoiceByNumData), "查询发票数据", "正在判断当前发票是否存在,请稍候...", 30, O::Quiet, nullptr, false, S::Fixed, NORFELL_INVREC_SIZE, W(CInvoiceByNumData, wInvoiceExists)},
    {ROW(DayTradeDataUpByDate, CDayTradeDataUpByDate), "日交易数据", "正在上传日交易数据,请稍候...", 30, O::Box, "上传日交易数据成功!", false, S::Fixed, NORFELL_DAYTRADE_SIZE, W(CDayTradeDataUpByDate, wDayTrade)},
    {ROW(InvoiceGatherUp, CInvoiceGatherUpData), "单卷汇总", "正在汇总单卷发票信息,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CInvoiceGatherUpData, wGather)},
    {ROW(DispensedInvoiceInfoUp, CDispensedInvoiceInfoUpData), "已分发发票", "正在获取已分发发票信息,请稍候...", 30, O::Box, nullptr, false, S::Fixed, NORFELL_ROLL_SIZE, W(CDispensedInvoiceInfoUpData, wDispensed)},
    {ROW(DeclareDataUp, CDeclareDataUpData), "申报信息", "正在获取纳税申报数据信息,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CDeclareDataUpData, wDeclareData)},
    {ROW(WriteDeclareData, CWriteDeclareDataData), "报税", "正在申报数据,请稍候...", 60, O::Text, nullptr, false, S::None, 0, W(CWriteDeclareDataData, wWriteDeclare)},
    {ROW(ResumeWriteCard, CResumeWriteCardData), "继续写卡", "正在继续申报,请稍候...", 30, O::Text, nullptr, false, S::None, 0, W(CResumeWriteCardData, wResume)},
    {ROW(CancelWriteCard, CCancelWriteCardData), "取消写卡", "正在取消申报,请稍候...", 30, O::Text, nullptr, false, S::None, 0, W(CCancelWriteCardData, wCancelWrite)},
    {ROW(GetSuperviseData, CGetSuperviseDataData), "完税", "正在回写监控数据,请稍候...", 30, O::TextBox, nullptr, false, S::None, 0, W(CGetSuperviseDataData, wSupervise)},
    {ROW(WriteCheckData, CWriteCheckDataData), "核查数据写卡", "正在核查数据写卡,请稍候...", 30, O::Text, nullptr, false, S::None, 0, W(CWriteCheckDataData, wCheck)},
    {ROW(WriteCheckDataByDate, CWriteCheckDataByDateData), "按时间段核查数据", "正在按时间段核查数据,请稍候...", 30, O::Text, nullptr, false, S::None, 0, W(CWriteCheckDataByDateData, wCheckByDate)},
    {ROW(WriteDeclareDataToUSB, CWriteDeclareDataToUSBData), "申报汇总(网上报税)", "正在上传申报汇总信息,请稍候...", kSerial, O::TextBox, nullptr, false, S::None, 0, W(CWriteDeclareDataToUSBData, wDeclareToUsb)},
    {ROW(DecDayTradeDataToUSB, CDecDayTradeDataToUSBData), "日交易信息(网上报税)", "正在上传日交易信息,请稍候...", kSerial, O::TextBox, nullptr, true, S::LengthPrefixed, 0, W(CDecDayTradeDataToUSBData, wDayTradeToUsb)},
    {ROW(DecInvoiceDetailToUSB, CDecInvoiceDetailToUSBData), "申报明细(网上报税)", "正在上传申报明细,请稍候...", kSerial, O::TextBox, nullptr, true, S::LengthPrefixed, 0, W(CDecInvoiceDetailToUSBData, wDetailToUsb)},
    {ROW(InvoiceUseInfoToUSB, CInvoiceUseInfoToUSBData), "发票使用信息(网上报税)", "正在上传发票使用信息", kSerial, O::TextBox, nullptr, true, S::LengthPrefixed, 0, W(CInvoiceUseInfoToUSBData, wUseInfoToUsb)},
    {ROW(Authenticate, CAuthenticateData), "发送税控卡号", "正在发送税控卡号，请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(ReportInvDataToServer, CReportInvDataToServer), "数据申报", "正在网络数据申报,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(ReportInvDetailToServer, CReportInvDetailToServerData), "单独申报明细", "正在网络单独申报明细,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(GenerateEsign, CGenerateEsignData), "税控卡解密", "正在数据签名,请稍候...", 30, O::Box, nullptr, false, S::None, 0, W(CGenerateEsignData, wEsign)},
    {ROW(AESToServer, CAESToServerData), "AES", "正在传送AES密钥,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(GetInvSaleFromServer, CGetInvSaleFromServerData), "申请购买发票", "正在向网络申请购买发票,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(BuyInvoice, CBuyInvoiceData), "购买发票", "正在写入购票信息,请稍候...", 30, O::Text, nullptr, false, S::None, 0, W(CBuyInvoiceData, wBuy)},
    {ROW(GetInvSaleAdviceToServer, CGetInvSaleAdviceToServerData), "购票信息写卡结果通知", "正在通知购票信息写卡结果,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(InvoiceAuthenticity, CInvoiceAuthenticityData), "发票真伪鉴别", "正在进行发票真伪鉴别,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(DisconnectFromServer, CDisconnectFromServerData), "断开连接", "正在断开连接,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(GetSuperviseDataFromUSB, CGetSuperviseDataFromUSBData), "回写监控信息(网上报税)", "正在回写监控信息,请稍候...", 30, O::TextBox, nullptr, false, S::None, 0, W(CGetSuperviseDataFromUSBData, wSuperviseFromUsb)},
    {ROW(GetDeclareCycMedia, CGetDeclareCycMediaData), "申报周期和申报介质", "正在上传申报周期和申报介质,请稍候...", 30, O::TextBox, nullptr, false, S::None, 0, W(CGetDeclareCycMediaData, wCycMedia)},
    {ROW(GetSuperviseDataAloneFromServer, CGetSuperviseDataAloneFromServerData), "单独获取监控信息", "正在单独获取监控信息,请稍候...", 0, O::Network, nullptr, false, S::None, 0, nullptr},
    {ROW(InvoiceDetailIntimeUp, CInvoiceDetailIntimeUpData), "单张明细(实时)", "正在上传发票明细数据,请稍候...", 30, O::TextBox, nullptr, true, S::LengthPrefixed, 0, W(CInvoiceDetailIntimeUpData, wDetailIntime)},
};
// Together with rowsInOrder below, this makes a missing or extra row a compile error instead of a
// wrong lookup.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kCommandCount, "one row per command class");

#undef ROW
#undef W

// Evaluated at compile time: checks that the row at index i has id i; e.g. swapping the first two
// rows makes kRows[0].id equal 1 and fails the assert below.
constexpr bool rowsInOrder()
{
    for (int i = 0; i < kCommandCount; ++i)
        if (static_cast<int>(kRows[i].id) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "each row sits at its id's position");

} // namespace

// Points at the first of kCommandCount rows, indexed by CommandId value.
const CommandRow* commandTable() { return kRows; }

// Direct index with no bounds check: id must convert to a value in 0..kCommandCount-1, and
// rowsInOrder guarantees the row found there carries that id.
const CommandRow& commandRow(CommandId id)
{
    return kRows[static_cast<int>(id)];
}

// Decodes the row's name literal as UTF-8, the same encoding findCommandRow compares against.
QString commandName(CommandId id) { return QString::fromUtf8(commandRow(id).name); }

const CommandRow* findCommandRow(const QString& name)
{
    // Encodes the query to UTF-8 once so each row is a byte-exact strcmp against the literal; no
    // case folding or trimming happens, and the first matching row wins.
    const QByteArray utf8 = name.toUtf8();
    for (const CommandRow& row : kRows)
        if (std::strcmp(row.name, utf8.constData()) == 0)
            return &row;
    return nullptr;
}

QString deviceErrorText(int code)
{
    // Linear scan over all entries; the first entry with the code wins, and a code with no entry,
    // such as 60, falls through to kUnknownErrorText.
    for (const ErrorEntry& e : kErrors)
        if (e.code == code)
            return QString::fromUtf8(e.text);
    return kUnknownErrorText;
}

QString lastDeviceErrorText()
{
    // -1 marks that GetLastErrorNum itself failed; real codes are 0..255 and go through the table.
    const int code = lastDeviceErrorCode();
    return code < 0 ? kUnknownErrorText : deviceErrorText(code);
}

int lastDeviceErrorCode()
{
    // Kept as unsigned char so a byte such as 228 widens to 228 rather than to a negative int,
    // which keeps -1 free as the failure marker.
    unsigned char code = 0;
    if (GetLastErrorNum(&code) != 0)
        return -1;
    return code;
}

int deviceErrorCount() { return static_cast<int>(sizeof(kErrors) / sizeof(kErrors[0])); }
// No bounds check: index must be in 0..deviceErrorCount()-1; entries come back in table order,
// ascending by code.
int deviceErrorCodeAt(int index) { return kErrors[index].code; }
