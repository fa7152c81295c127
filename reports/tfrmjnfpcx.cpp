/*
 * Asks the device for its invoice records by number range, by period or by a single date, and
 * lists them as the device sends them up. bbtnFindClick clears the list, registers the
 * DeviceMessageReceiver for invoice messages, records the searched range and runs the matching
 * command; each record then arrives through recordReceived, and OnInvoiceDataUp appends one
 * coloured row. The selected row's invoice number opens the roll summary in TfrmDjfphz, and Print
 * exports the list to a spreadsheet titled with the window title and the last searched range.
 */
#include "reports/tfrmjnfpcx.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/records.h"
#include "device/tfrmpackage.h"
#include "reports/reportformat.h"
#include "reports/reportparts.h"
#include "reports/spreadsheet.h"
#include "reports/tfrmdjfphz.h"

#include <QBrush>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

TfrmJNFPCX::TfrmJNFPCX(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmJNFPCX"));
    setWindowTitle(QStringLiteral("发票打印数据查询"));
    using ReportParts::named;
    rbHm = named(new QRadioButton(QStringLiteral("按发票起止号"), this), "rbHm");
    rbSjd = named(new QRadioButton(QStringLiteral("按开票时间段"), this), "rbSjd");
    rbRq = named(new QRadioButton(QStringLiteral("按指定日期"), this), "rbRq");
    edtQshm = named(new QLineEdit(this), "edtQshm");
    edtZzhm = named(new QLineEdit(this), "edtZzhm");
    ReportFormat::makeNumberEdit(edtQshm);
    ReportFormat::makeNumberEdit(edtZzhm);
    dtpQsrq = named(new QDateEdit(this), "dtpQsrq");
    dtpZzrq = named(new QDateEdit(this), "dtpZzrq");
    dtpKprq = named(new QDateEdit(this), "dtpKprq");
    for (QDateEdit* d : {dtpQsrq, dtpZzrq, dtpKprq})
        ReportFormat::makeDatePicker(d, QDate::currentDate());

    list_ = new QStandardItemModel(0, 7, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("开票日期"), QStringLiteral("发票号"),
                                      QStringLiteral("发票类型"), QStringLiteral("开票总金额"), QStringLiteral("税控码"),
                                      QStringLiteral("原发票号")});
    lvFp = named(new QTableView(this), "lvFp");
    lvFp->setModel(list_);
    ReportParts::setUpGrid(lvFp);
    lvFp->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* buttons = new QHBoxLayout;
    bbtnFind = ReportParts::button(this, buttons, QStringLiteral("bbtnFind"), QStringLiteral("检索(&O)"));
    bbtnHz = ReportParts::button(this, buttons, QStringLiteral("bbtnHz"), QStringLiteral("单卷发票使用汇总"));
    bbtnPrint = ReportParts::button(this, buttons, QStringLiteral("bbtnPrint"), QStringLiteral("打印(&P)"));
    bbtnCancel = ReportParts::button(this, buttons, QStringLiteral("bbtnCancel"), QStringLiteral("取消(&C)"));
    buttons->addStretch();
    stbInfo = named(new QStatusBar(this), "stbInfo");
    stbInfo->setSizeGripEnabled(false);

    auto* g = new QGridLayout;
    g->addWidget(rbHm, 0, 0);
    g->addWidget(edtQshm, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    g->addWidget(edtZzhm, 0, 3);
    g->addWidget(rbSjd, 1, 0);
    g->addWidget(dtpQsrq, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    g->addWidget(dtpZzrq, 1, 3);
    g->addWidget(rbRq, 2, 0);
    g->addWidget(dtpKprq, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);
    layout->addWidget(lvFp, 1);
    layout->addWidget(stbInfo);

    // Only DeviceRecords::InvoiceMessage messages become rows; their wparam is passed on as the
    // sequence number used for the row and its background.
    receiver_ = new DeviceMessageReceiver(this);
    connect(receiver_, &DeviceMessageReceiver::recordReceived, this,
            [this](unsigned int msg, quintptr wparam, const QByteArray& record) {
                if (msg == DeviceRecords::InvoiceMessage)
                    OnInvoiceDataUp(wparam, record);
            });
    for (QRadioButton* rb : {rbHm, rbSjd, rbRq})
        connect(rb, &QRadioButton::clicked, this, &TfrmJNFPCX::modeClick);
    connect(bbtnFind, &QPushButton::clicked, this, &TfrmJNFPCX::bbtnFindClick);
    connect(bbtnHz, &QPushButton::clicked, this, &TfrmJNFPCX::bbtnHzClick);
    connect(bbtnPrint, &QPushButton::clicked, this, &TfrmJNFPCX::bbtnPrintClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    rbHm->setChecked(true);
    // Called once here so the enabled inputs match the checked number mode from the start.
    modeClick();
    resize(960, 600);
}

void TfrmJNFPCX::modeClick()
{
    // Each radio click enables only the inputs of the checked mode; the others keep their values.
    edtQshm->setEnabled(rbHm->isChecked());
    edtZzhm->setEnabled(rbHm->isChecked());
    dtpQsrq->setEnabled(rbSjd->isChecked());
    dtpZzrq->setEnabled(rbSjd->isChecked());
    dtpKprq->setEnabled(rbRq->isChecked());
}

void TfrmJNFPCX::bbtnFindClick()
{
    // Number mode needs both numbers and period mode refuses an end date before its start; the
    // single-date mode needs no check.
    if (rbHm->isChecked()) {
        if (edtQshm->text().trimmed().isEmpty()) {
            Dialogs::info(this, QStringLiteral("请填写起始号码!"));
            return;
        }
        if (edtZzhm->text().trimmed().isEmpty()) {
            Dialogs::info(this, QStringLiteral("请填写终止号码!"));
            return;
        }
    } else if (rbSjd->isChecked() && dtpZzrq->date() < dtpQsrq->date()) {
        Dialogs::info(this, QStringLiteral("起始日期不能大于终止日期!"));
        return;
    }
    edtQshm->setText(NormaliseInvoiceNumberText(edtQshm->text()));
    edtZzhm->setText(NormaliseInvoiceNumberText(edtZzhm->text()));
    // The list is emptied and the receiver registered before the command runs, so rows of an
    // earlier search don't remain and the records this command brings up land in the new list.
    list_->removeRows(0, list_->rowCount());
    receiver_->registerFor(DeviceRecords::InvoiceMessage);
    // range_ describes this search for the export title: the two numbers or the two dates joined
    // by the range word, or the one date.
    if (rbHm->isChecked())
        range_ = edtQshm->text().trimmed() + QStringLiteral("至") + edtZzhm->text().trimmed();
    else if (rbSjd->isChecked())
        range_ = ReportFormat::dateText(dtpQsrq->date()) + QStringLiteral("至") + ReportFormat::dateText(dtpZzrq->date());
    else
        range_ = ReportFormat::dateText(dtpKprq->date());
    if (rbHm->isChecked()) {
        CInvoiceUpByNumData cmd;
        // Read after normalisation; toUInt gives 0 for text it can't read.
        cmd.FirstNo = edtQshm->text().trimmed().toUInt();
        cmd.LastNo = edtZzhm->text().trimmed().toUInt();
        runCommand(&cmd, this);
    } else if (rbSjd->isChecked()) {
        CInvoiceUpByDateData cmd;
        cmd.FromDate = DeviceRecords::dateValue(dtpQsrq->date());
        cmd.ToDate = DeviceRecords::dateValue(dtpZzrq->date());
        runCommand(&cmd, this);
    } else {
        CInvoiceUpByEndDateData cmd;
        cmd.EndDate = DeviceRecords::dateValue(dtpKprq->date());
        runCommand(&cmd, this);
    }
    // This fits the rows already added; rows arriving later ask for fitColumnsSoon themselves.
    ReportParts::fitColumns(lvFp);
}

void TfrmJNFPCX::OnInvoiceDataUp(quintptr seq, const QByteArray& record)
{
    // Empty records and records parseInvoice rejects are dropped without a message.
    if (record.isEmpty())
        return;
    const auto p = ReportRecords::parseInvoice(record);
    if (!p)
        return;
    const QList<QStandardItem*> items = ReportParts::rowItems(ReportRecords::invoiceRow(seq, *p));
    // Column 4 holds the total amount and is right-aligned.
    items[4]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Odd sequence numbers get the light yellow background and even ones white, so rows 1, 3, 5
    // are shaded. Kinds 1, 2 and 3 get blue, red and magenta text; any other kind leaves the brush
    // at NoBrush, and the check below keeps the default text colour.
    const QBrush background(seq % 2 == 1 ? QColor(255, 255, 128) : QColor(Qt::white));
    QBrush font;
    if (p->kind == 1)
        font = QBrush(QColor(0, 0, 255));
    else if (p->kind == 2)
        font = QBrush(QColor(255, 0, 0));
    else if (p->kind == 3)
        font = QBrush(QColor(255, 0, 255));
    for (QStandardItem* item : items) {
        item->setBackground(background);
        if (font.style() != Qt::NoBrush)
            item->setForeground(font);
    }
    list_->appendRow(items);
    ReportParts::fitColumnsSoon(lvFp);
}

void TfrmJNFPCX::bbtnHzClick()
{
    const QModelIndex current = lvFp->currentIndex();
    // Column 2 holds the invoice number; with no current row, or text toInt can't read,
    // RollLookupNo is 0 and TfrmDjfphz opens without a look-up.
    DataModule1->RollLookupNo =
        current.isValid() ? list_->item(current.row(), 2)->text().trimmed().toInt() : 0;
    TfrmDjfphz window(this);
    window.exec();
}

void TfrmJNFPCX::bbtnPrintClick()
{
    // range_ is the range of the last search and stays empty before any; CopyDataToExcel exports
    // nothing when the list has no rows and reports the outcome in stbInfo.
    CopyDataToExcel(this, lvFp, stbInfo, Spreadsheet::exportTitle(windowTitle(), range_));
}
