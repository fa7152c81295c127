/*
 * Reads the device's time of day into a masked edit and sends an edited time back. The edit starts
 * at the PC time. On first show, FormShow asks the device for its clock and uses the PC time when
 * that command fails. OK turns the edit text into three bytes with RecordText::timeBytes and sends
 * them as the new time.
 */
#include "declare/tfrmjqsjsz.h"

#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/recordtext.h"
#include "device/commands.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

using FormParts::named;

TfrmJqsjsz::TfrmJqsjsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmJqsjsz"));
    setWindowTitle(QStringLiteral("设置机器时间"));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("时间设置"), this);
    auto* g = new QHBoxLayout(group);
    bsSkinTimeEdit1 = named(new QLineEdit(group), "bsSkinTimeEdit1");
    // Two digits per part, blanks allowed; a blank part counts as 00.
    bsSkinTimeEdit1->setInputMask(QStringLiteral("99:99:99; "));
    bsSkinTimeEdit1->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    g->addWidget(bsSkinTimeEdit1);
    top->addWidget(group);

    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, top, QStringLiteral("设置(&O)"));
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmJqsjsz::bbtnOkClick);
}

void TfrmJqsjsz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // shown_ limits the device read to the first show; showing the dialog again keeps any edit the
    // operator made.
    if (!shown_) {
        shown_ = true;
        // The zero-delay timer runs FormShow after the show event returns, so the window is on
        // screen before the device command runs.
        QTimer::singleShot(0, this, &TfrmJqsjsz::FormShow);
    }
}

void TfrmJqsjsz::FormShow()
{
    CMachineDateUpData cmd;
    Declare::run(cmd, this);
    // The first 7 bytes of DateTime are decoded as BCD and only the time part is kept; a nonzero
    // result code falls back to the PC clock.
    const QTime t = cmd.ResultCode == 0 ? BcdToDateTime(QByteArrayView(cmd.DateTime.data(), 7)).time()
                                        : QTime::currentTime();
    bsSkinTimeEdit1->setText(t.toString(QStringLiteral("HH:mm:ss")));
}

void TfrmJqsjsz::bbtnOkClick()
{
    // displayText keeps the blanks of empty positions, so each part stays in its place.
    const QByteArray bytes = RecordText::timeBytes(bsSkinTimeEdit1->displayText());
    // Text that does not give exactly three bytes is refused before any command is sent, and focus
    // goes back to the edit.
    if (bytes.size() != 3) {
        Dialogs::info(this, QStringLiteral("时间格式不正确!"));
        bsSkinTimeEdit1->setFocus();
        return;
    }
    CSetTaxEquipmentDateTimeData cmd;
    cmd.Time.assign(bytes);
    Declare::run(cmd, this); // the worker reports the outcome
}
