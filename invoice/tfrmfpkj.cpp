/*
 * Runs the blank-void dialog. openBlankVoid builds the window and shows it only if FormCreate can
 * load the current invoice code and next number into the field. OK calls UpdateZffp, which loops
 * over voidOnce. Each pass picks a number, checks the card against the session's card number, asks
 * for confirmation, and voids the number on the device. It then sends the real-time message, reads
 * the device date, and inserts a void row (fpbz "3") into fp_zb. With the whole-roll box checked,
 * each pass reloads the next number, and machineTime_ and machineNo16_ carry device values from
 * the earlier steps into the insert.
 */
#include "invoice/tfrmfpkj.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "invoice/issuesupport.h"
#include "invoice/numbering.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Results of one voidOnce pass; UpdateZffp turns Declined into -1 and passes Failed through, so
// its caller gets -1 for both.
enum { Voided = 0, Failed = -1, Declined = 1 };
} // namespace

TfrmFpkj::TfrmFpkj(QWidget* parent, DeviceRunner run) : QDialog(parent), run_(std::move(run))
{
    if (!run_)
        run_ = issueRunner(this);
    setObjectName(QStringLiteral("TfrmFpkj"));
    setWindowTitle(QStringLiteral("空白作废"));
    resize(430, 191);

    auto* group = new QGroupBox(QStringLiteral("空白作废"), this);
    auto* row = new QHBoxLayout;
    edtFphm = new QLineEdit(group);
    edtFphm->setObjectName(QStringLiteral("edtFphm"));
    makeNumberField(edtFphm, 8);
    row->addWidget(new QLabel(QStringLiteral("作废号码："), group));
    row->addWidget(edtFphm);
    cbxTotal = new QCheckBox(QStringLiteral("是否整卷作废"), group);
    cbxTotal->setObjectName(QStringLiteral("cbxTotal"));
    auto* g = new QVBoxLayout(group);
    g->addLayout(row);
    g->addWidget(cbxTotal);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, layout);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmFpkj::bbtnOkClick);
}

TDataModule1& TfrmFpkj::dm() { return *DataModule1; }

// A nonzero result from either numbering step returns false, and openBlankVoid then never shows
// the window.
bool TfrmFpkj::FormCreate()
{
    setWindowTitle(QStringLiteral("空白作废"));
    Invoice::InvoiceNumbering numbering(dm(), run_, this);
    if (numbering.LoadDefaultInvoiceCode(Invoice::InvoiceNumbering::Asker::BlankVoidWindow) != 0)
        return false;
    if (numbering.LoadDefaultFphm() != 0)
        return false;
    edtFphm->setText(dm().InvoiceNo);
    edtFphm->setFocus();
    return true;
}

void TfrmFpkj::bbtnOkClick() { UpdateZffp(); }

int TfrmFpkj::LoadYhxx()
{
    CUserInfoUpData user;
    if (run_(user) != 0)
        return -1;
    // The card in the device must be the session's card; a mismatch stops the pass before the
    // device is asked to void anything.
    if (BytesToHex(user.UserInfo.bytes(), 0, 16) != dm().CardNo) {
        Dialogs::info(this, QStringLiteral("税控卡编号不符!请重新联机后再试!"));
        return -1;
    }
    CTaxEquipmentInfoUpData factory;
    if (run_(factory) != 0)
        return -1;
    // Kept for the jqbh column of the void row written in voidOnce.
    machineNo16_ = BytesToHex(factory.FactoryInfo.bytes(), 0, 16);
    return 0;
}

int TfrmFpkj::UpdateZffp()
{
    // A single number returns after the first successful void with accept(); for the whole roll a
    // success loops again, so the loop only ends when a pass returns Failed or Declined.
    for (;;) {
        const int rc = voidOnce();
        if (rc == Declined)
            return -1;
        if (rc != Voided)
            return rc;
        if (cbxTotal->isChecked())
            continue;
        Dialogs::info(this, QStringLiteral("发票作废成功!"));
        accept();
        return 0;
    }
}

int TfrmFpkj::voidOnce()
{
    // 1. The number.
    if (cbxTotal->isChecked()) {
        // For the whole roll, each pass takes the code and next unused number from the numbering,
        // overwriting whatever is in the field.
        Invoice::InvoiceNumbering numbering(dm(), run_, this);
        if (numbering.LoadDefaultInvoiceCode(Invoice::InvoiceNumbering::Asker::BlankVoidWindow) != 0
            || numbering.LoadDefaultFphm() != 0)
            return Failed;
        edtFphm->setText(dm().InvoiceNo);
    } else if (edtFphm->text().trimmed().isEmpty()) {
        Dialogs::info(this, QStringLiteral("请填写要作废的发票号码!"));
        edtFphm->setFocus();
        return Failed;
    }
    formatNumberField(edtFphm);
    const QString number = edtFphm->text().trimmed();

    // 2. The card must be the session's card.
    if (LoadYhxx() != 0)
        return Failed;
    // 3.
    if (!Dialogs::askYesNo(this, QStringLiteral("发票号码为:") + number + QStringLiteral("\r\n") + QStringLiteral("确认作废吗?")))
        return Declined;
    // 4.
    if (IssueRoad(dm(), run_, this).SetSky() != 0)
        return Failed;
    // 5.
    CDisuseInvoiceData disuse;
    disuse.InvoiceNo = number.toUInt();
    if (run_(disuse) != 0)
        return Failed;
    // 6.
    sendRealTime(dm(), this, disuse.InvoiceNo, DeviceRecords::InvoiceMessage);
    // 7. The device's date; when it cannot be read the date last read is used and the window closes.
    bool closeAfter = false;
    Invoice::InvoiceNumbering numbering(dm(), run_, this);
    // If the device date cannot be read, machineTime_ keeps the value from an earlier pass; on a
    // first pass it is still invalid and the fallback below applies.
    if (numbering.LoadDefaultJqsj() == 0)
        machineTime_ = numbering.deviceDateTime();
    else
        closeAfter = true;
    // For example, on a first pass with an unreadable device date, machineTime_ becomes
    // dm().MachineTime when that is valid, otherwise the current clock, and the substitution is
    // logged.
    if (!machineTime_.isValid()) {
        machineTime_ = dm().MachineTime.isValid() ? dm().MachineTime : QDateTime::currentDateTime();
        Log::error(QStringLiteral("void %1: device date unreadable, stored with %2")
                       .arg(number, machineTime_.toString(Qt::ISODate)));
    }
    // 8.
    try {
        // By this point the device has already voided the number, so a DbError from the insert is
        // caught below, logged as a device/database mismatch and shown to the user.
        Db::transaction([&] {
            // The insert is positional: the values must follow fp_zb's column order. The row has
            // an empty payer, a zero amount, yfphm 0 and fpbz "3".
            Db::exec(QStringLiteral("insert into fp_zb values(:nsrdjh,:fpdm,:fphm,:kprq,:skm,:fkhm,:kpje,:fkfsbh,:kpr,:skr,"
                                    ":fpbz,:yfphm,:jqbh,:nsrmc,:fhbh,:jqsj,:fpmc)"),
                     {{QStringLiteral("nsrdjh"), dm().TaxpayerId},
                      {QStringLiteral("fpdm"), dm().InvoiceCode},
                      {QStringLiteral("fphm"), number.toLongLong()},
                      {QStringLiteral("kprq"), machineTime_.date()},
                      {QStringLiteral("skm"), QString()},
                      {QStringLiteral("fkhm"), QString()},
                      {QStringLiteral("kpje"), Money().toVariant()},
                      {QStringLiteral("fkfsbh"), QString()},
                      {QStringLiteral("kpr"), dm().OperatorName},
                      {QStringLiteral("skr"), QString()},
                      {QStringLiteral("fpbz"), QStringLiteral("3")},
                      {QStringLiteral("yfphm"), 0},
                      {QStringLiteral("jqbh"), machineNo16_},
                      {QStringLiteral("nsrmc"), dm().TaxpayerName},
                      {QStringLiteral("fhbh"), int(dm().HouseholdNo)},
                      {QStringLiteral("jqsj"), machineTime_},
                      {QStringLiteral("fpmc"), dm().TemplateName}});
        });
    } catch (const DbError& e) {
        Log::error(QStringLiteral("void %1 %2 made on the device but not stored: %3").arg(dm().InvoiceCode, number, e.text()));
        Dialogs::error(this, QStringLiteral("发票作废保存失败!错误原因:\r\n") + e.text());
        if (closeAfter)
            QTimer::singleShot(0, this, &QDialog::reject);
        return Failed;
    }
    if (closeAfter) {
        QTimer::singleShot(0, this, &QDialog::reject);
        if (cbxTotal->isChecked())
            return Failed; // the roll cannot go on without the device
    }
    return Voided;
}

void openBlankVoid(QWidget* parent)
{
    // The window lives on the stack, and exec runs it modally, so it is destroyed when this
    // function returns.
    TfrmFpkj w(parent);
    if (w.FormCreate())
        w.exec();
}
