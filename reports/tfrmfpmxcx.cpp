/*
 * Queries issued invoices by issue date or by number range, narrowed by payer, invoice type and
 * buyer name, into an InvoiceDetail::Model shown in dbgFpmx. A find opens the model with its first
 * screen of rows and then starts a TotalsScan over the whole result; for a non-empty result
 * totalsDone shows counts and sums in the status bar, writes the date and number range into
 * DataModule1 and replaces the interval summary. finishQuery completes a running scan at once and
 * runs before the detail preview, before the summary window and on closing, so each sees the last
 * query's totals. Double-clicking a row hands it to the invoicing window for a reprint.
 */
#include "reports/tfrmfpmxcx.h"

#include "core/datamodule.h"
#include "core/dataroot.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/windowregistry.h"
#include "reports/reportformat.h"
#include "reports/reportparts.h"
#include "reports/tfrmqjjycx.h"
#include "reports/tfrmreportpreview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmFpmxcx::TfrmFpmxcx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFpmxcx"));
    setWindowTitle(kAppTitle + QStringLiteral("---发票明细查询"));

    using ReportParts::named;
    auto* tools = new QHBoxLayout;
    tlbbFind = ReportParts::toolButton(this, tools, QStringLiteral("tlbbFind"), QStringLiteral("查询(&F)"));
    tlbbPrint = ReportParts::toolButton(this, tools, QStringLiteral("tlbbPrint"), QStringLiteral("打印明细报表(&P)"));
    tlbbExit = ReportParts::toolButton(this, tools, QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));
    tools->addStretch();

    cbxFkdwmc = named(new QComboBox(this), "cbxFkdwmc");
    cbxFplx = named(new QComboBox(this), "cbxFplx");
    cbxFplx->addItems({QStringLiteral("所有发票种类"), QStringLiteral("正常票"), QStringLiteral("退票"),
                       QStringLiteral("废票")});
    rbKprq = named(new QRadioButton(QStringLiteral("按开票日期查"), this), "rbKprq");
    rbPh = named(new QRadioButton(QStringLiteral("按票号查"), this), "rbPh");
    dtpQsrq = named(new QDateEdit(this), "dtpQsrq");
    dtpZzrq = named(new QDateEdit(this), "dtpZzrq");
    edtQshm = named(new QLineEdit(this), "edtQshm");
    edtZzhm = named(new QLineEdit(this), "edtZzhm");
    edtGfmc = named(new QLineEdit(this), "edtGfmc");
    bbtnHzbb = named(new QPushButton(QStringLiteral("打印汇总报表"), this), "bbtnHzbb");
    ReportFormat::makeNumberEdit(edtQshm);
    ReportFormat::makeNumberEdit(edtZzhm);

    auto* criteria = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* g = new QGridLayout(criteria);
    g->addWidget(new QLabel(QStringLiteral("付款单位："), criteria), 0, 0);
    g->addWidget(cbxFkdwmc, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("发票种类："), criteria), 0, 4);
    g->addWidget(cbxFplx, 0, 5);
    g->addWidget(rbKprq, 1, 0);
    g->addWidget(dtpQsrq, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), criteria), 1, 2);
    g->addWidget(dtpZzrq, 1, 3);
    g->addWidget(rbPh, 2, 0);
    g->addWidget(edtQshm, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), criteria), 2, 2);
    g->addWidget(edtZzhm, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("购方名称："), criteria), 2, 4);
    g->addWidget(edtGfmc, 2, 5);
    g->addWidget(bbtnHzbb, 1, 5);

    dbgFpmx = named(new QTableView(this), "dbgFpmx");
    model_ = new InvoiceDetail::Model(this);
    totalsScan_ = new InvoiceDetail::TotalsScan(this);
    // Connected once here: every find restarts the same scan object, and only its finished signal
    // updates the totals.
    connect(totalsScan_, &InvoiceDetail::TotalsScan::finished, this, &TfrmFpmxcx::totalsDone);
    dbgFpmx->setModel(model_);
    InvoiceDetail::setUpGrid(dbgFpmx);
    stbHj = named(new QStatusBar(this), "stbHj");
    InvoiceDetail::setUpStatusBar(stbHj);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(criteria);
    layout->addWidget(dbgFpmx, 1);
    layout->addWidget(stbHj);

    connect(tlbbFind, &QToolButton::clicked, this, &TfrmFpmxcx::tlbbFindClick);
    connect(tlbbPrint, &QToolButton::clicked, this, &TfrmFpmxcx::tlbbPrintClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(bbtnHzbb, &QPushButton::clicked, this, &TfrmFpmxcx::bbtnHzbbClick);
    connect(dbgFpmx, &QTableView::doubleClicked, this, &TfrmFpmxcx::dbgFpmxDblClick);
    connect(rbKprq, &QRadioButton::clicked, this, &TfrmFpmxcx::rbKprqClick);
    connect(rbPh, &QRadioButton::clicked, this, &TfrmFpmxcx::rbPhClick);
    connect(dtpQsrq, &QDateEdit::dateChanged, this, &TfrmFpmxcx::dtpQsrqChange);
    resize(1100, 680);
    // FormCreate runs last because it fills and sets the controls created above.
    FormCreate();
}

void TfrmFpmxcx::FormCreate()
{
    // Index 0 stands for all payers, and criteria() maps it, or -1 when nothing is selected, to an
    // empty payer. The other entries are the customer names of dm_khxx for the current taxpayer,
    // in query order.
    cbxFkdwmc->addItem(QStringLiteral("所有付款单位"));
    QSqlQuery q = Db::exec(QStringLiteral("select * from dm_khxx where nsrdjh=:nsrdjh"),
                           {{QStringLiteral("nsrdjh"), DataModule1->TaxpayerId}});
    while (q.next())
        cbxFkdwmc->addItem(q.value(QStringLiteral("khmc")).toString());
    cbxFkdwmc->setCurrentIndex(0);
    cbxFplx->setCurrentIndex(0);
    const QDate today = QDate::currentDate();
    // The date range starts as the current month, from its first day to ReportFormat::monthEnd of
    // today.
    ReportFormat::makeDatePicker(dtpQsrq, QDate(today.year(), today.month(), 1));
    ReportFormat::makeDatePicker(dtpZzrq, ReportFormat::monthEnd(today));
    rbKprq->setChecked(true);
    dtpZzrq->setEnabled(false);
    edtQshm->setEnabled(false);
    edtZzhm->setEnabled(false);
    edtGfmc->setEnabled(false);
}

void TfrmFpmxcx::rbKprqClick()
{
    rbKprq->setChecked(true);
    dtpQsrq->setEnabled(true);
    dtpZzrq->setEnabled(true);
    edtQshm->setEnabled(false);
    edtZzhm->setEnabled(false);
    edtGfmc->setEnabled(false);
}

void TfrmFpmxcx::rbPhClick()
{
    rbPh->setChecked(true);
    dtpQsrq->setEnabled(false);
    dtpZzrq->setEnabled(false);
    edtQshm->setEnabled(true);
    edtZzhm->setEnabled(true);
    edtGfmc->setEnabled(true);
    edtQshm->setFocus();
}

// A new start date moves the end date to the last day of the start date's month, giving a
// one-month range by default; in date mode the end date can still be edited afterwards.
void TfrmFpmxcx::dtpQsrqChange() { dtpZzrq->setDate(ReportFormat::monthEnd(dtpQsrq->date())); }

InvoiceDetail::Criteria TfrmFpmxcx::criteria() const
{
    InvoiceDetail::Criteria c;
    // Both ranges are always copied; mode tells InvoiceDetail which of them applies.
    c.mode = rbPh->isChecked() ? InvoiceDetail::Mode::ByNumber : InvoiceDetail::Mode::ByDate;
    c.from = dtpQsrq->date();
    c.to = dtpZzrq->date();
    c.firstNo = edtQshm->text();
    c.lastNo = edtZzhm->text();
    c.payer = cbxFkdwmc->currentIndex() <= 0 ? QString() : cbxFkdwmc->currentText();
    c.typeIndex = cbxFplx->currentIndex();
    c.buyer = edtGfmc->text();
    return c;
}

void TfrmFpmxcx::tlbbFindClick()
{
    const InvoiceDetail::Criteria c = criteria();
    // validate returns an empty string for usable criteria and otherwise the message to show; a
    // rejected find leaves the model, the scan and the totals as they were.
    const QString problem = InvoiceDetail::validate(c);
    if (!problem.isEmpty()) {
        Dialogs::info(this, problem);
        return;
    }
    edtQshm->setText(NormaliseInvoiceNumberText(edtQshm->text()));
    edtZzhm->setText(NormaliseInvoiceNumberText(edtZzhm->text()));
    // The previous query's scan is stopped before the model is reopened with the new criteria.
    totalsScan_->cancel();
    InvoiceDetail::open(model_, c, DataModule1->TaxpayerId);
    queryOpen_ = true;
    InvoiceDetail::setUpGrid(dbgFpmx);
    if (model_->rowCount() > 0)
        dbgFpmx->selectRow(0);
    // The totals of the whole result follow the first screen.
    totalsScan_->start(c, DataModule1->TaxpayerId);
}

void TfrmFpmxcx::finishQuery() { totalsScan_->finish(); }

// Accept and reject both end in done, so a scan still running completes and its totals reach the
// status bar, DataModule1 and fp_qjjycx before the dialog closes.
void TfrmFpmxcx::done(int result)
{
    finishQuery();
    QDialog::done(result);
}

void TfrmFpmxcx::totalsDone()
{
    const InvoiceDetail::Totals& t = totalsScan_->totals();
    if (t.count == 0)
        return; // an empty result leaves the totals, the session fields and fp_qjjycx alone
    // totals_ keeps the last non-empty result, which totals() returns.
    totals_ = t;
    InvoiceDetail::showTotals(stbHj, t);
    const InvoiceDetail::Totals& s = totals_;
    DataModule1->ReportDateRange = Qjjycx::dateRange(s.firstDate, s.lastDate);
    // %.8lld pads to eight digits, e.g. a first number of 4521 becomes 00004521, which TfrmFpmxprn
    // reads back with toLongLong.
    DataModule1->ReportFirstNo = QString::asprintf("%.8lld", static_cast<long long>(s.firstNo));
    DataModule1->ReportLastNo = QString::asprintf("%.8lld", static_cast<long long>(s.lastNo));
    // summaryOf builds the one-row interval summary from the same totals for the taxpayer, and
    // replace puts it in place of the previous one.
    Qjjycx::replace(InvoiceDetail::summaryOf(s, DataModule1->TaxpayerId));
}

void TfrmFpmxcx::tlbbPrintClick()
{
    finishQuery();
    // Nothing is previewed before a find has opened the model, or when the query returned no rows.
    if (!queryOpen_ || model_->rowCount() == 0)
        return;
    const Report::BandedReport report = InvoiceDetail::detailReport(model_, QStringLiteral("发票明细数据报表"));
    Report::showPreview(report, this);
}

void TfrmFpmxcx::bbtnHzbbClick()
{
    finishQuery();
    // The summary window opens only after finishQuery, so fp_qjjycx already holds the totals of
    // the last non-empty query.
    TFrmQjjyCx window(this);
    window.exec();
}

void TfrmFpmxcx::dbgFpmxDblClick()
{
    if (!queryOpen_ || model_->rowCount() == 0)
        return;
    // Without a current index the first row is used.
    const int row = dbgFpmx->currentIndex().isValid() ? dbgFpmx->currentIndex().row() : 0;
    // The refusals come first, each with a message: a row whose fpbz is "3", a template file
    // missing under the data root's Template/kpfile folder, and a row whose fpmc differs from the
    // current TemplateName.
    if (model_->fpbz(row) == QLatin1String("3")) {
        Dialogs::info(this, QStringLiteral("作废票不能打印!"));
        return;
    }
    if (!QFileInfo::exists(DataRoot::path(QStringLiteral("Template/kpfile/") + DataModule1->TemplateFile))) {
        Dialogs::info(this, QStringLiteral("模板文件不存在!"));
        return;
    }
    if (model_->raw(row, InvoiceDetail::ColFpmc).toString() != DataModule1->TemplateName) {
        Dialogs::info(this, QStringLiteral("当前发票模板与开票模板不一致，请重换正确的模板再尝试重打!"));
        return;
    }
    // The reprint is handed over through DataModule1: FormMode 6 with the row's invoice code and
    // number are set before the window registered as atZckp is opened, and a window that can't be
    // opened is reported as an error.
    DataModule1->FormMode = 6;
    DataModule1->InvoiceCode = model_->raw(row, InvoiceDetail::ColFpdm).toString();
    DataModule1->InvoiceNo = model_->fphmstr(row);
    if (!openRegisteredWindow(QStringLiteral("atZckp"), this))
        Dialogs::error(this, QStringLiteral("开票窗口不可用，无法重打发票。"));
}
