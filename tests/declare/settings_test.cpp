// The device settings dialogs against the emulated device: what is sent, what the device keeps
// (as `taxbox show` lists it) and what the program keeps.
#include "tests/declare/fixture.h"
#include "tests/support/device.h"

#include "core/db/database.h"
#include "core/windowregistry.h"
#include "declare/registerwindows.h"
#include "declare/tfrmbssxsz.h"
#include "declare/tfrmfhgl.h"
#include "declare/tfrmjqsjsz.h"
#include "declare/tfrmnsrxx.h"
#include "declare/tfrmnsrxxsz.h"
#include "declare/tfrmsbjzsz.h"
#include "declare/tfrmsbzqsz.h"
#include "declare/tfrmszfhbh.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "core/helpers/helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {

// Fixture for the settings dialogs. SetUp builds the base fixture, then the emulated device, then
// registers the windows, so a test can open a window by its registered name.
class Settings : public DeclareFixture {
protected:
    void SetUp() override
    {
        DeclareFixture::SetUp();
        makeDevice();
        Declare::registerWindows();
    }
    // Plain substring search in the device's description. The trailing comma in "cycle 1," keeps
    // it from also matching "cycle 10".
    bool shows(const std::string& text) { return box().describe().find(text) != std::string::npos; }
    // Reads column nr of the sys_bmzd row whose xm is the given key, as a string. This file uses
    // the keys "bssx" (time limit) and "fhbh" (current household).
    QString setting(const char* xm)
    {
        return Db::scalar(QStringLiteral("select nr from sys_bmzd where xm=:xm"), {{QStringLiteral("xm"), QLatin1String(xm)}})
            .toString();
    }
    // Builds a fault set where only refuseCode is set and the other fields keep their defaults. In
    // the tests below the refusal hits only the next click, because a second click succeeds.
    emu::Faults refuse(int code)
    {
        emu::Faults f;
        f.refuseCode = code;
        return f;
    }
};

// The time is typed as digits into a masked "hh:mm:ss" edit. Blank seconds still have to produce a
// valid time. Reading the clock back from the device shows 08:05 with seconds near 0.
TEST_F(Settings, MachineTimeWithBlankSecondsIsSentAsZero)
{
    TfrmJqsjsz w;
    w.FormShow();
    // Eight characters is the length of "hh:mm:ss", so the dialog filled in a time when it was
    // shown.
    EXPECT_EQ(w.bsSkinTimeEdit1->displayText().size(), 8); // the device's time of day
    // Type 8 hours and 5 minutes and leave the seconds blank.
    w.bsSkinTimeEdit1->clear();
    // The cursor goes back to 0 after clearing, so the typed digits "0805" fill hours then minutes
    // and leave the seconds as spaces.
    w.bsSkinTimeEdit1->setCursorPosition(0);
    QTest::keyClicks(w.bsSkinTimeEdit1, QStringLiteral("0805"));
    ASSERT_EQ(w.bsSkinTimeEdit1->displayText(), QStringLiteral("08:05:  "));
    w.bbtnOk->click();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("时间设置成功!")});

    CMachineDateUpData now;
    ASSERT_EQ(runCommandSync(&now), 0);
    // The first 7 bytes of the DateTime reply are decoded. Only the time of day is checked,
    // because no date was typed.
    const QTime t = BcdToDateTime(QByteArrayView(now.DateTime.data(), 7)).time();
    EXPECT_EQ(t.hour(), 8);
    EXPECT_EQ(t.minute(), 5);
    // Seconds were sent as zero. Allowing up to 2 covers the clock ticking between the set and the
    // read.
    EXPECT_LE(t.second(), 2);
}

// Both dialogs change dm_ and the device only after the device accepts. A refused command leaves
// the program's value and the device's listing as they were.
TEST_F(Settings, CycleAndMediumChangeOnlyWhenTheDeviceAccepts)
{
    // With cycle "1" the dialog opens with rbZry checked, and with medium "2" it opens with rbNet
    // checked, as the first checks in each block show.
    dm_->DeclareCycle = QStringLiteral("1");
    dm_->DeclareMedia = QStringLiteral("2");
    {
        TfrmSbzqsz w;
        EXPECT_TRUE(w.rbZry->isChecked());
        w.rbZdrq->setChecked(true);
        // Code 102 is shown as the serial-read failure box. The second click below is not refused
        // and sets cycle "0" from rbZdrq.
        setFaults(refuse(102));
        w.bbtnOk->click();
        EXPECT_EQ(dm_->DeclareCycle, QStringLiteral("1"));
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("读串口失败!")});
        EXPECT_TRUE(shows("cycle 1,"));
        w.bbtnOk->click();
        EXPECT_EQ(dm_->DeclareCycle, QStringLiteral("0"));
        // The earlier failure box is still recorded, so only the latest text is checked here
        // instead of the whole list.
        EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("申报周期设置成功!"));
        EXPECT_TRUE(shows("cycle 0,"));
    }
    {
        TfrmSbjzsz w;
        EXPECT_TRUE(w.rbNet->isChecked());
        w.rbDisk->setChecked(true);
        // Code 228 gives the "申报介质设置错误!" text from the device error table. The medium stays "2"
        // until the second click sets "1" from rbDisk.
        setFaults(refuse(228));
        w.bbtnOk->click();
        EXPECT_EQ(dm_->DeclareMedia, QStringLiteral("2"));
        EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("申报介质设置错误!"));
        w.bbtnOk->click();
        EXPECT_EQ(dm_->DeclareMedia, QStringLiteral("1"));
        EXPECT_TRUE(shows("medium 1,"));
    }
}

// Opening "atSbjz" runs the medium dialog. After the success box, choosing net or IC card adds a
// second box saying the other way is not needed, and choosing disk adds none.
TEST_F(Settings, MediaMessageAfterTheMediumDialog)
{
    struct Case {
        const char* button;
        const char* message; // nullptr: none
    };
    const Case cases[] = {
        {"rbNet", "选择网络申报方式时，无需再用IC卡申报!"},
        {"rbIC", "选择IC卡申报方式时，无需再用网络申报!"},
        {"rbDisk", nullptr},
    };
    // Each case clears the recorded boxes first, so shownTexts holds only that case's boxes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        (*dialogs_)->clear();
        onModal<TfrmSbjzsz>([&](TfrmSbjzsz* w) {
            // The radio button is found by its object name, so the case's button string must match
            // a child's objectName.
            w->findChild<QRadioButton*>(QLatin1String(c.button))->setChecked(true);
            w->bbtnOk->click();
        });
        openRegisteredWindow(QStringLiteral("atSbjz"), nullptr);
        // The success box always comes first, followed by the optional media message.
        QStringList expected{QStringLiteral("申报明细介质设置成功!")};
        if (c.message)
            expected << QString::fromUtf8(c.message);
        EXPECT_EQ(shownTexts(), expected);
    }
}

// The limit must be 1 to 10 days, and 0, 11 or blank are refused before anything is sent. A save
// changes dm_, sys_bmzd "bssx" and the device together, and only when the device accepts.
TEST_F(Settings, TimeLimitRangeAndCoding)
{
    // dm_ starts at 5 while the device and sys_bmzd hold the provisioned 10, so each check below
    // shows which copy a step changed.
    dm_->DeclareDeadlineDays = 5;
    TfrmBssxsz w;
    EXPECT_EQ(w.edtSj->text(), QStringLiteral("5"));
    for (const char* bad : {"0", "11", ""}) {
        SCOPED_TRACE(bad);
        (*dialogs_)->clear();
        w.edtSj->setText(QLatin1String(bad));
        w.bbtnOk->click();
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("时限超出设置范围!")});
    }
    EXPECT_TRUE(shows("time limit 10 days")); // provisioned; nothing was sent

    w.edtSj->setText(QStringLiteral("7"));
    // Refused with code 38: dm_ keeps 5 and the database keeps 10.
    setFaults(refuse(38));
    w.bbtnOk->click();
    EXPECT_EQ(dm_->DeclareDeadlineDays, 5);
    EXPECT_EQ(setting("bssx"), QStringLiteral("10"));

    (*dialogs_)->clear();
    w.edtSj->setText(QStringLiteral("10")); // sent as 0x10; the device takes it as ten days
    // Setting the stored value to '3' first shows that the 10 after saving was written by this
    // save and not left from provisioning.
    Db::exec(QStringLiteral("update sys_bmzd set nr='3' where xm='bssx'"));
    w.bbtnOk->click();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("报税时限设置成功!")});
    EXPECT_EQ(dm_->DeclareDeadlineDays, 10);
    EXPECT_EQ(setting("bssx"), QStringLiteral("10"));
    EXPECT_TRUE(shows("time limit 10 days"));

    // A single digit goes out the same in either reading, so the device lists 3 days and the
    // database holds "3".
    w.edtSj->setText(QStringLiteral("3"));
    w.bbtnOk->click();
    EXPECT_TRUE(shows("time limit 3 days"));
    EXPECT_EQ(setting("bssx"), QStringLiteral("3"));
}

// TfrmFhgl lists the current taxpayer's sys_fh rows and saves edited names. TfrmSzfhbh picks the
// current household and stores it both in sys_bmzd "fhbh" and in dm_->HouseholdNo.
TEST_F(Settings, HouseholdsNamedAndChosen)
{
    // Two households, 1 and 25, with empty names. The model lists them in number order, so row 1
    // is 25.
    for (int fhbh : {1, 25})
        Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(:fhbh,'',:nsrdjh)"),
                 {{QStringLiteral("fhbh"), fhbh}, {QStringLiteral("nsrdjh"), dm_->TaxpayerId}});
    {
        TfrmFhgl w;
        auto* model = qobject_cast<QStandardItemModel*>(w.dbgFh->model());
        ASSERT_EQ(model->rowCount(), 2);
        EXPECT_EQ(model->item(1, 0)->text(), QStringLiteral("25"));
        // The number column cannot be edited; only the name in column 1 is.
        EXPECT_FALSE(model->item(0, 0)->isEditable());
        model->item(1, 1)->setText(QStringLiteral("第二门市部"));
        w.bbtnOk->click();
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("分户信息保存成功!")});
        EXPECT_EQ(Db::scalar(QStringLiteral("select fhmc from sys_fh where fhbh=25")).toString(),
                  QStringLiteral("第二门市部"));
    }
    (*dialogs_)->clear();
    {
        TfrmSzfhbh w;
        ASSERT_EQ(w.lvMain->topLevelItemCount(), 2);
        EXPECT_EQ(w.lvMain->topLevelItem(1)->text(1), QStringLiteral("第二门市部"));
        // With no current item the click shows no box and fhbh stays at its provisioned "0".
        w.bbtnOk->click(); // nothing chosen: nothing happens
        EXPECT_TRUE(shownTexts().isEmpty());
        EXPECT_EQ(setting("fhbh"), QStringLiteral("0"));
        w.lvMain->setCurrentItem(w.lvMain->topLevelItem(1));
        w.bbtnOk->click();
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("设置当前分户编号成功!")});
        EXPECT_EQ(setting("fhbh"), QStringLiteral("25"));
        EXPECT_EQ(dm_->HouseholdNo, 25);
    }
}

// Reruns the household choice once for each database engine in TestSupport::engines(), returned
// through the engine() override.
class HouseholdChoice : public Settings, public ::testing::WithParamInterface<DbEngine> {
protected:
    DbEngine engine() const override { return GetParam(); }
};

// Household numbers are four BCD digits on the device: the chosen one is kept whole.
TEST_P(HouseholdChoice, FourDigitNumberKeptWhole)
{
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(1234,'总店',:nsrdjh)"),
             {{QStringLiteral("nsrdjh"), dm_->TaxpayerId}});
    TfrmSzfhbh w;
    // An exact match on column 0 finds only the 1234 row, not any other number containing those
    // digits.
    const QList<QTreeWidgetItem*> rows = w.lvMain->findItems(QStringLiteral("1234"), Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    w.lvMain->setCurrentItem(rows.first());
    w.bbtnOk->click();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("设置当前分户编号成功!")});
    EXPECT_EQ(setting("fhbh"), QStringLiteral("1234"));
    EXPECT_EQ(dm_->HouseholdNo, 1234);
}

// Each instance is named after its engine, so a failure names the database it ran on.
INSTANTIATE_TEST_SUITE_P(Engines, HouseholdChoice, ::testing::ValuesIn(TestSupport::engines()),
                         [](const auto& info) { return std::string(TestSupport::engineName(info.param)); });

// Saving writes the dialog's fields to dj_nsrxx and then reloads dm_ from that row. Fields the
// dialog does not edit also change, such as the office name from zgswjgmc and the code from
// zgfjdm. A null column empties the field, as Payee shows.
TEST_F(Settings, TaxpayerDetailsSavedAndSessionReloaded)
{
    Db::exec(QStringLiteral("insert into dj_nsrxx(nsrsbh,nsrmc,nsrbm,zgfjdm,zgswjgmc,khyh) "
                            "values(:id,'北京测试商贸有限公司','1234567890123456','291','海淀分局','旧银行')"),
             {{QStringLiteral("id"), dm_->TaxpayerId}});
    // Old values that only the reload after saving can replace.
    dm_->TaxOfficeName = QStringLiteral("旧名称");
    dm_->Payee = QStringLiteral("旧收款人");
    TfrmNsrxxSz w;
    EXPECT_EQ(w.edit(QStringLiteral("nsrmc"))->text(), QStringLiteral("北京测试商贸有限公司"));
    EXPECT_TRUE(w.edit(QStringLiteral("nsrsbh"))->isReadOnly());
    EXPECT_FALSE(w.edit(QStringLiteral("khyh"))->isReadOnly());
    w.edit(QStringLiteral("khyh"))->setText(QStringLiteral("工商银行"));
    w.edit(QStringLiteral("yhzh"))->setText(QStringLiteral("6222000011112222"));
    w.edit(QStringLiteral("lxdz"))->setText(QStringLiteral("北京市海淀区"));
    // Shown so the test can see that a successful save hides the window.
    w.show();
    w.bbtnOk->click();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("纳税人信息保存成功!")});
    EXPECT_FALSE(w.isVisible()) << "the window closes after saving";
    EXPECT_EQ(Db::scalar(QStringLiteral("select yhzh from dj_nsrxx")).toString(), QStringLiteral("6222000011112222"));
    EXPECT_EQ(dm_->Bank, QStringLiteral("工商银行"));
    EXPECT_EQ(dm_->BankAccount, QStringLiteral("6222000011112222"));
    EXPECT_EQ(dm_->Address, QStringLiteral("北京市海淀区"));
    EXPECT_EQ(dm_->TaxOfficeName, QStringLiteral("海淀分局"));
    EXPECT_EQ(dm_->TaxOfficeCode, QStringLiteral("291"));
    EXPECT_EQ(dm_->Payee, QString()); // null column: cleared

    // A taxpayer without a row: the failure is reported, nothing claims success.
    (*dialogs_)->clear();
    // No dj_nsrxx row exists for "999". The save fails, and the box begins with the failure text,
    // a CRLF, then the reason.
    dm_->TaxpayerId = QStringLiteral("999");
    TfrmNsrxxSz other;
    other.show();
    other.bbtnOk->click();
    EXPECT_TRUE(other.isVisible()) << "a failed save keeps the window open";
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith(QStringLiteral("纳税人信息保存失败!错误原因:\r\n")));
}

// The card-information button fills dm_->UserInfo with 276 bytes and opens TfrmNsrxx with the test
// taxpayer's id. The handler closes that view at once.
TEST_F(Settings, CardInformationFromTheTaxpayerDialog)
{
    TfrmNsrxxSz w;
    onModal<TfrmNsrxx>([](TfrmNsrxx* v) {
        EXPECT_EQ(v->edtNsrsbh->text(), TestSupport::kTestTaxpayerId);
        v->reject();
    });
    w.bbtnSkkxx->click();
    EXPECT_EQ(dm_->UserInfo.size(), 276);
}

} // namespace
