/*
 * Prepares invoicing sessions on top of MainFixture and writes ready-made invoices of the general
 * kind straight into the database. SetUp creates an emulated device whose state holds one roll,
 * numbers 1001 to 1100 under kRollCode. It connects to that device with the synchronous runner and
 * fills the data module with taxpayer, operator and template values. Tests that need a current
 * invoice then call dispenseRoll. runner gives invoice code the same synchronous command path, and
 * storeInvoice writes the header, kind and item rows.
 */
#include "tests/invoice/fixture.h"

#include "core/db/database.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "tests/support/device.h"

void InvoiceFixture::SetUp()
{
    // Runs first; dm_ and deviceStatePath come from the base fixture.
    MainFixture::SetUp();
    emu::Provision p = TestSupport::testProvision();
    p.rolls = {{kRollCode.toStdString(), 1001, 1100}};
    // An empty string means the device was created; otherwise the assertion prints the returned
    // text.
    const std::string err = TestSupport::createDevice(deviceStatePath(), p);
    ASSERT_TRUE(err.empty()) << err;
    CConnectMachineData connect;
    ASSERT_EQ(runCommandSync(&connect), 0) << connect.ErrorText.toStdString();
    // These values are set only after the device connects; stored invoices copy the taxpayer,
    // operator and template name from here.
    dm_->TaxpayerId = TestSupport::kTestTaxpayerId;
    dm_->TaxpayerName = QStringLiteral("北京测试商贸有限公司");
    dm_->OperatorName = QStringLiteral("王开票");
    dm_->TemplateFile = QStringLiteral("00000.xml");
    dm_->TemplateName = QStringLiteral("北京市国家税务局通用机打发票");
    dm_->InventoryEnabled = 0;
    dm_->FormMode = 3;
}

void InvoiceFixture::dispenseRoll()
{
    CDispenseInvoiceData d;
    ASSERT_EQ(runCommandSync(&d), 0) << d.ErrorText.toStdString();
}

Invoice::DeviceRunner InvoiceFixture::runner() const
{
    // The lambda captures nothing, so it does not depend on the fixture's lifetime. It returns the
    // command's code, and 0 means success as the tests check.
    return [](CBaseData& c) { return runCommandSync(&c); };
}

void InvoiceFixture::storeInvoice(qint64 number, const QString& fpbz, const QString& kpje, const QString& payer,
                                  const QList<Line>& lines, const QString& industry, const QString& code)
{
    // fp_zb, fp_ty and fp_itemsnew rows all share this key of taxpayer id, code and number.
    const QVariantMap key{{"nsrdjh", dm_->TaxpayerId}, {"fpdm", code}, {"fphm", number}};
    QVariantMap zb = key;
    zb.insert({{"kprq", QDate(2026, 12, 1)}, {"skm", "00000000120000003456"}, {"fkhm", payer}, {"kpje", kpje},
               {"kpr", dm_->OperatorName}, {"skr", "李收款"}, {"fpbz", fpbz}, {"jqbh", "112233445566"},
               {"nsrmc", dm_->TaxpayerName}, {"fhbh", 1}, {"jqsj", QDateTime(QDate(2026, 12, 1), QTime(9, 30))},
               {"fpmc", dm_->TemplateName}});
    Db::exec("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,kpr,skr,fpbz,jqbh,nsrmc,fhbh,jqsj,fpmc) "
             "values(:nsrdjh,:fpdm,:fphm,:kprq,:skm,:fkhm,:kpje,:kpr,:skr,:fpbz,:jqbh,:nsrmc,:fhbh,:jqsj,:fpmc)",
             zb);
    QVariantMap ty = key;
    // jdhm is the number zero-padded to eight digits, so 1001 becomes "00001001".
    ty.insert({{"kprq", QDate(2026, 12, 1)}, {"jqbh", "112233445566"}, {"skm", "00000000120000003456"},
               {"fkhm", payer}, {"kpr", dm_->OperatorName}, {"skdw", dm_->TaxpayerName},
               {"jdhm", QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'))}, {"hylb", industry},
               {"fkfsbh", "110101190001010011"}, {"skfsbh", dm_->TaxpayerId}, {"kpje", kpje}});
    Db::exec("insert into fp_ty(nsrdjh,fpdm,fphm,kprq,jqbh,skm,fkhm,kpr,skdw,jdhm,hylb,fkfsbh,skfsbh,kpje) "
             "values(:nsrdjh,:fpdm,:fphm,:kprq,:jqbh,:skm,:fkhm,:kpr,:skdw,:jdhm,:hylb,:fkfsbh,:skfsbh,:kpje)",
             ty);
    // Exactly four item rows with ids 1 to 4 are always written. Rows past lines.size() get empty
    // name and quantity text and null price and amount. Lines beyond the fourth are ignored.
    for (int id = 1; id <= 4; ++id) {
        QVariantMap l = key;
        l.insert("id", id);
        const bool has = id <= lines.size();
        l.insert("xmmc", has ? QVariant(lines[id - 1].name) : QVariant(QString()));
        l.insert("sl", has ? QVariant(lines[id - 1].qty) : QVariant(QString()));
        l.insert("dj", has ? QVariant(lines[id - 1].price) : QVariant());
        l.insert("je", has ? QVariant(lines[id - 1].amount) : QVariant());
        Db::exec("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,xmmc,sl,dj,je) "
                 "values(:id,:nsrdjh,:fpdm,:fphm,:xmmc,:sl,:dj,:je)",
                 l);
    }
}
