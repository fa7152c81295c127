/*
 * Tests DeviceStateRefresh, which reads an emulated fiscal device and the settings tables into the
 * shared TDataModule1 fields and the tables dj_nsrxx, fp_qyyphd and sys_fh. connect brings the
 * device online and performs a full read. getAllInfo refreshes without losing columns that are
 * kept only locally. The static storeTaxpayer and storeTaxItems parse raw device records directly.
 * Further tests cover an uninitialised device, a connect failure, an offline refresh served from
 * the tables, and four-digit household numbers on each database engine.
 */
#include "tests/support/device.h"
#include "tests/support/mainfixture.h"

#include "core/db/database.h"
#include "device/emulator/emulator.h"
#include "core/helpers/gbk.h"
#include "app/main/actionrules.h"
#include "app/main/devicestate.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"

#include <QSqlQuery>

namespace {
const QString& kTaxpayerId = TestSupport::kTestTaxpayerId;

// Builds on MainFixture and sets MainShown only when the base setup succeeded.
class DeviceFixture : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        if (HasFatalFailure())
            return;
        dm_->MainShown = true;
    }
    // Provisioning is initialised by default. Passing false gives a device that still needs
    // initialise().
    emu::Provision provision(bool initialised = true) const { return TestSupport::testProvision(initialised); }

    // createDevice returns an empty string on success and its error text otherwise, so a failure
    // message names the reason.
    void makeDevice(const emu::Provision& p)
    {
        ASSERT_EQ(TestSupport::createDevice(deviceStatePath(), p), "");
    }

    // Runs each device command synchronously, so every refresh call has finished reading when it
    // returns.
    DeviceStateRefresh refresher() { return DeviceStateRefresh(*dm_, [](CBaseData& c) { runCommandSync(&c); }); }

    // Returns the first column of the query's first row as text.
    static QString one(const QString& sql)
    {
        return Db::scalar(sql).toString();
    }
};
} // namespace

TEST_F(DeviceFixture, ConnectReadsDeviceTaxpayerItemsAndHouseholds)
{
    makeDevice(provision());
    DeviceStateRefresh r = refresher();
    ASSERT_TRUE(r.connect());
    EXPECT_TRUE(dm_->DeviceOnline);
    EXPECT_TRUE(dm_->DeviceInitialised);
    EXPECT_EQ(dm_->TaxpayerId, kTaxpayerId);
    EXPECT_EQ(dm_->TaxpayerName, QStringLiteral("北京测试商贸有限公司"));
    EXPECT_EQ(dm_->MachineNo, QStringLiteral("0000112233445566"));
    EXPECT_EQ(dm_->SoftwareVersion, QStringLiteral("NF-SW 3.07"));
    EXPECT_EQ(dm_->CardNo, QStringLiteral("0000880012345678"));
    EXPECT_EQ(dm_->TaxpayerCode, QStringLiteral("1234567890123456"));
    EXPECT_EQ(dm_->InvoiceDeadline, QDate(2035, 11, 30));
    EXPECT_EQ(dm_->DeclareMedia, QStringLiteral("2"));
    EXPECT_EQ(dm_->DeclareCycle, QStringLiteral("1"));
    EXPECT_EQ(dm_->HouseholdCount, 2);
    EXPECT_TRUE(dm_->MachineTime.isValid());
    // Values 10 and 0 come from the seeded settings rows, not from the device.
    EXPECT_EQ(dm_->DeclareDeadlineDays, 10); // bssx from the seed rows
    EXPECT_EQ(dm_->HouseholdNo, 0);          // fhbh setting "0"

    EXPECT_EQ(one(QStringLiteral("select count(*) from dj_nsrxx")), QStringLiteral("1"));
    EXPECT_EQ(one(QStringLiteral("select nsrmc from dj_nsrxx")), QStringLiteral("北京测试商贸有限公司"));
    EXPECT_EQ(one(QStringLiteral("select zgfjdm from dj_nsrxx")), QStringLiteral("291"));
    // The stored machine number drops the first four zeros of MachineNo: "0000112233445566" is
    // stored as "112233445566".
    EXPECT_EQ(one(QStringLiteral("select jqbh from dj_nsrxx")), QStringLiteral("112233445566"));
    EXPECT_EQ(one(QStringLiteral("select skkbh from dj_nsrxx")), QStringLiteral("0000880012345678"));
    EXPECT_EQ(one(QStringLiteral("select fpxe from dj_nsrxx")), QStringLiteral("10000000"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from fp_qyyphd")), QStringLiteral("2"));
    EXPECT_EQ(one(QStringLiteral("select szxmdm || '/' || sl || '/' || jyxmzwmc || '/' || jyxmywmc from fp_qyyphd where szsmsyh=1")),
              QStringLiteral("01020304/500/商业零售/RETAIL"));
    // Households 1 and 25, sorted before concatenation so the expected text does not depend on row
    // order.
    EXPECT_EQ(one(QStringLiteral("select group_concat(fhbh) from (select fhbh from sys_fh order by fhbh)")),
              QStringLiteral("1,25"));
}

TEST_F(DeviceFixture, LocalTaxpayerColumnsAndHouseholdNamesSurviveRefreshes)
{
    makeDevice(provision());
    DeviceStateRefresh r = refresher();
    ASSERT_TRUE(r.connect());
    Db::exec(QStringLiteral("update dj_nsrxx set zgswjgmc='海淀国税', khyh='工商银行', yhzh='6222', lxdz='北京路1号', "
                            "dhhm='010-1234', gsdjh='GS001', skr='张三'"));
    Db::exec(QStringLiteral("update sys_fh set fhmc='东区' where fhbh=1"));

    // Two refreshes in a row: neither may overwrite the locally edited columns or add a second
    // taxpayer or household row.
    r.getAllInfo();
    r.getAllInfo();
    EXPECT_EQ(one(QStringLiteral("select zgswjgmc||khyh||yhzh||lxdz||dhhm||gsdjh||skr from dj_nsrxx")),
              QStringLiteral("海淀国税工商银行6222北京路1号010-1234GS001张三"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from dj_nsrxx")), QStringLiteral("1"));
    EXPECT_EQ(one(QStringLiteral("select fhmc from sys_fh where fhbh=1")), QStringLiteral("东区"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from sys_fh")), QStringLiteral("2"));
    EXPECT_EQ(dm_->Bank, QStringLiteral("工商银行"));
    EXPECT_EQ(dm_->Payee, QStringLiteral("张三"));
    EXPECT_EQ(dm_->TaxOfficeName, QStringLiteral("海淀国税"));

    // A different identification number starts without the local columns.
    QByteArray record = dm_->UserInfo;
    // UserInfo is the raw 276-byte taxpayer record. Bytes 232 to 251 hold the identification
    // number, NUL-padded to 20 bytes, so the 15 digits below get 5 zero bytes after them.
    ASSERT_EQ(record.size(), 276);
    QByteArray id = QByteArrayLiteral("220202888888888");
    id.append(QByteArray(20 - id.size(), '\0'));
    record.replace(232, 20, id);
    // With a different number, the old row is replaced, and the local columns start out null
    // instead of being carried over.
    DeviceStateRefresh::storeTaxpayer(*dm_, record);
    QSqlQuery q = Db::exec(QStringLiteral("select nsrsbh, khyh, skr from dj_nsrxx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("220202888888888"));
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_FALSE(q.next());
}

TEST_F(DeviceFixture, TaxItemsWithIndexZeroAreNotStoredAndCountIsBounded)
{
    // Six entries of 48 bytes each. put writes the index at byte 0, 0x11 at byte 1, the rate
    // little-endian at bytes 6 and 7 (1300 gives 0x14, 0x05), and the GBK name from byte 8.
    QByteArray table(6 * 48, '\0');
    auto put = [&](int i, quint8 index, quint16 rate, const QByteArray& name) {
        table[i * 48] = char(index);
        table[i * 48 + 1] = 0x11;
        table[i * 48 + 6] = char(rate & 0xff);
        table[i * 48 + 7] = char(rate >> 8);
        table.replace(i * 48 + 8, name.size(), name);
    };
    put(0, 3, 1300, toGbk(QStringLiteral("甲")));
    put(1, 0, 600, toGbk(QStringLiteral("乙")));
    put(2, 9, 17, "C");
    // A count of 200 is cut to the six entries in the table. Entry 1 and the zeroed entries 3 to 5
    // have index 0 and are skipped, which leaves indexes 3 and 9.
    DeviceStateRefresh::storeTaxItems(200, table); // count past the table is cut
    EXPECT_EQ(one(QStringLiteral("select group_concat(szsmsyh) from (select szsmsyh from fp_qyyphd order by szsmsyh)")),
              QStringLiteral("3,9"));
    EXPECT_EQ(one(QStringLiteral("select sl from fp_qyyphd where szsmsyh=3")), QStringLiteral("1300"));
    // Byte 1 set to 0x11, with bytes 2 to 4 left zero, is stored as the code "11000000".
    EXPECT_EQ(one(QStringLiteral("select szxmdm from fp_qyyphd where szsmsyh=3")), QStringLiteral("11000000"));
    // A count of 1 reads entry 0 only, and the earlier rows are removed first.
    DeviceStateRefresh::storeTaxItems(1, table); // rewritten, not appended
    EXPECT_EQ(one(QStringLiteral("select count(*) from fp_qyyphd")), QStringLiteral("1"));
}

TEST_F(DeviceFixture, UninitialisedDeviceOffersInitialisationOnly)
{
    makeDevice(provision(false));
    DeviceStateRefresh r = refresher();
    ASSERT_TRUE(r.connect());
    EXPECT_TRUE(dm_->DeviceOnline);
    EXPECT_FALSE(dm_->DeviceInitialised);
    EXPECT_EQ(one(QStringLiteral("select count(*) from dj_nsrxx")), QStringLiteral("0"));
    // An online but uninitialised device offers atcsh and not atZckp, and stores no taxpayer row.
    const unsigned c = MainActions::conditions(*dm_);
    EXPECT_TRUE(MainActions::ruleAllows(QStringLiteral("atcsh"), c));
    EXPECT_FALSE(MainActions::ruleAllows(QStringLiteral("atZckp"), c));

    ASSERT_TRUE(r.initialise());
    EXPECT_TRUE(dm_->DeviceInitialised);
    // After initialise, atcsh is no longer allowed under the recomputed conditions.
    EXPECT_FALSE(MainActions::ruleAllows(QStringLiteral("atcsh"), MainActions::conditions(*dm_)));
    EXPECT_EQ(r.queryStatus() != 1, true);
}

TEST_F(DeviceFixture, ConnectFailureStaysOfflineAndIsReported)
{
    makeDevice(provision());
    // Points port 1 at a path that does not exist, so connect fails before any device data is
    // read.
    NorfellSetPort(1, "/dev/invdesk-no-such-port");
    DeviceStateRefresh r = refresher();
    EXPECT_FALSE(r.connect());
    EXPECT_FALSE(dm_->DeviceOnline);
    EXPECT_TRUE((*dialogs_)->texts().contains(QStringLiteral("串口设置错误或串口没有打开!")));
}

TEST_F(DeviceFixture, OfflineRefreshReadsTaxpayerFromTheTableAndSettingsFresh)
{
    makeDevice(provision());
    DeviceStateRefresh r = refresher();
    ASSERT_TRUE(r.connect());
    ASSERT_TRUE(r.disconnect());
    EXPECT_FALSE(dm_->DeviceOnline);
    // The tables are edited directly while offline, so the next refresh has to take these values
    // from the database rather than from earlier state.
    EXPECT_TRUE((*dialogs_)->texts().contains(QStringLiteral("税控器成功断开!")));

    // The settings window saves: database first, then the shared state.
    Db::exec(QStringLiteral("update sys_bmzd set nr='0' where xm='kp' and bm='03'"));
    // The blanks around the URL show that the refresh trims the setting, as the expected ServerUrl
    // has none.
    Db::exec(QStringLiteral("update sys_bmzd set nr=' http://10.0.0.1:9000/skskkj ' where xm='url'"));
    dm_->AutoRefreshMain = QStringLiteral("0");
    dm_->TaxpayerName.clear();
    dm_->TaxpayerId.clear();
    // Taxpayer fields cleared in dm_ are filled in again from dj_nsrxx even though the device is
    // offline.
    r.getAllInfo();
    EXPECT_EQ(dm_->AutoRefreshMain, QStringLiteral("0"));
    EXPECT_EQ(dm_->ServerUrl, QStringLiteral("http://10.0.0.1:9000/skskkj"));
    // 30 is the seeded timeout, since this test never changes it.
    EXPECT_EQ(dm_->SerialTimeout, QStringLiteral("30"));
    EXPECT_EQ(dm_->TaxpayerId, kTaxpayerId);
    EXPECT_EQ(dm_->TaxpayerName, QStringLiteral("北京测试商贸有限公司"));
    EXPECT_EQ(dm_->InvoiceDeadline, QDate(2035, 11, 30));
}

namespace {
// Runs the same test once for each database engine. engine() tells the fixture which engine to
// open.
class HouseholdNumber : public DeviceFixture, public ::testing::WithParamInterface<DbEngine> {
protected:
    DbEngine engine() const override { return GetParam(); }
};
} // namespace

// Household numbers are four digits on the device; the current one is kept whole.
TEST_P(HouseholdNumber, FourDigitCurrentHouseholdFromTheSetting)
{
    emu::Provision p = provision();
    // 1234 uses all four digits, so any cut of the number would show in both the table row and
    // HouseholdNo.
    p.households = {1, 1234};
    makeDevice(p);
    // The current household comes from the fhbh setting, which is set before connecting so the
    // refresh reads it.
    Db::exec(QStringLiteral("update sys_bmzd set nr='1234' where xm='fhbh'"));
    DeviceStateRefresh r = refresher();
    ASSERT_TRUE(r.connect());
    EXPECT_EQ(one(QStringLiteral("select count(*) from sys_fh where fhbh=1234")), QStringLiteral("1"));
    EXPECT_EQ(dm_->HouseholdNo, 1234);
}

// One instance for each engine in TestSupport::engines(), named by engineName so that results list
// the engine.
INSTANTIATE_TEST_SUITE_P(Engines, HouseholdNumber, ::testing::ValuesIn(TestSupport::engines()),
                         [](const auto& info) { return std::string(TestSupport::engineName(info.param)); });
