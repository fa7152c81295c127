/*
 * Shows a RecoveryReport in a dialog. The upper table lists the device invoices that fp_zb lacks,
 * followed by the ambiguous ones, and the lower table lists the fp_zb rows the device does not
 * know. A label sums up the counts, or gives the scan's error. The report comes either from a scan
 * the window runs itself (refresh, and openRecoveryWindow) or from setReport with a scan already
 * made at start-up. show_ rebuilds both tables and the button state from report_ every time.
 * Saving hands only report_.missing to InvoiceRecovery::store and then rescans, so the tables
 * follow the database after a store.
 */
#include "invoice/recoverywindow.h"
#include "invoice/invoicemodel.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Builds a read-only table with one column per header, whole-row selection and no row numbers.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    return t;
}

// Puts one item in each cell, with the full text as its tooltip so that a cell cut off by the
// column width can still be read; callers set the row count before filling rows.
void setRow(QTableWidget* t, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setToolTip(cells[c]);
        t->setItem(row, c, item);
    }
}

} // namespace

RecoveryWindow::RecoveryWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RecoveryWindow"));
    setWindowTitle(kAppTitle + QStringLiteral("---") + kRecoveryTitle);
    resize(860, 520);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    lvMissing = table(this, "lvMissing",
                      {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("发票标志"),
                       QStringLiteral("开票时间"), QStringLiteral("开票金额"), QStringLiteral("税控码"),
                       QStringLiteral("原发票号码"), QStringLiteral("付款方及项目")});
    lvUnknown = table(this, "lvUnknown",
                      {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("发票标志"),
                       QStringLiteral("开票金额")});
    bbtnSave = FormParts::button(QStringLiteral("恢复保存(&S)"), QStringLiteral("bbtnSave"), this);
    bbtnRefresh = FormParts::button(QStringLiteral("重新核对(&R)"), QStringLiteral("bbtnRefresh"), this);
    bbtnCancel = FormParts::button(QStringLiteral("退出(&C)"), QStringLiteral("bbtnCancel"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(new QLabel(QStringLiteral("税控器中有、数据库中缺少的发票："), this));
    layout->addWidget(lvMissing, 2);
    layout->addWidget(new QLabel(QStringLiteral("数据库中有、税控器中没有的发票（仅报告，不作修改）："), this));
    layout->addWidget(lvUnknown, 1);
    FormParts::buttonRow(layout, {bbtnSave, bbtnRefresh, bbtnCancel});

    connect(bbtnSave, &QPushButton::clicked, this, &RecoveryWindow::bbtnSaveClick);
    connect(bbtnRefresh, &QPushButton::clicked, this, &RecoveryWindow::bbtnRefreshClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Save starts disabled; show_ enables it only for a finished scan that found invoices to
    // store.
    bbtnSave->setEnabled(false);
}

// Uses the global DataModule1; the window keeps no data module of its own.
TDataModule1& RecoveryWindow::dm() { return *DataModule1; }

void RecoveryWindow::setReport(const RecoveryReport& report)
{
    report_ = report;
    show_();
}

void RecoveryWindow::bbtnRefreshClick()
{
    // The cursor is restored before show_ and before any error dialog, so the message does not
    // appear under a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    report_ = InvoiceRecovery(dm()).scan();
    QApplication::restoreOverrideCursor();
    show_();
    if (!report_.ok)
        Dialogs::error(this, report_.error);
}

void RecoveryWindow::show_()
{
    // Missing and ambiguous invoices share one table and row runs on across both loops: with 3
    // missing and 2 ambiguous, rows 0–2 are missing and rows 3–4 are ambiguous.
    lvMissing->setRowCount(int(report_.missing.size() + report_.ambiguous.size()));
    int row = 0;
    // Seconds are shown only when a detail record exists, since the record alone gives minutes;
    // kind 2 shows its amount negated, and the original-number column stays empty when refundedNo
    // is 0.
    auto addDevice = [&](const DeviceInvoice& inv, const QString& note) {
        const DeviceInvoiceRecord& r = inv.record;
        setRow(lvMissing, row++,
               {inv.code, Invoice::invoiceNoText(r.number), kindCaption(r.kind),
                inv.detail ? inv.issued().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           : r.issued.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                r.kind == 2 ? (-r.amount()).toString2() : r.amount().toString2(), r.taxCode,
                r.refundedNo ? Invoice::invoiceNoText(r.refundedNo) : QString(), note});
    };
    for (const DeviceInvoice& inv : report_.missing)
        addDevice(inv, InvoiceRecovery::payerAndItems(inv));
    // Ambiguous rows carry a note in place of payer and items; they are never passed to store,
    // which gets only report_.missing.
    for (const DeviceInvoice& inv : report_.ambiguous)
        addDevice(inv, QStringLiteral("多个发票代码含此号码,无法确定,不能恢复"));
    lvUnknown->setRowCount(int(report_.unknown.size()));
    row = 0;
    for (const StoredInvoice& s : report_.unknown) {
        // fpbz "1" and "2" get their own captions; any other value, empty included, shows the
        // third caption.
        const QString flag = s.fpbz == QLatin1String("1") ? QStringLiteral("正常票")
                           : s.fpbz == QLatin1String("2") ? QStringLiteral("退票")
                                                          : QStringLiteral("废票");
        setRow(lvUnknown, row++, {s.code, Invoice::invoiceNoText(s.number), flag, s.amount.toString2()});
    }
    // Whole codes and the payer with the items: the columns are as wide as their texts.
    lvMissing->resizeColumnsToContents();
    lvUnknown->resizeColumnsToContents();
    if (!report_.ok)
        lblSummary->setText(QStringLiteral("核对未完成:") + report_.error);
    else
        lblSummary->setText(QStringLiteral("共核对发票号码段 %1 个,税控器发票 %2 张;数据库缺少 %3 张,税控器未知 %4 张。")
                                .arg(report_.rolls.size())
                                .arg(report_.deviceCount)
                                .arg(report_.missing.size())
                                .arg(report_.unknown.size()));
    // Needs a complete scan with something storable; ambiguous rows alone leave Save disabled.
    bbtnSave->setEnabled(report_.ok && !report_.missing.isEmpty());
}

void RecoveryWindow::bbtnSaveClick()
{
    if (report_.missing.isEmpty())
        return;
    // Counts the missing invoices without a detail record, whose payer and items will be stored as
    // unknown.
    qsizetype unknown = 0;
    for (const DeviceInvoice& inv : report_.missing)
        unknown += inv.detail ? 0 : 1;
    QString question = QStringLiteral("是否将税控器中的%1张发票保存到数据库?").arg(report_.missing.size());
    // When every invoice lacks detail, the notice carries no count; when only some do, it names
    // how many, e.g. 5 missing with 2 lacking detail adds the sentence with 2.
    if (unknown == report_.missing.size())
        question += QStringLiteral("\r\n付款方及项目内容无法恢复,将记为未知。");
    else if (unknown > 0)
        question += QStringLiteral("\r\n其中%1张的付款方及项目内容无法恢复,将记为未知。").arg(unknown);
    if (!Dialogs::askYesNo(this, question))
        return;
    QString error;
    const int stored = InvoiceRecovery(dm()).store(report_.missing, &error);
    // A negative count is a database error; report_ is left as it was, so the same invoices can be
    // tried again.
    if (stored < 0) {
        Dialogs::error(this, QStringLiteral("发票恢复保存失败!错误原因:\r\n") + error);
        return;
    }
    Dialogs::info(this, QStringLiteral("已恢复保存%1张发票!").arg(stored));
    // Rescans so that stored invoices, and those skipped because they were stored in the meantime,
    // leave the missing list.
    bbtnRefreshClick();
}

// Scans before exec so the window opens already filled; a failed scan still opens it, showing the
// error.
void openRecoveryWindow(QWidget* parent)
{
    RecoveryWindow w(parent);
    w.bbtnRefreshClick();
    w.exec();
}

// Runs only with a data module and an online, initialised device. A scan that agrees, or one that
// fails, shows nothing at start-up; otherwise the finished report goes in through setReport, so
// the window does not scan a second time.
void checkRegisterOnStart(QWidget* parent)
{
    if (!DataModule1 || !DataModule1->DeviceOnline || !DataModule1->DeviceInitialised)
        return;
    const RecoveryReport report = InvoiceRecovery(*DataModule1).scan();
    if (report.clean() || !report.ok)
        return;
    RecoveryWindow w(parent);
    w.setReport(report);
    w.exec();
}
