/*
 * A modal dialog that reads one day's declaration record from the device and shows it. The
 * constructor builds the date picker, two grids of labelled text fields and a three-column list of
 * per-tax amounts. Pressing the OK button, labelled 检索, runs a CDeclareDataUpData command for the
 * chosen date. On success the command's DeclareInfo buffer is parsed through
 * RecordText::declaration and every part of the parsed record is put into its widget.
 */
#include "declare/tfrmsbsjxx.h"

#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/recordtext.h"
#include "device/commands.h"
#include "device/records.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using FormParts::field;
using FormParts::named;

TfrmSbsjxx::TfrmSbsjxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSbsjxx"));
    setWindowTitle(QStringLiteral("申报数据信息查询"));
    setModal(true);
    resize(640, 620);
    auto* top = new QVBoxLayout(this);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("申报查询日期："), this));
    // The date defaults to today on every opening; the displayed format does not affect the value
    // sent, which comes from DeviceRecords::dateValue.
    dtpSbrq = named(new QDateEdit(QDate::currentDate(), this), "dtpSbrq");
    dtpSbrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpSbrq->setCalendarPopup(true);
    dateRow->addWidget(dtpSbrq);
    dateRow->addStretch();
    top->addLayout(dateRow);

    auto* grid = new QGridLayout;
    edtSkkbh = field(grid, QStringLiteral("税控卡编号："), "edtSkkbh", this);
    edtSjqsrq = field(grid, QStringLiteral("数据起始日期："), "edtSjqsrq", this);
    edtSjjzrq = field(grid, QStringLiteral("数据截止日期："), "edtSjjzrq", this);
    edtZcfpfs = field(grid, QStringLiteral("正常发票份数："), "edtZcfpfs", this);
    edtTpfs = field(grid, QStringLiteral("退票份数："), "edtTpfs", this);
    edtFpfs = field(grid, QStringLiteral("废票份数："), "edtFpfs", this);
    edtZcfpje = field(grid, QStringLiteral("正常发票总累计金额（元）："), "edtZcfpje", this);
    edtTpje = field(grid, QStringLiteral("退票总累计金额（元）："), "edtTpje", this);
    top->addLayout(grid);

    top->addWidget(new QLabel(QStringLiteral("税种开票金额："), this));
    lvSzkpje = named(new QTreeWidget(this), "lvSzkpje");
    lvSzkpje->setRootIsDecorated(false);
    lvSzkpje->setHeaderLabels(
        {QStringLiteral("税种索引"), QStringLiteral("正常票累计金额"), QStringLiteral("退票累计金额")});
    lvSzkpje->setColumnWidth(0, 100);
    lvSzkpje->setColumnWidth(1, 180);
    top->addWidget(lvSzkpje);

    auto* grid2 = new QGridLayout;
    edtZtz = field(grid2, QStringLiteral("状态字："), "edtZtz", this);
    edtMac = field(grid2, QStringLiteral("申报数据MAC："), "edtMac", this);
    edtJy = field(grid2, QStringLiteral("校验："), "edtJy", this);
    top->addLayout(grid2);
    top->addWidget(new QLabel(QStringLiteral("电子签名："), this));
    memDzqm = named(new QPlainTextEdit(this), "memDzqm");
    memDzqm->setReadOnly(true);
    memDzqm->setMaximumHeight(90);
    top->addWidget(memDzqm);

    // The OK button is relabelled as a search button, and bbtnOkClick never calls accept(), so the
    // dialog stays open for querying further dates.
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top, QStringLiteral("检索"), QStringLiteral("取消"));
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSbsjxx::bbtnOkClick);
}

void TfrmSbsjxx::bbtnOkClick()
{
    // Only the list is emptied before the run; on failure the text fields keep the values of the
    // last successful query while the list stays empty.
    lvSzkpje->clear();
    CDeclareDataUpData cmd;
    cmd.Date = DeviceRecords::dateValue(dtpSbrq->date());
    if (Declare::run(cmd, this) != 0)
        return;
    // The whole DeviceInfo buffer (224 bytes unless redirected) is handed to the parser, not only
    // the bytes the device wrote.
    const RecordText::Declaration d = RecordText::declaration(cmd.DeclareInfo.bytes());
    edtSkkbh->setText(d.cardNo);
    edtSjqsrq->setText(d.startDate);
    edtSjjzrq->setText(d.endDate);
    edtZcfpfs->setText(d.normalCount);
    edtTpfs->setText(d.refundCount);
    edtFpfs->setText(d.voidCount);
    edtZcfpje->setText(d.normalTotal);
    edtTpje->setText(d.refundTotal);
    for (const auto& item : d.items)
        new QTreeWidgetItem(lvSzkpje, {item.index, item.normal, item.refund});
    edtZtz->setText(d.status);
    edtMac->setText(d.mac);
    edtJy->setText(d.check);
    memDzqm->setPlainText(d.signature);
}
