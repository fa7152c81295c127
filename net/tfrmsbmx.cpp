#include "net/tfrmsbmx.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "device/commands.h"
#include "net/bodies.h"
#include "net/netforms.h"
#include "net/session.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSbmx::TfrmSbmx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSbmx"));
    setWindowTitle(QStringLiteral("网上报税--单独申报明细"));
    records_ = new Net::RecordBuffers(this);

    GroupBox1 = new QGroupBox(QStringLiteral("单独申报明细"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    rb2 = new QRadioButton(QStringLiteral("按指定截止日期报税"), GroupBox1);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb2->setChecked(true);
    dtpRq = new QDateEdit(GroupBox1);
    dtpRq->setObjectName(QStringLiteral("dtpRq"));
    dtpRq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpRq->setCalendarPopup(true);
    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(rb2, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("截止日期："), GroupBox1), 1, 0);
    grid->addWidget(dtpRq, 1, 1);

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

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSbmx::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void TfrmSbmx::FormShow()
{
    dtpRq->setDate(Net::presetDeclarationDate(this));
}

int TfrmSbmx::Disconnect()
{
    return Net::CloseServerSession(this);
}

void TfrmSbmx::bbtnOkClick()
{
    records_->clear();
    records_->registerFor(Net::kDetailMessage);
    CDecInvoiceDetailToUSBData detail;
    detail.Date = Net::deviceDate(dtpRq->date());
    const int rc = Net::runNetCommand(&detail, this);
    DeviceMessageReceiver::unregisterAll();
    if (rc != 0)
        return;

    if (Net::NetworkAuthenticate(this) != 0) {
        Dialogs::error(this, Net::kAuthenticationFailedText);
        return;
    }
    CReportInvDetailToServerData report;
    report.DetailHeader = Net::detailHeader(DataModule1->IdentityBlock, detail.DetailCount);
    report.InvoiceDetail = records_->details;
    report.ServerSessionId = DataModule1->ServerSessionId;
    report.SessionKey = DataModule1->SessionKey;
    if (Net::runNetCommand(&report, this) != 0)
        DialogService::instance().message(this, kAppTitle, report.ErrorText, DialogIcon::None, {DialogButton::Ok});
    else
        Dialogs::info(this, QStringLiteral("单独申报发票明细成功!"));
    Disconnect();
}
