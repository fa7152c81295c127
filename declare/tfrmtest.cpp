/*
 * A diagnostic dialog that asks the device for the detail of one invoice number and prints what
 * comes back. A DeviceMessageReceiver created with the dialog appends every InvoiceMessage record
 * to collected_. Button1Click clears that buffer, registers for the message, runs a
 * CInvoiceDetailIntimeUpData command for the single number and formats the collected bytes into
 * Memo1.
 */
#include "declare/tfrmtest.h"

#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/recordtext.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/records.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using FormParts::named;

TfrmTest::TfrmTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmTest"));
    setWindowTitle(QStringLiteral("取明细测试"));
    setModal(true);
    resize(420, 300);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("发票号码:"), this));
    Edit1 = named(new QLineEdit(this), "Edit1");
    // The validator allows up to ten digits, more than quint32 can hold.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,10}")), Edit1));
    row->addWidget(Edit1);
    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button1->setDefault(true);
    row->addWidget(Button1);
    top->addLayout(row);
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    top->addWidget(Memo1);
    bbtnCancel = FormParts::closeButton(this, top);
    connect(Button1, &QPushButton::clicked, this, &TfrmTest::Button1Click);

    receiver_ = new DeviceMessageReceiver(this);
    connect(receiver_, &DeviceMessageReceiver::recordReceived, this,
            [this](unsigned msg, quintptr, const QByteArray& record) {
                // Records of any other message id are ignored, so only invoice records reach
                // collected_.
                if (msg == DeviceRecords::InvoiceMessage)
                    collected_ += record;
            });
}

void TfrmTest::Button1Click()
{
    bool ok = false;
    // For example, "9999999999" passes the validator but exceeds 4294967295, so ok is false and
    // the prompt is shown.
    const quint32 number = Edit1->text().trimmed().toUInt(&ok);
    if (!ok) {
        Dialogs::info(this, QStringLiteral("请输入发票号码!"));
        Edit1->setFocus();
        return;
    }
    // The buffer is emptied and the receiver registered before the run, so records streamed during
    // this command are caught and no bytes from an earlier query are mixed in.
    collected_.clear();
    receiver_->registerFor(DeviceRecords::InvoiceMessage);
    CInvoiceDetailIntimeUpData cmd;
    // Equal first and last numbers ask for a range of exactly one invoice.
    cmd.FirstNo = number;
    cmd.LastNo = number;
    if (Declare::run(cmd, this) != 0)
        return;
    const QStringList lines = RecordText::detailTestLines(collected_);
    // The device has no detail for a number it never issued.
    Memo1->appendPlainText(lines.isEmpty() ? QStringLiteral("无有效数据!") : lines.join(QLatin1Char('\n')));
}
