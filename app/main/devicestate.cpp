/*
 * Copies the tax device's state into TDataModule1 and the local database. Each load method builds
 * a command and runs it through the injected CommandRunner; it copies the command's fields only
 * when ResultCode is 0, and otherwise returns false. connect, disconnect, queryStatus and
 * initialise maintain the DeviceOnline and DeviceInitialised flags, which getAllInfo and
 * refreshTaxpayer check before reading the device. Both finish with readLocalState, which reloads
 * the settings and the stored taxpayer row. The static store helpers parse device records at fixed
 * offsets into dj_nsrxx, fp_qyyphd and sys_fh.
 */
#include "app/main/devicestate.h"

#include "device/commands.h"
#include "device/records.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "core/helpers/helpers.h"

#include <QSqlRecord>

using namespace DeviceRecords;

namespace {
// Length of the taxpayer record; a shorter record is padded with zeros to this length, so every
// fixed offset stays inside it.
constexpr int kUserSize = 276;
constexpr int kItemSize = 48;
// Upper bound on the household entries stored, whatever count the device reports.
constexpr int kMaxHouseholds = 100;


} // namespace

// dm_ is a reference, so the data module must outlive this object.
DeviceStateRefresh::DeviceStateRefresh(TDataModule1& dm, CommandRunner runner) : dm_(dm), run_(std::move(runner)) {}

bool DeviceStateRefresh::connect(bool followUp)
{
    CConnectMachineData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0) {
        dm_.DeviceOnline = false;
        return false;
    }
    dm_.DeviceOnline = true;
    // Without followUp, or before the main window is shown, only the online flag changes.
    // Otherwise the status query must come before getAllInfo, because getAllInfo reads the device
    // only when it is also initialised.
    if (!followUp || !dm_.MainShown)
        return true;
    queryStatus();
    getAllInfo();
    return true;
}

bool DeviceStateRefresh::disconnect()
{
    CDisConnectMachineData cmd;
    run_(cmd);
    // A failed disconnect leaves DeviceOnline true and reads nothing. After a successful one,
    // getAllInfo only reloads local state, because the device is now offline.
    if (cmd.ResultCode != 0)
        return false;
    dm_.DeviceOnline = false;
    getAllInfo();
    return true;
}

int DeviceStateRefresh::queryStatus()
{
    CMachineStatusUpData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0) {
        dm_.DeviceInitialised = false;
        return 0;
    }
    // Status 1 clears DeviceInitialised and any other status sets it. A failure also returns 0 but
    // clears the flag, so a status of 0 can be told apart from a failure only by
    // DeviceInitialised.
    dm_.DeviceInitialised = cmd.Status != 1;
    return cmd.Status;
}

bool DeviceStateRefresh::initialise()
{
    CInitTaxEquipment cmd;
    run_(cmd);
    // The flag follows the command's result directly, without a status query.
    dm_.DeviceInitialised = cmd.ResultCode == 0;
    return dm_.DeviceInitialised;
}

void DeviceStateRefresh::getAllInfo()
{
    // The order matters. loadFactoryInfo sets MachineNo before LoadNsrxx stores part of it as
    // jqbh, and LoadNsrxx sets TaxpayerId before LoadFhbh keys the households by it.
    if (dm_.DeviceOnline && dm_.DeviceInitialised) {
        loadMachineDate();
        loadFactoryInfo();
        LoadNsrxx();
        LoadSzsm();
        LoadFhbh();
        loadDeclareCycMedia();
    }
    readLocalState();
}

bool DeviceStateRefresh::refreshTaxpayer()
{
    if (!dm_.DeviceOnline || !dm_.DeviceInitialised)
        return false;
    // The result reflects only the taxpayer read. A failed household read is ignored, and jqbh
    // uses whatever MachineNo is already held.
    const bool read = LoadNsrxx();
    LoadFhbh();
    readLocalState();
    return read;
}

void DeviceStateRefresh::readLocalState()
{
    readSettings(dm_);
    if (const auto days = Settings::find(SettingKey::DeclareDeadline))
        dm_.DeclareDeadlineDays = days->trimmed().toInt();
    // The stored household number applies only while households are reported; otherwise it is
    // reset to 0.
    if (dm_.HouseholdCount > 0) {
        if (const auto no = Settings::find(SettingKey::HouseholdNo))
            dm_.HouseholdNo = quint16(no->trimmed().toInt());
    } else {
        dm_.HouseholdNo = 0;
    }
    // Runs last, so the values read from dj_nsrxx override the name and id that storeTaxpayer just
    // set from the device.
    readTaxpayerDetails(dm_);
}

bool DeviceStateRefresh::loadMachineDate()
{
    CMachineDateUpData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0)
        return false;
    dm_.MachineTime = BcdToDateTime(QByteArrayView(cmd.DateTime.data(), 7));
    return true;
}

bool DeviceStateRefresh::loadFactoryInfo()
{
    CTaxEquipmentInfoUpData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0)
        return false;
    // Only the first 48 bytes are kept; the machine number and software version are cut from fixed
    // positions inside them.
    dm_.FactoryInfo = cmd.FactoryInfo.bytes().left(48);
    dm_.MachineNo = BytesToHex(dm_.FactoryInfo, 0, 16);
    dm_.SoftwareVersion = text(dm_.FactoryInfo, 30, 18);
    return true;
}

bool DeviceStateRefresh::LoadNsrxx()
{
    CUserInfoUpData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0)
        return false;
    dm_.UserInfo = cmd.UserInfo.bytes().left(kUserSize);
    storeTaxpayer(dm_, dm_.UserInfo);
    return true;
}

bool DeviceStateRefresh::LoadSzsm()
{
    CTaxInfoUpData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0)
        return false;
    const QByteArray area = cmd.TaxInfo.bytes();
    // The first two bytes of the area are skipped. The item count comes from the command, not from
    // the size of the area.
    storeTaxItems(cmd.count(), area.mid(2));
    return true;
}

bool DeviceStateRefresh::LoadFhbh()
{
    CGetBillIDData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0)
        return false;
    // HouseholdCount is updated before storing, so a later readLocalState sees the device's count.
    dm_.HouseholdCount = cmd.BillCount;
    storeHouseholds(dm_, cmd.BillCount, cmd.BillIds.bytes());
    return true;
}

bool DeviceStateRefresh::loadDeclareCycMedia()
{
    CGetDeclareCycMediaData cmd;
    run_(cmd);
    if (cmd.ResultCode != 0)
        return false;
    dm_.DeclareCycle = QString::number(cmd.Cycle);
    dm_.DeclareMedia = QString::number(cmd.Medium);
    return true;
}

void DeviceStateRefresh::storeTaxpayer(TDataModule1& dm, const QByteArray& userRecord)
{
    // A longer record is cut and a shorter one zero-padded to 276 bytes, so the reads up to offset
    // 272 plus 4 stay in range.
    QByteArray rec = userRecord.left(kUserSize);
    if (rec.size() < kUserSize)
        rec.append(QByteArray(kUserSize - rec.size(), '\0'));

    const QString skkbh = BytesToHex(rec, 0, 16);
    const QString skkkl = BytesToHex(rec, 8, 16);
    const QDate yyqyrq = BcdToDateTime(rec.mid(16, 4)).date();
    const QDate yyyxrq = BcdToDateTime(rec.mid(20, 4)).date();
    const QString nsrmc = text(rec, 24, 200);
    const QString nsrbm = BytesToHex(rec, 224, 16);
    const QString nsrsbh = text(rec, 232, 20);
    const QString zgfjdm = QString::number(HexTextToInt(QStringView(BytesToHex(rec, 252, 8))));
    const QString sbfs = QString::number(quint8(rec.at(256)));
    const QDate kpjzrq = BcdToDateTime(rec.mid(257, 4)).date();
    const qint64 fpxe = le32(rec, 264), fpyxe = le32(rec, 268), tpyxe = le32(rec, 272);

    dm.CardNo = skkbh;
    dm.AppStartDate = yyqyrq;
    dm.TaxpayerName = nsrmc;
    dm.TaxpayerCode = nsrbm;
    dm.TaxpayerId = nsrsbh;
    dm.InvoiceDeadline = kpjzrq;

    // Columns entered locally survive the rewrite while the taxpayer stays the same.
    static const char* const kLocal[] = {"zgswjgmc", "khyh", "yhzh", "lxdz", "dhhm", "gsdjh", "skr"};
    QVariantMap kept;
    Db::transaction([&] {
        {
            QSqlQuery q = Db::exec(QStringLiteral("select * from dj_nsrxx where nsrsbh=:nsrsbh"),
                                   {{QStringLiteral("nsrsbh"), nsrsbh}});
            if (q.next())
                for (const char* col : kLocal) {
                    const QVariant v = q.value(QString::fromLatin1(col));
                    if (!v.isNull())
                        kept.insert(QString::fromLatin1(col), v.toString());
                }
        }
        // The table is emptied before the insert, so after this transaction it holds just the
        // inserted row.
        Db::exec(QStringLiteral("delete from dj_nsrxx"));
        QVariantMap p{
            {QStringLiteral("skkbh"), skkbh},
            {QStringLiteral("skkkl"), skkkl},
            {QStringLiteral("yyqyrq"), yyqyrq},
            {QStringLiteral("yyyxrq"), yyyxrq},
            {QStringLiteral("nsrmc"), nsrmc},
            {QStringLiteral("nsrbm"), nsrbm},
            {QStringLiteral("nsrsbh"), nsrsbh},
            {QStringLiteral("zgfjdm"), zgfjdm},
            {QStringLiteral("sbfs"), sbfs},
            {QStringLiteral("kpjzrq"), kpjzrq},
            {QStringLiteral("fpxe"), fpxe},
            {QStringLiteral("fpyxe"), fpyxe},
            {QStringLiteral("tpyxe"), tpyxe},
            {QStringLiteral("jqbh"), dm.MachineNo.mid(4, 12)},
        };
        for (const char* col : kLocal) {
            const QString name = QString::fromLatin1(col);
            // A column with no kept value is bound as a null string, so it is stored as NULL.
            p.insert(name, kept.contains(name) ? kept.value(name) : QVariant(QMetaType(QMetaType::QString)));
        }
        Db::exec(QStringLiteral("insert into dj_nsrxx(skkbh,skkkl,yyqyrq,yyyxrq,nsrmc,nsrbm,nsrsbh,zgfjdm,sbfs,"
                                "kpjzrq,fpxe,fpyxe,tpyxe,zgswjgmc,khyh,yhzh,lxdz,dhhm,gsdjh,skr,jqbh) "
                                "values(:skkbh,:skkkl,:yyqyrq,:yyyxrq,:nsrmc,:nsrbm,:nsrsbh,:zgfjdm,:sbfs,"
                                ":kpjzrq,:fpxe,:fpyxe,:tpyxe,:zgswjgmc,:khyh,:yhzh,:lxdz,:dhhm,:gsdjh,:skr,:jqbh)"),
                 p);
    });
}

void DeviceStateRefresh::storeTaxItems(int count, const QByteArray& itemTable)
{
    // Only whole entries count. A 100-byte table holds 2 entries, so a count of 5 stores at most 2
    // items, and a negative count stores none.
    const int available = int(itemTable.size() / kItemSize);
    const int n = qBound(0, count, available);
    Db::transaction([&] {
        // All old items are deleted first, so the table ends up holding only the items from this
        // read.
        Db::exec(QStringLiteral("delete from fp_qyyphd"));
        for (int i = 0; i < n; ++i) {
            const QByteArray item = itemTable.mid(i * kItemSize, kItemSize);
            const quint8 index = quint8(item.at(0));
            if (index == 0)
                continue;
            Db::exec(QStringLiteral("insert into fp_qyyphd values(:szsmsyh,:szxmdm,:sl,:jyxmzwmc,:jyxmywmc)"),
                     {{QStringLiteral("szsmsyh"), int(index)},
                      {QStringLiteral("szxmdm"), BytesToHex(item, 1, 8)},
                      {QStringLiteral("sl"), int(le16(item, 6))},
                      {QStringLiteral("jyxmzwmc"), text(item, 8, 20)},
                      {QStringLiteral("jyxmywmc"), text(item, 28, 20)}});
        }
    });
}

void DeviceStateRefresh::storeHouseholds(TDataModule1& dm, int count, const QByteArray& entries)
{
    // Two bytes per entry, and at most 100 entries. A count of 150 with 400 bytes is clamped to
    // min(100, 200) = 100.
    const int n = qBound(0, count, qMin(kMaxHouseholds, int(entries.size() / 2)));
    Db::transaction([&] {
        for (int i = 0; i < n; ++i) {
            // The hex text is parsed as decimal, so text containing any of the letters A to F
            // gives 0.
            const int fhbh = BytesToHex(entries, i * 2, 4).toInt();
            QSqlQuery q = Db::exec(QStringLiteral("select * from sys_fh where nsrdjh=:nsrdjh and fhbh=:fhbh"),
                                   {{QStringLiteral("nsrdjh"), dm.TaxpayerId}, {QStringLiteral("fhbh"), fhbh}});
            // An existing pair of taxpayer and number is left as it is, so a locally entered name
            // survives. Entries the device no longer reports are never deleted.
            if (q.next())
                continue;
            Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(:fhbh,:fhmc,:nsrdjh)"),
                     {{QStringLiteral("fhbh"), fhbh}, {QStringLiteral("fhmc"), QString(QLatin1String(""))},
                      {QStringLiteral("nsrdjh"), dm.TaxpayerId}});
        }
    });
}

void DeviceStateRefresh::readSettings(TDataModule1& dm)
{
    // Each setting falls back to the value the data module already holds.
    dm.AutoSaveCustomer = Settings::value(SettingKey::AutoSaveCustomer, dm.AutoSaveCustomer);
    dm.AutoSaveItem = Settings::value(SettingKey::AutoSaveItem, dm.AutoSaveItem);
    dm.AutoRefreshMain = Settings::value(SettingKey::AutoRefreshMain, dm.AutoRefreshMain);
    dm.CopyPreviousItems = Settings::value(SettingKey::CopyPreviousItems, dm.CopyPreviousItems);
    dm.FrameSize = Settings::value(SettingKey::FrameSize, dm.FrameSize);
    dm.NetTimeout = Settings::value(SettingKey::NetTimeout, dm.NetTimeout);
    dm.ServerUrl = Settings::value(SettingKey::ServerUrl, dm.ServerUrl).trimmed();
    dm.SerialTimeout = Settings::value(SettingKey::SerialTimeout, dm.SerialTimeout);
    dm.RealTimeInvoicing = Settings::value(SettingKey::RealTimeInvoicing, dm.RealTimeInvoicing);
    dm.DelayFlag = Settings::value(SettingKey::DelayFlag, dm.DelayFlag);
}

void DeviceStateRefresh::readTaxpayerDetails(TDataModule1& dm)
{
    QSqlQuery q = Db::exec(QStringLiteral("select * from dj_nsrxx"));
    // Only the first row is read; with no row, the data module keeps its current values.
    if (!q.next())
        return;
    auto str = [&q](const char* col) { return q.value(QString::fromLatin1(col)); };
    dm.TaxpayerName = str("nsrmc").toString();
    dm.TaxpayerId = str("nsrsbh").toString();
    const QVariant deadline = str("kpjzrq");
    // A text value is read as an ISO date from its first 10 characters. When the driver returns a
    // QDate or QDateTime, the typed value replaces that result.
    dm.InvoiceDeadline = deadline.isNull() ? QDate() : QDate::fromString(deadline.toString().left(10), Qt::ISODate);
    if (deadline.metaType().id() == QMetaType::QDate || deadline.metaType().id() == QMetaType::QDateTime)
        dm.InvoiceDeadline = deadline.toDate();
    // The office code and name keep their current values on NULL, while the bank, address, phone
    // and the other columns become empty strings.
    if (!str("zgfjdm").isNull())
        dm.TaxOfficeCode = str("zgfjdm").toString();
    if (!str("zgswjgmc").isNull())
        dm.TaxOfficeName = str("zgswjgmc").toString();
    dm.Bank = str("khyh").toString();
    dm.BankAccount = str("yhzh").toString();
    dm.Address = str("lxdz").toString();
    dm.Phone = str("dhhm").toString();
    dm.RegistrationNo = str("gsdjh").toString();
    dm.Payee = str("skr").toString();
}
