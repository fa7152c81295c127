#include "net/tfrmsqfp.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "net/bodies.h"
#include "net/netforms.h"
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

    bbtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    layout->addLayout(buttons);

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSqfp::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmSqfp::Disconnect()
{
    return Net::CloseServerSession(this);
}

void TfrmSqfp::bbtnOkClick()
{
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
        code = Net::invoiceCodeBytes(edtFpdm->text());
    } catch (const BsException& e) {
        Dialogs::info(this, e.message());
        return;
    }
    const QByteArray firstNo = IntToBytesBE(edtFphm->text().trimmed().toUInt());

    if (Net::NetworkAuthenticate(this) != 0) {
        Dialogs::error(this, Net::kAuthenticationFailedText);
        return;
    }
    const QByteArray identity = DataModule1->IdentityBlock;

    CGetInvSaleFromServerData apply;
    apply.TaxpayerCode = Net::taxpayerCodeOf(identity);
    apply.CardNo = Net::cardNoOf(identity);
    apply.InvoiceCode = code;
    apply.FirstNo = firstNo;
    apply.ServerSessionId = DataModule1->ServerSessionId;
    apply.SessionKey = DataModule1->SessionKey;
    if (Net::runNetCommand(&apply, this) != 0) {
        Dialogs::error(this, apply.ErrorText);
        Disconnect();
        return;
    }

    CBuyInvoiceData buy;
    buy.Purchase.assign(apply.Purchase.bytes());
    buy.Length = Net::kPurchaseDataSize;
    const bool written = Net::runNetCommand(&buy, this) == 0;
    const QString writeError = buy.ErrorText;

    CGetInvSaleAdviceToServerData notice;
    notice.TaxpayerCode = apply.TaxpayerCode;
    notice.CardNo = apply.CardNo;
    notice.InvoiceCode = apply.InvoiceCode;
    notice.FirstNo = apply.FirstNo;
    notice.WriteResult = written ? 0 : 1;
    notice.ServerSessionId = DataModule1->ServerSessionId;
    notice.SessionKey = DataModule1->SessionKey;
    if (Net::runNetCommand(&notice, this) != 0)
        Dialogs::error(this, notice.ErrorText);
    else if (written)
        Dialogs::info(this, QStringLiteral("购买发票成功!"));
    else
        Dialogs::error(this, writeError);
    Disconnect();
}
