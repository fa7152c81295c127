/*
 * Shows the device's summary of the roll that holds one invoice number. The find step sends
 * CInvoiceGatherUpData with that number, parses the reply into the read-only fields, copies the
 * first and last numbers into the shared DataModule1 report fields and replaces the stored
 * interval summary through Qjjycx. Opened with DataModule1->RollLookupNo set, the dialog runs the
 * find by itself once shown and closes when that find fails. Print and detail print stay disabled
 * until a find succeeds, and each writes the shown range into DataModule1 again before opening its
 * window.
 */
#include "reports/tfrmdjfphz.h"

#include "core/datamodule.h"
#include "core/db/money.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "reports/qjjycx.h"
#include "reports/reportformat.h"
#include "reports/reportparts.h"
#include "reports/tfrmfpmxprn.h"
#include "reports/tfrmqjjycx.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TfrmDjfphz::TfrmDjfphz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDjfphz"));
    setWindowTitle(QStringLiteral("单卷发票汇总"));
    auto* form = new QFormLayout;
    // Each call adds one labelled row to the form and returns the edit; only the invoice-number
    // field is editable, the rest are result fields filled by bbtnFindClick.
    auto field = [&](const char* name, const QString& label, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        form->addRow(label, e);
        return e;
    };
    edtInvNum = field("edtInvNum", QStringLiteral("输入发票号："), false);
    ReportFormat::makeNumberEdit(edtInvNum);
    edtCode = field("edtCode", QStringLiteral("发票代码："), true);
    edtStartNum = field("edtStartNum", QStringLiteral("发票起始号："), true);
    edtEndNum = field("edtEndNum", QStringLiteral("发票终止号："), true);
    edtInvSum = field("edtInvSum", QStringLiteral("正常发票份数："), true);
    edtCancelSum = field("edtCancelSum", QStringLiteral("退票份数："), true);
    edtDisuseSum = field("edtDisuseSum", QStringLiteral("废票份数："), true);
    edtInvMoney = field("edtInvMoney", QStringLiteral("正常发票总金额："), true);
    edtCancelMoney = field("edtCancelMoney", QStringLiteral("退票总金额："), true);
    edtStartDate = field("edtStartDate", QStringLiteral("开票起始时间："), true);
    edtEndDate = field("edtEndDate", QStringLiteral("开票截止时间："), true);

    auto* buttons = new QHBoxLayout;
    bbtnFind = ReportParts::button(this, buttons, QStringLiteral("bbtnFind"), QStringLiteral("检索(&O)"));
    bbtnPrint = ReportParts::button(this, buttons, QStringLiteral("bbtnPrint"), QStringLiteral("打印(&P)"));
    btnPrn = ReportParts::button(this, buttons, QStringLiteral("btnPrn"), QStringLiteral("明细报表打印"));
    bbtnCancel = ReportParts::button(this, buttons, QStringLiteral("bbtnCancel"), QStringLiteral("取消(&C)"));
    // Both print buttons depend on a successful find, which fills the range and the stored
    // summary; bbtnFindClick enables them and disables them again on failure.
    bbtnPrint->setEnabled(false);
    btnPrn->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(bbtnFind, &QPushButton::clicked, this, &TfrmDjfphz::bbtnFindClick);
    connect(bbtnPrint, &QPushButton::clicked, this, &TfrmDjfphz::bbtnPrintClick);
    connect(btnPrn, &QPushButton::clicked, this, &TfrmDjfphz::btnPrnClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDjfphz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // shown_ limits the opening look-up to the first show; the zero-delay timer runs FormShow from
    // the event loop after the show event has returned, so the dialog is already visible when a
    // message box or a close follows.
    if (!shown_) {
        shown_ = true;
        QTimer::singleShot(0, this, &TfrmDjfphz::FormShow);
    }
}

void TfrmDjfphz::FormShow()
{
    setWindowTitle(QStringLiteral("单卷发票汇总"));
    const int no = DataModule1->RollLookupNo;
    // A RollLookupNo of 0 means no number was handed over, so the dialog just waits for the user;
    // otherwise lookup_ marks it as opened for one look-up, which changes how a failed find ends.
    if (no == 0)
        return;
    lookup_ = true;
    edtInvNum->setText(InvoiceNumberText(no));
    bbtnFindClick();
}

void TfrmDjfphz::clearResult()
{
    for (QLineEdit* e : {edtCode, edtStartNum, edtEndNum, edtInvSum, edtCancelSum, edtDisuseSum, edtInvMoney,
                         edtCancelMoney, edtStartDate, edtEndDate})
        e->clear();
}

void TfrmDjfphz::bbtnFindClick()
{
    if (edtInvNum->text().trimmed().isEmpty()) {
        Dialogs::info(this, QStringLiteral("请填写发票号码!"));
        return;
    }
    // The field is normalised before it is read as a number, so the selector and the displayed
    // text agree; toUInt gives 0 for text it can't read.
    edtInvNum->setText(NormaliseInvoiceNumberText(edtInvNum->text()));
    CInvoiceGatherUpData cmd;
    cmd.RollSelector = edtInvNum->text().trimmed().toUInt();
    const int rc = runCommand(&cmd, this);
    // The reply is parsed only when runCommand returned 0, so a failed command and an unparsable
    // summary both take the failure path below.
    const auto s = rc == 0 ? ReportRecords::parseRollSummary(cmd.Summary.bytes()) : std::nullopt;
    if (!s) {
        bbtnPrint->setEnabled(false);
        clearResult();
        // Opened for a look-up, a failed find closes the dialog; reject is queued so it runs after
        // this handler has returned to the event loop. Otherwise the dialog stays open with both
        // print buttons off.
        if (lookup_)
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        else
            btnPrn->setEnabled(false);
        return;
    }
    edtCode->setText(s->code);
    // %.8u pads to at least eight digits, so a first number of 4521 shows as 00004521.
    edtStartNum->setText(QString::asprintf("%.8u", s->first));
    edtEndNum->setText(QString::asprintf("%.8u", s->last));
    edtInvSum->setText(QString::number(s->normal));
    edtCancelSum->setText(QString::number(s->refund));
    edtDisuseSum->setText(QString::number(s->voided));
    edtInvMoney->setText(ReportRecords::fenText(s->normalFen));
    edtCancelMoney->setText(ReportRecords::fenText(s->refundFen));
    edtStartDate->setText(ReportFormat::dateText(s->firstDate));
    edtEndDate->setText(ReportFormat::dateText(s->lastDate));
    DataModule1->ReportFirstNo = edtStartNum->text();
    DataModule1->ReportLastNo = edtEndNum->text();

    Qjjycx::Summary q;
    q.nsrdjh = DataModule1->TaxpayerId;
    q.from = s->firstDate;
    q.to = s->lastDate;
    q.fpdm = s->code;
    q.kjfs = s->normal;
    q.tpfs = s->refund;
    q.zffs = s->voided;
    // The amounts are read back from the texts just shown; text Money::parse rejects becomes a
    // default-constructed Money. sjyyje is kjje minus tpje, e.g. 500.00 issued and 120.00 refunded
    // give 380.00.
    q.kjje = Money::parse(edtInvMoney->text()).value_or(Money());
    q.tpje = Money::parse(edtCancelMoney->text()).value_or(Money());
    q.sjyyje = q.kjje - q.tpje;
    q.fphmq = edtStartNum->text();
    q.fphmz = edtEndNum->text();
    Qjjycx::replace(q);
    bbtnPrint->setEnabled(true);
    btnPrn->setEnabled(true);
}

void TfrmDjfphz::bbtnPrintClick()
{
    // The dates are stored as the start and end texts joined by '|'. The numbers are written again
    // because other windows, such as the detail query, also write these shared fields.
    DataModule1->ReportDateRange = edtStartDate->text() + QLatin1Char('|') + edtEndDate->text();
    DataModule1->ReportFirstNo = edtStartNum->text();
    DataModule1->ReportLastNo = edtEndNum->text();
    TFrmQjjyCx window(this);
    window.exec();
}

void TfrmDjfphz::btnPrnClick()
{
    DataModule1->ReportFirstNo = edtStartNum->text();
    DataModule1->ReportLastNo = edtEndNum->text();
    TfrmFpmxprn window(this);
    window.exec();
}
