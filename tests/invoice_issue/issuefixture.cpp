/*
 * Sets each issue test up with an emulated device provisioned with the fixture's rolls, an
 * operator and the 00000 kind on the data module, and the synchronous runner installed as the
 * road's override; TearDown removes that override and the message receivers again. SetUp connects
 * and reads the factory and user info for the machine and card numbers. By default it also
 * dispenses a roll and loads the offered code and number. form() turns the delivered layout into
 * form fields, issue() runs the road's steps one by one, issueSimple() stores a plain invoice, and
 * registerRows() summarises fp_zb.
 */
#include "tests/invoice_issue/issuefixture.h"

#include "core/dataroot.h"
#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/tfrmpackage.h"
#include "invoice/issuesupport.h"
#include "invoice/numbering.h"
#include "tests/support/device.h"

#include <QFile>
#include <QXmlStreamReader>

// The printed code is its last 12 digits: a code typed for a refund is padded with 8 zeros.
const QString IssueFixture::kCode = QStringLiteral("00000000011000012345");

void IssueFixture::SetUp()
{
    MainFixture::SetUp();
    // Stops here so that no device is created when the base setup has already failed.
    if (HasFatalFailure())
        return;
    emu::Provision p = TestSupport::testProvision();
    p.rolls = rolls();
    // An empty string from createDevice means the emulated device was created.
    ASSERT_EQ(TestSupport::createDevice(deviceStatePath(), p), "");

    dm_->OperatorId = QStringLiteral("01");
    dm_->OperatorName = QStringLiteral("张三");
    dm_->TemplateFile = QStringLiteral("00000.xml");
    dm_->TemplateName = QStringLiteral("北京市国家税务局通用机打发票");
    dm_->KindCode = QStringLiteral("00000");
    dm_->TaxpayerId = TestSupport::kTestTaxpayerId;
    dm_->TaxpayerName = QStringLiteral("北京测试商贸有限公司");
    // Any value other than 1 makes issue() call lookupTaxItem with inventory off;
    // StockFollowsIssueAndRefund sets 1.
    dm_->InventoryEnabled = 2;
    run = [](CBaseData& c) { return runCommandSync(&c); };
    // The road's device calls go through the same runner, and tests may replace it with one that
    // watches commands.
    setIssueRunnerOverride(run);

    CConnectMachineData connect;
    ASSERT_EQ(run(connect), 0);
    dm_->DeviceOnline = true;
    dm_->DeviceInitialised = true;
    CTaxEquipmentInfoUpData factory;
    ASSERT_EQ(run(factory), 0);
    dm_->MachineNo = BytesToHex(factory.FactoryInfo.bytes(), 0, 16);
    CUserInfoUpData user;
    ASSERT_EQ(run(user), 0);
    dm_->CardNo = BytesToHex(user.UserInfo.bytes(), 0, 16);
    if (dispenseAtStart()) {
        dispense();
        readCodeAndNumber();
    }
    // Clears the dialogs shown during setup, so each test counts only its own.
    dialogs_->service().clear();
}

void IssueFixture::TearDown()
{
    // Unregisters the notifier's receivers and restores the default runner before the base
    // teardown runs.
    DeviceMessageReceiver::unregisterAll();
    setIssueRunnerOverride({});
    MainFixture::TearDown();
}

void IssueFixture::dispense()
{
    CDispenseInvoiceData d;
    ASSERT_EQ(run(d), 0);
}

void IssueFixture::readCodeAndNumber()
{
    Invoice::InvoiceNumbering numbering(*dm_, run);
    ASSERT_EQ(numbering.LoadDefaultInvoiceCode(), 0);
    ASSERT_EQ(numbering.LoadDefaultFphm(), 0);
}

Invoice::FormFields IssueFixture::form(const QMap<QString, QString>& values)
{
    // Reads the delivered layout from the data root; only Edit, ComboBox and Memo elements become
    // fields, in document order, and a name missing from values gets an empty text.
    QFile file(DataRoot::path(QStringLiteral("Template/kpfile/00000.xml")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    Invoice::FormFields fields;
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        const QString tag = xml.name().toString();
        Invoice::FormField f;
        if (tag == QLatin1String("Edit"))
            f.kind = Invoice::FieldKind::Edit;
        else if (tag == QLatin1String("ComboBox"))
            f.kind = Invoice::FieldKind::ComboBox;
        else if (tag == QLatin1String("Memo"))
            f.kind = Invoice::FieldKind::Memo;
        else
            continue;
        const auto a = xml.attributes();
        f.name = a.value(QLatin1String("Name")).toString();
        f.table = a.value(QLatin1String("Table")).toString();
        f.field = a.value(QLatin1String("Field")).toString();
        f.mask = a.value(QLatin1String("Mask")).toString();
        f.text = values.value(f.name);
        fields.append(f);
    }
    return fields;
}

int IssueFixture::issue(Invoice::FormFields* fields, int mode)
{
    const IssueTables tables = IssueTables::forKind(dm_->KindCode, 4);
    InvoiceRecord record;
    QString error;
    // The lookup receives whether inventory is on, meaning InventoryEnabled is 1, and the taxpayer
    // id, so the tax item can depend on both.
    EXPECT_TRUE(InvoiceRecord::build(*fields, tables.line, dm_->HouseholdNo,
                                     [this](const QString& n) { return lookupTaxItem(n, dm_->InventoryEnabled == 1, dm_->TaxpayerId); },
                                     &record, &error))
        << error.toStdString();
    QByteArray bytes;
    EXPECT_TRUE(record.toBytes(&bytes, &error)) << error.toStdString();
    IssueRoad road(*dm_, run);
    if (road.SetSky() != 0)
        return -1;
    // Mode 3 makes an invoice and reads back the issued amount for the store; other modes cancel
    // on the device instead and read no amount.
    if (mode == 3) {
        if (road.MakeInvoice(bytes) != 0)
            return -1;
        road.readIssuedAmount();
    } else if (road.CancelInvoice(bytes) != 0) {
        return -1;
    }
    return road.SaveInvoice(mode, tables, *fields, record);
}

quint32 IssueFixture::issueSimple(int lines, const QString& payer)
{
    QMap<QString, QString> v{{QStringLiteral("付款单位"), payer}};
    for (int i = 1; i <= lines; ++i) {
        v.insert(QStringLiteral("项目%1").arg(i), QStringLiteral("项目%1").arg(i));
        v.insert(QStringLiteral("数量%1").arg(i), QStringLiteral("1"));
        v.insert(QStringLiteral("单价%1").arg(i), QStringLiteral("10.00"));
        v.insert(QStringLiteral("金额%1").arg(i), QStringLiteral("10.00"));
    }
    // The total is 10.00 per line, so three lines give 30.00.
    v.insert(QStringLiteral("小写"), Money::fromYuan(10 * lines).toString2());
    Invoice::FormFields f = form(v);
    EXPECT_EQ(issue(&f), 0);
    // The number must be taken before readCodeAndNumber() moves dm_->InvoiceNo on to the next one
    // offered.
    const quint32 no = dm_->InvoiceNo.toUInt();
    readCodeAndNumber();
    return no;
}

QStringList IssueFixture::registerRows()
{
    QStringList out;
    // Rows sort by number, and yfphm is appended only when it is set and nonzero, so an issue
    // shows three parts and a refund four, such as 5:2:50.00:4.
    QSqlQuery q = Db::exec(QStringLiteral("select fphm, fpbz, kpje, yfphm from fp_zb order by fphm"));
    while (q.next()) {
        QString s = QStringLiteral("%1:%2:%3").arg(q.value(0).toLongLong()).arg(q.value(1).toString(),
                                                                                 Money::fromVariant(q.value(2)).toString2());
        if (!q.value(3).isNull() && q.value(3).toLongLong() != 0)
            s += QStringLiteral(":%1").arg(q.value(3).toLongLong());
        out << s;
    }
    return out;
}
