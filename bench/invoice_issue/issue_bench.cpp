// Invoices per second through the issue road (record, operator, issue, 1124 read-back, store in
// one transaction) with the synchronous runner against the emulator, without and with the
// printout to PDF through the print module's renderer; and the recovery scan over a roll of
// 1,000 issued invoices of which the register lost every other one.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "core/helpers/helpers.h"
#include "core/localconfig.h"
#include "core/logging.h"
#include "device/commands.h"
#include "device/deviceports.h"
#include "device/devicenotifier.h"
#include "device/tfrmpackage.h"
#include "invoice/issueroad.h"
#include "invoice/issuesupport.h"
#include "invoice/numbering.h"
#include "invoice/recovery.h"
#include "print/invoiceprinter.h"
#include "print/layoutfile.h"
#include "print/templatebuilder.h"
#include "tests/support/device.h"
#include "tests/support/testroot.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Roll code shared by the device provision and by every invoice issued from that roll.
const QString kCode = QStringLiteral("01100000000000012345");

// Holds one prepared program state per benchmark. The test root owns the database, dm points into
// it, and the panel holds the entry-layout controls that the PDF path renders. start must succeed
// before issueOne is called.
struct Bench {
    std::unique_ptr<TestSupport::TestRoot> root;
    TDataModule1* dm = nullptr;
    std::unique_ptr<ScopedScriptedDialogs> dialogs;
    DeviceRunner run = [](CBaseData& c) { return runCommandSync(&c); };
    std::unique_ptr<QWidget> panel;
    TemplateEvents events;
    TemplateControls controls;

    // The program state must exist before the device file is created in its Data folder, and ports
    // are configured after that. Connect, dispense and loading the default invoice code run last;
    // any non-zero result returns false.
    bool start(quint32 rollSize)
    {
        root = std::make_unique<TestSupport::TestRoot>(DbEngine::SQLite);
        dm = &root->startProgramState();
        dialogs = std::make_unique<ScopedScriptedDialogs>();
        emu::Provision p = TestSupport::testProvision();
        p.rolls = {emu::Roll{kCode.toStdString(), 1, rollSize}};
        p.singleLimit = p.monthLimit = p.refundLimit = 0;
        if (!TestSupport::createDevice(root->path(QStringLiteral("Data/taxbox.db")), p).empty())
            return false;
        configureDevicePorts();
        dm->ComPort = 1;
        dm->OperatorId = QStringLiteral("01");
        dm->OperatorName = QStringLiteral("张三");
        dm->KindCode = QStringLiteral("00000");
        dm->TemplateName = QStringLiteral("北京市国家税务局通用机打发票");
        dm->TaxpayerId = TestSupport::kTestTaxpayerId;
        // The printer's PDF target is a file inside the test root.
        LocalConfig::setValue(QStringLiteral("print/pdf"), root->path(QStringLiteral("bench.pdf")));
        panel = std::make_unique<QWidget>();
        // Controls are built once, on a panel that is never shown, and every printed issue reuses
        // them; only their texts change.
        controls = buildTemplateControls(readEntryLayout(LayoutPaths::entry(QStringLiteral("00000.xml"))), panel.get(),
                                         &events, TemplateBuildContext{});
        CConnectMachineData c;
        CDispenseInvoiceData d;
        return run(c) == 0 && run(d) == 0 && Invoice::InvoiceNumbering(*dm, run).LoadDefaultInvoiceCode() == 0;
    }

    Invoice::FormFields fields() const
    {
        auto f = [](Invoice::FieldKind k, const char* name, const char* table, const char* column, const char* mask,
                    const char* text) {
            Invoice::FormField x;
            x.kind = k;
            x.name = QString::fromUtf8(name);
            x.table = QString::fromLatin1(table);
            x.field = QString::fromLatin1(column);
            x.mask = QString::fromLatin1(mask);
            x.text = QString::fromUtf8(text);
            return x;
        };
        return {f(Invoice::FieldKind::ComboBox, "付款单位", "fp_ty", "fkhm", "TEXT", "北岸商贸"),
                f(Invoice::FieldKind::ComboBox, "项目1", "fp_itemsnew", "xmmc", "TEXT", "咨询费"),
                f(Invoice::FieldKind::Edit, "数量1", "fp_itemsnew", "sl", "MONEY", "2"),
                f(Invoice::FieldKind::Edit, "单价1", "fp_itemsnew", "dj", "MONEY", "2.50"),
                f(Invoice::FieldKind::Edit, "金额1", "fp_itemsnew", "je", "MONEY", "5.00"),
                f(Invoice::FieldKind::ComboBox, "项目2", "fp_itemsnew", "xmmc", "TEXT", "服务费"),
                f(Invoice::FieldKind::Edit, "数量2", "fp_itemsnew", "sl", "MONEY", "1"),
                f(Invoice::FieldKind::Edit, "金额2", "fp_itemsnew", "je", "MONEY", "7.50"),
                f(Invoice::FieldKind::Edit, "小写", "fp_ty", "kpje", "MONEY", "12.50"),
                f(Invoice::FieldKind::Edit, "税控码", "fp_ty", "skm", "TEXT", ""),
                f(Invoice::FieldKind::Edit, "机打号码", "fp_ty", "jdhm", "TEXT", "")};
    }

    // Runs record building, serialisation, SetSky, MakeInvoice, readIssuedAmount and SaveInvoice
    // in turn, and the first step that fails returns false. The result of readIssuedAmount is not
    // checked.
    bool issueOne(bool pdf)
    {
        Invoice::FormFields f = fields();
        const IssueTables tables = IssueTables::forKind(dm->KindCode, 4);
        InvoiceRecord rec;
        QByteArray bytes;
        QString error;
        if (!InvoiceRecord::build(f, tables.line, 0, {}, &rec, &error) || !rec.toBytes(&bytes, &error))
            return false;
        IssueRoad road(*dm, run);
        if (road.SetSky() != 0 || road.MakeInvoice(bytes) != 0)
            return false;
        road.readIssuedAmount();
        if (road.SaveInvoice(3, tables, f, rec) != 0)
            return false;
        if (pdf) {
            // The print module's renderer over the controls of the entry layout.
            for (TemplateControl* c : controls.controls)
                for (const Invoice::FormField& x : f)
                    if (x.name == c->props.Name) {
                        if (auto* e = qobject_cast<QLineEdit*>(c->widget()))
                            e->setText(x.text);
                        else if (auto* b = qobject_cast<QComboBox*>(c->widget()))
                            b->setEditText(x.text);
                    }
            // Any result other than PrintResult::Printed counts as a failed issue.
            if (InvoicePrinter::PrintInvoice(panel.get(), controls.controls, PrintContext{dm->KindCode, false})
                != PrintResult::Printed)
                return false;
        }
        return true;
    }
};

} // namespace

static void BM_IssueRoad(benchmark::State& state)
{
    Bench b;
    // A roll of 1,000,000 numbers, because every iteration of the at least two seconds that
    // MinTime asks for issues one more invoice from it.
    if (!b.start(1000000)) {
        state.SkipWithError("no device");
        return;
    }
    // Arg(0) runs without a printout and Arg(1) runs with one.
    const bool pdf = state.range(0) != 0;
    for (auto _ : state)
        if (!b.issueOne(pdf)) {
            state.SkipWithError("issue failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(pdf ? "with PDF printout" : "no printout");
}
BENCHMARK(BM_IssueRoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

static void BM_RecoveryScan(benchmark::State& state)
{
    Bench b;
    if (!b.start(1000)) {
        state.SkipWithError("no device");
        return;
    }
    // 1,000 invoices on the device; the register keeps every other one.
    for (int i = 0; i < 1000; ++i)
        if (!b.issueOne(false)) {
            state.SkipWithError("issue failed");
            return;
        }
    // Removes the register rows whose fphm is even, so half of the issued numbers have no row.
    Db::exec(QStringLiteral("delete from fp_zb where fphm % 2 = 0"));
    int missing = 0;
    // Each iteration scans the same state; the counter keeps the missing count from the last scan.
    for (auto _ : state) {
        const RecoveryReport r = InvoiceRecovery(*b.dm).scan();
        missing = int(r.missing.size());
    }
    state.counters["missing"] = missing;
}
BENCHMARK(BM_RecoveryScan)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Forced to offscreen here, even when QT_QPA_PLATFORM is already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir logs;
    // Log output goes to a temporary folder that is removed when main returns.
    Log::configure(logs.path());
    installDeviceNotifier();
    // Benchmark flags are parsed from argv after QApplication has already seen it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
