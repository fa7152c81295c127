/*
 * Confirmation dialog for an interrupted card write, titled by the pending operation and showing
 * the stored message. 确定 asks the device to resume the write and closes on success. 取消 and every
 * other way of rejecting the dialog go through one cancel path, which sends the cancel command at
 * most once and then closes the dialog.
 */
#include "declare/tfrmchangecard.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "declare/cardchange.h"
#include "declare/declarerunner.h"
#include "device/commands.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The command's error text is compared with this string to tell a serial-port read failure apart
// from other failures.
const QString kSerialReadFailed = QStringLiteral("读串口失败!");
}

TfrmChangeCard::TfrmChangeCard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmChangeCard"));
    setWindowTitle(CardChange::caption(DataModule1->CardChangeOperation));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    Label1 = new QLabel(DataModule1->CardChangeMessage, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(320);
    Label2 = new QLabel(QStringLiteral("是否继续？"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    top->addWidget(Label1);
    top->addWidget(Label2);
    top->addWidget(bevel);

    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, top, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)"),
                                                                 FormParts::CancelAction::CallerConnects);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmChangeCard::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfrmChangeCard::bbtnCancelClick);

    // Centred on the window that opened it (the main window, or a dialog centred on it).
    adjustSize();
    // Without a parent, the dialog keeps the position Qt gives it.
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

void TfrmChangeCard::bbtnOkClick()
{
    CResumeWriteCardData cmd;
    Declare::run(cmd, this);
    if (cmd.ResultCode == 0) {
        Dialogs::info(this, QStringLiteral("数据写卡成功!"));
        accept();
        return;
    }
    // A serial read failure is only reported; the label and the stored message stay unchanged, and
    // the dialog stays open.
    if (cmd.ErrorText == kSerialReadFailed) {
        Dialogs::error(this, cmd.ErrorText);
        return;
    }
    // Other failures replace the shown message and keep the dialog open for another attempt; the
    // shared CardChangeMessage holds the new text as well.
    DataModule1->CardChangeMessage = cmd.ErrorText;
    Label1->setText(cmd.ErrorText);
}

void TfrmChangeCard::bbtnCancelClick()
{
    // cancelling_ makes the cancel command run at most once, even if reject arrives again while
    // its message boxes are open.
    if (cancelling_)
        return;
    cancelling_ = true;
    CCancelWriteCardData cmd;
    Declare::run(cmd, this);
    if (cmd.ResultCode != 0)
        Dialogs::error(this, cmd.ErrorText);
    else
        Dialogs::info(this, QStringLiteral("此次操作已经取消!"));
    // QDialog::reject is called directly, because this class's reject does nothing once
    // cancelling_ is set.
    QDialog::reject();
}

void TfrmChangeCard::reject()
{
    // Escape or the window's close button comes here and runs the same cancel command as the
    // button.
    if (!cancelling_)
        bbtnCancelClick();
}
