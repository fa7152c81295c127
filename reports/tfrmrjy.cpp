/*
 * Day-trade query dialog. A search clears the list and totals, registers the receiver for
 * day-trade messages and runs the device command for the chosen dates; each record that arrives is
 * parsed, appended as a row and added to the totals. After the command, queryDone fits the
 * columns, shows the invoice count, enables the summary button when rows exist and reports records
 * with an invalid date. The summary button stores the totals as one fp_qjjycx row and opens the
 * interval summary window for that range.
 */
#include "reports/tfrmrjy.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/records.h"
#include "device/tfrmpackage.h"
#include "reports/qjjycx.h"
#include "reports/reportformat.h"
#include "reports/reportparts.h"
#include "reports/tfrmrjycx.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QStringList rjyTitles()
{
    QStringList t{QStringLiteral("编号"), QStringLiteral("开票日期"), QStringLiteral("正常发票份数"),
                  QStringLiteral("退票份数"), QStringLiteral("废票份数")};
    // Five fixed titles, then six normal and six refund amount titles, make up the model's 17
    // columns.
    for (int k = 1; k <= 6; ++k)
        t << QStringLiteral("税种%1正常发票金额（元）").arg(k);
    for (int k = 1; k <= 6; ++k)
        t << QStringLiteral("税种%1退票发票金额（元）").arg(k);
    return t;
}
} // namespace

TfrmRjy::TfrmRjy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmRjy"));
    setWindowTitle(QStringLiteral("日交易数据查询"));
    dtpQsrq = new QDateEdit(this);
    dtpQsrq->setObjectName(QStringLiteral("dtpQsrq"));
    dtpZzrq = new QDateEdit(this);
    dtpZzrq->setObjectName(QStringLiteral("dtpZzrq"));
    const QDate today = QDate::currentDate();
    // The start defaults to the first of the current month and the end to that month's last day.
    ReportFormat::makeDatePicker(dtpQsrq, QDate(today.year(), today.month(), 1));
    ReportFormat::makeDatePicker(dtpZzrq, ReportFormat::monthEnd(today));
    // The end date is not edited directly; dtpQsrqChange keeps it at the month end of the start
    // date, so a start on the 10th gives a range from the 10th to that month's last day.
    dtpZzrq->setEnabled(false);
    bbtnFind = FormParts::button(QStringLiteral("查询"), QStringLiteral("bbtnFind"), this);
    bbtnPrint = FormParts::button(QStringLiteral("区间汇总"), QStringLiteral("bbtnPrint"), this);
    bbtnPrint->setEnabled(false);
    bbtnExit = FormParts::button(QStringLiteral("退出"), QStringLiteral("bbtnExit"), this);
    Label3 = new QLabel(QStringLiteral("0"), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    list_ = new QStandardItemModel(0, 17, this);
    list_->setHorizontalHeaderLabels(rjyTitles());
    lvRjy = new QTableView(this);
    lvRjy->setObjectName(QStringLiteral("lvRjy"));
    lvRjy->setModel(list_);
    ReportParts::setUpGrid(lvRjy);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("开票日期："), this));
    top->addWidget(dtpQsrq);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpZzrq);
    top->addWidget(bbtnFind);
    top->addWidget(bbtnPrint);
    top->addWidget(bbtnExit);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("发票总份数："), this));
    top->addWidget(Label3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvRjy, 1);

    receiver_ = new DeviceMessageReceiver(this);
    connect(receiver_, &DeviceMessageReceiver::recordReceived, this,
            [this](unsigned int msg, quintptr wparam, const QByteArray& record) {
                if (msg == DeviceRecords::DetailDayMessage)
                    OnDayTradeDataUp(wparam, record);
            });
    connect(bbtnFind, &QPushButton::clicked, this, &TfrmRjy::bbtnFindClick);
    connect(bbtnPrint, &QPushButton::clicked, this, &TfrmRjy::bbtnPrintClick);
    connect(bbtnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(dtpQsrq, &QDateEdit::dateChanged, this, &TfrmRjy::dtpQsrqChange);
    resize(1100, 560);
}

void TfrmRjy::dtpQsrqChange() { dtpZzrq->setDate(ReportFormat::monthEnd(dtpQsrq->date())); }

void TfrmRjy::bbtnFindClick()
{
    if (dtpZzrq->date() < dtpQsrq->date()) {
        Dialogs::info(this, QStringLiteral("起始日期不能大于终止日期!"));
        return;
    }
    // State from the previous query is dropped before the command, since records are appended as
    // they arrive.
    totals_ = Totals{};
    badRecords_.clear();
    list_->removeRows(0, list_->rowCount());
    receiver_->registerFor(DeviceRecords::DetailDayMessage);
    CDayTradeDataUpByDate cmd;
    cmd.FromDate = DeviceRecords::dateValue(dtpQsrq->date());
    cmd.ToDate = DeviceRecords::dateValue(dtpZzrq->date());
    runCommand(&cmd, this); // a failure is shown by the runner; the list keeps what arrived
    // This runs even when the command failed, on whatever rows arrived.
    queryDone();
}

void TfrmRjy::queryDone()
{
    ReportParts::fitColumns(lvRjy);
    bbtnPrint->setEnabled(list_->rowCount() > 0);
    Label3->setText(QString::number(totals_.all));
    if (!badRecords_.isEmpty())
        Dialogs::error(this, QStringLiteral("税控器返回的日交易记录日期无效: ") + badRecords_.join(QStringLiteral("，")) +
                                 QStringLiteral("。这些记录按原样列出并计入合计，请核对税控器数据!"));
}

void TfrmRjy::OnDayTradeDataUp(quintptr seq, const QByteArray& record)
{
    // Empty and unparsable records are skipped: they add no row and nothing to the totals.
    if (record.isEmpty())
        return;
    const auto d = ReportRecords::parseDayTrade(record);
    if (!d)
        return;
    // A record with an invalid day is still listed and counted, but its position and raw digits
    // are kept for queryDone's error.
    if (!d->day.isValid())
        badRecords_ << QStringLiteral("第%1条(%2)").arg(qulonglong(seq)).arg(d->dayDigits);
    const QList<QStandardItem*> items = ReportParts::rowItems(ReportRecords::dayTradeRow(seq, *d));
    // Columns from 5 on are the twelve amount columns.
    for (int i = 5; i < items.size(); ++i)
        items[i]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list_->appendRow(items);
    ReportParts::fitColumnsSoon(lvRjy);
    totals_.normal += d->normal;
    totals_.refund += d->refund;
    totals_.voided += d->voided;
    // The count covers every kind: a record with 3 normal, 1 refund and 2 voided invoices adds 6
    // to the count shown in Label3.
    totals_.all += d->normal + d->refund + d->voided;
    // The normal and refund amounts of all six tax kinds fold into one normal total and one refund
    // total.
    for (int k = 0; k < 6; ++k) {
        totals_.normalAmount += Money::fromFen(d->normalFen[k]);
        totals_.refundAmount += Money::fromFen(d->refundFen[k]);
    }
}

void TfrmRjy::bbtnPrintClick()
{
    Qjjycx::Summary s;
    s.nsrdjh = DataModule1->TaxpayerId;
    s.from = dtpQsrq->date();
    s.to = dtpZzrq->date();
    s.fpdm = Qjjycx::kDayTradeCode;
    s.kjfs = totals_.normal;
    s.tpfs = totals_.refund;
    s.zffs = totals_.voided;
    s.kjje = totals_.normalAmount;
    s.tpje = totals_.refundAmount;
    // Turnover is the normal amount minus the refund amount, so 500.00 normal and 120.00 refunded
    // give 380.00.
    s.sjyyje = totals_.turnover();
    Qjjycx::replace(s);
    // This must be set before TFrmRjyCx is built, because its constructor puts ReportDateRange
    // into the window title.
    DataModule1->ReportDateRange = Qjjycx::dateRange(s.from, s.to);
    TFrmRjyCx window(this);
    window.exec();
}
