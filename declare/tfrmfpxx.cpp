/*
 * Shows the device's current invoice number and the invoice rolls distributed to it but not yet
 * used. Search clears the list, asks the device for the current number, registers the receiver for
 * DeclareRollMessage and then runs the dispensed-invoice command. Each roll record the device
 * sends arrives through recordReceived and adds one row in rollReceived.
 */
#include "declare/tfrmfpxx.h"

#include "core/helpers/helpers.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/recordtext.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/records.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using FormParts::named;

TfrmFPXX::TfrmFPXX(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFPXX"));
    setWindowTitle(QStringLiteral("发票信息"));
    setModal(true);
    resize(600, 340);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("当前发票号码："), this));
    edtFphm = named(new QLineEdit(this), "edtFphm");
    edtFphm->setReadOnly(true);
    row->addWidget(edtFphm);
    row->addStretch();
    top->addLayout(row);
    auto* tabs = new QTabWidget(this);
    lvInvInfo = named(new QTreeWidget(tabs), "lvInvInfo");
    lvInvInfo->setRootIsDecorated(false);
    lvInvInfo->setHeaderLabels({QStringLiteral("编号"), QStringLiteral("发票代码"), QStringLiteral("起始号码"),
                                QStringLiteral("终止号码")});
    lvInvInfo->setColumnWidth(0, 50);
    lvInvInfo->setColumnWidth(1, 200);
    lvInvInfo->setColumnWidth(2, 120);
    tabs->addTab(lvInvInfo, QStringLiteral("已分发但未使用的发票信息"));
    top->addWidget(tabs);
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top, QStringLiteral("检索(&O)"));
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmFPXX::bbtnOkClick);

    receiver_ = new DeviceMessageReceiver(this);
    // Any other message kind that reaches this receiver is ignored here.
    connect(receiver_, &DeviceMessageReceiver::recordReceived, this,
            [this](unsigned msg, quintptr wparam, const QByteArray& record) {
                if (msg == DeviceRecords::DeclareRollMessage)
                    rollReceived(wparam, record);
            });
}

void TfrmFPXX::bbtnOkClick()
{
    // Cleared before the commands so rows of an earlier search do not mix with new ones.
    lvInvInfo->clear();
    CCurrentInvoiceNumUpData current;
    // The number field changes only when the command returns 0; otherwise it keeps its earlier
    // text.
    if (Declare::run(current, this) == 0)
        edtFphm->setText(InvoiceNumberText(current.InvoiceNo));
    // Registration comes before the roll command, so records sent while it runs reach
    // rollReceived.
    receiver_->registerFor(DeviceRecords::DeclareRollMessage);
    CDispensedInvoiceInfoUpData rolls;
    Declare::run(rolls, this);
}

void TfrmFPXX::rollReceived(quintptr wparam, const QByteArray& record)
{
    // One row per record: wparam as the number, the first 20 bytes as hex for the code, and the
    // little-endian 32-bit values at offsets 12 and 16 as start and end numbers. The tree owns the
    // new item.
    new QTreeWidgetItem(lvInvInfo, {QString::number(wparam), BytesToHex(record, 0, 20),
                                    InvoiceNumberText(DeviceRecords::le32(record, 12)),
                                    InvoiceNumberText(DeviceRecords::le32(record, 16))});
}
