// Runs the issue road in its own process on a test data root and stops between the device's
// issue and the database commit until its parent says go on (or kills it):
//   invoice_issue_crashhelper ROOT
// prints "ISSUED <number>" once the device has issued, then waits for a line on stdin.
#include "core/datamodule.h"
#include "core/dataroot.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "core/localconfig.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/deviceports.h"
#include "device/tfrmpackage.h"
#include "invoice/issueroad.h"
#include "invoice/issuesupport.h"
#include "invoice/numbering.h"
#include "tests/support/device.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

// Drives one invoice issue through IssueRoad against the data root given as the first argument,
// then pauses after the device has issued but before SaveInvoice writes the register. It opens the
// database, installs the device plumbing, connects with CConnectMachineData and loads the default
// code and number. It then builds an InvoiceRecord from a five-field form and has the road run
// SetSky and MakeInvoice. After printing the issued number it blocks on one line of stdin, so a
// parent process can kill it in that gap or let it go on and store. Exit codes 2 to 6 show which
// step stopped it, and 0 follows a printed STORED.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without a root argument there is nothing to open, so the process exits with 2 before
    // touching anything.
    if (argc < 2)
        return 2;
    DataRoot::setCurrent(QString::fromLocal8Bit(argv[1]));
    Db::open(LocalConfig::database());
    ScopedScriptedDialogs dialogs;
    installDeviceNotifier();
    configureDevicePorts();

    TDataModule1 dm;
    dm.ComPort = 1;
    dm.OperatorId = QStringLiteral("01");
    dm.OperatorName = QStringLiteral("张三");
    dm.TemplateName = QStringLiteral("北京市国家税务局通用机打发票");
    dm.KindCode = QStringLiteral("00000");
    dm.TaxpayerId = TestSupport::kTestTaxpayerId;
    // Each device command runs synchronously and returns an int status; every check below treats
    // anything but 0 as failure.
    DeviceRunner run = [](CBaseData& c) { return runCommandSync(&c); };

    CConnectMachineData connect;
    Invoice::InvoiceNumbering numbering(dm, run);
    // The code and number must be loaded before issuing; a nonzero status here exits with 3 before
    // any issue is attempted.
    if (run(connect) != 0 || numbering.LoadDefaultInvoiceCode() != 0 || numbering.LoadDefaultFphm() != 0)
        return 3;

    auto field = [](Invoice::FieldKind kind, const char* name, const char* table, const char* column, const char* mask,
                    const QString& text) {
        Invoice::FormField f;
        f.kind = kind;
        f.name = QString::fromUtf8(name);
        f.table = QString::fromLatin1(table);
        f.field = QString::fromLatin1(column);
        f.mask = QString::fromLatin1(mask);
        f.text = text;
        return f;
    };
    Invoice::FormFields fields{
        field(Invoice::FieldKind::ComboBox, "付款单位", "fp_ty", "fkhm", "TEXT", QStringLiteral("北岸商贸")),
        field(Invoice::FieldKind::ComboBox, "项目1", "fp_itemsnew", "xmmc", "TEXT", QStringLiteral("咨询费")),
        field(Invoice::FieldKind::Edit, "数量1", "fp_itemsnew", "sl", "MONEY", QStringLiteral("1")),
        field(Invoice::FieldKind::Edit, "金额1", "fp_itemsnew", "je", "MONEY", QStringLiteral("66.60")),
        field(Invoice::FieldKind::Edit, "小写", "fp_ty", "kpje", "MONEY", QStringLiteral("66.60")),
    };
    const IssueTables tables = IssueTables::forKind(dm.KindCode, 4);
    InvoiceRecord record;
    QByteArray bytes;
    QString error;
    // The record gets household 0 and no tax-item lookup, then is serialised to the device's byte
    // layout; either failure exits with 4 before the road starts.
    if (!InvoiceRecord::build(fields, tables.line, 0, {}, &record, &error) || !record.toBytes(&bytes, &error))
        return 4;
    IssueRoad road(dm, run);
    if (road.SetSky() != 0 || road.MakeInvoice(bytes) != 0)
        return 5;
    road.readIssuedAmount();

    // The flush matters because stdout is buffered when piped, and the parent waits for this line
    // before it decides to kill or continue.
    std::printf("ISSUED %u\n", road.result().number);
    std::fflush(stdout);
    std::string line;
    // Any line, or end of input, resumes; the text read is ignored.
    std::getline(std::cin, line);

    // Mode 3 is an ordinary issue, as in IssueFixture::issue.
    if (road.SaveInvoice(3, tables, fields, record) != 0)
        return 6;
    std::printf("STORED\n");
    return 0;
}
