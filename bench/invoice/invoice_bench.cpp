// Invoice entry figures against the emulated device on a fresh SQLite data root:
// opening the invoice window (entry layout, controls, code/number/date read from the device with
// the synchronous runner), the recomputation one keystroke causes with four filled rows, and the
// payer look-up by pinyin initials over N customers.
// Usage: invoice_bench [opens=20] [keystrokes=2000] [customers=10000]
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "core/lifecycle.h"
#include "device/commands.h"
#include "device/deviceports.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"
#include "invoice/lookups.h"
#include "invoice/tfrmzckp.h"
#include "tests/support/device.h"
#include "tests/support/testroot.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Adapts runCommandSync to the reference-taking runner the invoice window accepts, so the window's
// device reads run synchronously inside the timed section.
int runSync(CBaseData& c) { return runCommandSync(&c); }

void loadCustomers(int count)
{
    // The fixed seed gives the same initials on every run. Each customer gets four letters from a
    // 22-letter set, so a one-letter prefix matches about 1 in 22 customers (roughly 455 of
    // 10,000), "ZS" matches about 21, and a three-letter prefix usually matches zero or one.
    std::mt19937 rng(7);
    const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTWXYZ");
    Db::transaction([&] {
        QSqlQuery q(Db::connection());
        // Every row carries the test taxpayer id, which is also the dm.TaxpayerId passed to the
        // look-ups below.
        q.prepare(QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc,pyjm,gysbz,xssbz) values(:i,:n,:k,:p,:g,:x)"));
        for (int i = 1; i <= count; ++i) {
            QString py;
            for (int k = 0; k < 4; ++k)
                py += letters.at(int(rng() % letters.size()));
            q.bindValue(QStringLiteral(":i"), i);
            q.bindValue(QStringLiteral(":n"), TestSupport::kTestTaxpayerId);
            q.bindValue(QStringLiteral(":k"), QStringLiteral("客户%1有限公司").arg(i));
            q.bindValue(QStringLiteral(":p"), py);
            q.bindValue(QStringLiteral(":g"), Dialect::boolValue(false));
            q.bindValue(QStringLiteral(":x"), Dialect::boolValue(false));
            if (!q.exec())
                throw DbError(q.lastError().text());
        }
    });
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Zero or non-numeric arguments become 1, which also keeps the divisions by opens and
    // keystrokes below from dividing by zero.
    const int opens = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int keystrokes = argc > 2 ? std::max(1, atoi(argv[2])) : 2000;
    const int customers = argc > 3 ? std::max(1, atoi(argv[3])) : 10000;

    TestSupport::TestRoot root(DbEngine::SQLite);
    TDataModule1& dm = root.startProgramState();
    ScopedScriptedDialogs dialogs;
    Lifecycle::setEndHandler([](int) {});
    configureDevicePorts();
    dm.ComPort = 1;
    emu::Provision p = TestSupport::testProvision();
    p.rolls = {{"01100000000000012345", 1, 1000}};
    // An empty string means the device file was created; otherwise the string holds the error
    // text.
    const std::string err = TestSupport::createDevice(root.path(QStringLiteral("Data/taxbox.db")), p);
    if (!err.empty()) {
        std::fprintf(stderr, "device: %s\n", err.c_str());
        return 1;
    }
    CConnectMachineData connect;
    CDispenseInvoiceData dispense;
    // The device must be connected and a roll dispensed before the window opens, because opening
    // reads from the device.
    if (runCommandSync(&connect) != 0 || runCommandSync(&dispense) != 0) {
        std::fprintf(stderr, "device not ready\n");
        return 1;
    }
    dm.TaxpayerId = TestSupport::kTestTaxpayerId;
    dm.OperatorName = QStringLiteral("王开票");
    dm.TemplateFile = QStringLiteral("00000.xml");
    dm.TemplateName = QStringLiteral("北京市国家税务局通用机打发票");
    dm.InventoryEnabled = 0;
    dm.FormMode = 3;
    // Loaded before the first open, so every timed open fills the payer list with all customers.
    loadCustomers(customers);

    // 1. Opening the window.
    QElapsedTimer t;
    double total = 0, worst = 0;
    for (int i = 0; i < opens; ++i) {
        t.restart();
        // The window is built and destroyed within one iteration; only construction falls inside
        // the timed span.
        TfrmZCKP frm(nullptr, runSync);
        const double one = ms(t);
        total += one;
        worst = std::max(worst, one);
        if (frm.closeRequested() || frm.fields().isEmpty()) {
            std::fprintf(stderr, "window did not open\n");
            return 1;
        }
    }
    std::printf("open invoice window (layout + 3 device reads + %d customers in the payer list): "
                "mean %.1f ms, worst %.1f ms over %d opens\n",
                customers, total / opens, worst, opens);

    // 2. One keystroke with four filled rows.
    TfrmZCKP frm(nullptr, runSync);
    // Rows 1 to 4 get quantities 2, 3, 4 and 5 and prices 3.25, 6.25, 9.25 and 12.25.
    for (int r = 1; r <= 4; ++r) {
        frm.findChild<QLineEdit*>(QStringLiteral("数量%1").arg(r))->setText(QString::number(r + 1));
        frm.findChild<QLineEdit*>(QStringLiteral("单价%1").arg(r))->setText(QStringLiteral("%1.25").arg(r * 3));
    }
    QLineEdit* qty = frm.findChild<QLineEdit*>(QStringLiteral("数量1"));
    qty->setFocus();
    // With the cursor at the end, Key_7 appends a digit and Backspace removes it, so quantity 1
    // goes "2", then "27", then back to "2" after each pair.
    qty->setCursorPosition(qty->text().size());
    t.restart();
    for (int i = 0; i < keystrokes; ++i) {
        QTest::keyClick(qty, Qt::Key_7);
        QTest::keyClick(qty, Qt::Key_Backspace);
    }
    // Two key presses per loop, converted to microseconds: 2,000 loops taking 800 ms give 800 ×
    // 1000 / 4000 = 200 us per key.
    const double perKey = ms(t) * 1000.0 / (2.0 * keystrokes);
    std::printf("keystroke in a quantity with four filled rows (amount, total, capital text): %.1f us per key "
                "(total %s)\n",
                perKey, qPrintable(frm.findChild<QLineEdit*>(QStringLiteral("小写"))->text()));

    // 3. Pinyin look-up over the customers.
    const QStringList prefixes = {QStringLiteral("Z"), QStringLiteral("ZS"), QStringLiteral("ZSG"), QStringLiteral("AB"),
                                  QStringLiteral("XYZ")};
    for (const QString& prefix : prefixes) {
        const int rounds = 20;
        int found = 0;
        t.restart();
        // The printed time is the mean of 20 look-ups, and found comes from the last one.
        for (int i = 0; i < rounds; ++i)
            found = int(Invoice::customersByInitials(dm.TaxpayerId, prefix).size());
        std::printf("pinyin look-up \"%s\" over %d customers: %.2f ms (%d found)\n", qPrintable(prefix), customers,
                    ms(t) / rounds, found);
    }
    auto* payer = frm.findChild<QComboBox*>(QStringLiteral("付款单位"));
    payer->lineEdit()->setFocus();
    // The text is emptied first, so the two keys type "zs" from scratch.
    payer->setEditText(QString());
    t.restart();
    QTest::keyClick(payer->lineEdit(), Qt::Key_Z);
    QTest::keyClick(payer->lineEdit(), Qt::Key_S);
    // Pending events are handled before the timer is read, so work queued by the key presses is
    // included in the time.
    QApplication::processEvents();
    std::printf("typing \"zs\" into the payer (two look-ups, list replaced, %d items): %.1f ms\n", payer->count(), ms(t));
    DisconnectTaxEquipment();
    return 0;
}
