/*
 * Buys invoices in three steps from one OK press. After checking both fields it authenticates and
 * requests the purchase with CGetInvSaleFromServerData. It then writes the returned purchase data
 * with CBuyInvoiceData and reports the write outcome with CGetInvSaleAdviceToServerData. The
 * notice goes out whether or not the write succeeded, and Disconnect runs on each return after a
 * successful authentication.
 */
#include "net/tfrmsqfp.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "net/bodies.h"
#include "net/netforms.h"
#include "net/netwindow.h"
#include "net/session.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSqfp::TfrmSqfp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSqfp"));
    setWindowTitle(QStringLiteral("网上报税--购买发票"));

    GroupBox1 = new QGroupBox(QStringLiteral("申请购票信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edtFpdm = Net::makeDigitEdit(GroupBox1, QStringLiteral("edtFpdm"), 12);
    edtFphm = Net::makeDigitEdit(GroupBox1, QStringLiteral("edtFphm"), 8);
    Net::formatNumberOnLeave(edtFphm);
    auto* form = new QFormLayout(GroupBox1);
    form->addRow(QStringLiteral("发票代码："), edtFpdm);
    form->addRow(QStringLiteral("发票起始号："), edtFphm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, layout);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSqfp::bbtnOkClick);
}

int TfrmSqfp::Disconnect()
{
    return Net::CloseServerSession(this);
}

void TfrmSqfp::bbtnOkClick()
{
    const Net::RoadGuard road(this);
    if (edtFpdm->text().trimmed().isEmpty()) {
        Dialogs::info(this, QStringLiteral("请填写发票代码!"));
        return;
    }
    if (edtFphm->text().trimmed().isEmpty()) {
        Dialogs::info(this, QStringLiteral("请填写发票号码!"));
        return;
    }
    QByteArray code;
    try {
        // A code that cannot be converted throws BsException; its message is shown and nothing is
        // sent.
        code = Net::invoiceCodeBytes(edtFpdm->text());
    } catch (const BsException& e) {
        Dialogs::info(this, e.message());
        return;
    }
    // toUInt returns 0 for text that does not parse, and that 0 is sent as the start number.
    const QByteArray firstNo = IntToBytesBE(edtFphm->text().trimmed().toUInt());

    if (!Net::authenticateOrWarn(this))
        return;
    // Read only after authentication; the taxpayer code and the card number both come from it.
    const QByteArray identity = DataModule1->IdentityBlock;

    CGetInvSaleFromServerData apply;
    apply.TaxpayerCode = Net::taxpayerCodeOf(identity);
    apply.CardNo = Net::cardNoOf(identity);
    apply.InvoiceCode = code;
    apply.FirstNo = firstNo;
    Net::stampSession(apply);
    if (Net::runNetCommand(&apply, this) != 0) {
        Dialogs::error(this, apply.ErrorText);
        Disconnect();
        return;
    }

    CBuyInvoiceData buy;
    buy.Purchase.assign(apply.Purchase.bytes());
    buy.Length = Net::kPurchaseDataSize;
    const bool written = Net::runNetCommand(&buy, this) == 0;
    // Kept now because it is shown only after the notice succeeds.
    const QString writeError = buy.ErrorText;

    CGetInvSaleAdviceToServerData notice;
    notice.TaxpayerCode = apply.TaxpayerCode;
    notice.CardNo = apply.CardNo;
    notice.InvoiceCode = apply.InvoiceCode;
    notice.FirstNo = apply.FirstNo;
    // 0 reports a successful write, 1 a failed one.
    notice.WriteResult = written ? 0 : 1;
    Net::stampSession(notice);
    // A failed notice wins: its error is shown instead of the success message or the write error.
    if (Net::runNetCommand(&notice, this) != 0)
        Dialogs::error(this, notice.ErrorText);
    else if (written)
        Dialogs::info(this, QStringLiteral("购买发票成功!"));
    else
        Dialogs::error(this, writeError);
    Disconnect();
}
