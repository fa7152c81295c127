/*
 * Dialog for declaring by card. The user picks natural-month declaration or a cutoff date, and 确定
 * writes the declaration data for that date through the device. When first shown, it reads the
 * machine's date and preselects the day before, falling back to the PC date when the read fails.
 * The date edit can be changed only while the cutoff-date option is checked, but its date is sent
 * either way.
 */
#include "declare/tfrmbs.h"

#include "core/datamodule.h"
#include "core/helpers/helpers.h"
#include "core/widgets/formparts.h"
#include "declare/cardchange.h"
#include "declare/declarerunner.h"
#include "device/commands.h"
#include "device/records.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmBs::TfrmBs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmBs"));
    setWindowTitle(QStringLiteral("报税"));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("报税"), this);
    auto* g = new QVBoxLayout(group);
    rb1 = new QRadioButton(QStringLiteral("自然月报税"), group);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("按指定截止日期报税"), group);
    rb2->setObjectName(QStringLiteral("rb2"));
    g->addWidget(rb1);
    g->addWidget(rb2);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("截止日期："), group));
    // Starts at yesterday by the PC clock, until FormShow replaces it with the day before the
    // machine's date.
    dtpRq = new QDateEdit(QDate::currentDate().addDays(-1), group);
    dtpRq->setObjectName(QStringLiteral("dtpRq"));
    dtpRq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpRq->setCalendarPopup(true);
    // Stays disabled until rb2 is clicked; rb1Click and rb2Click switch it off and on.
    dtpRq->setEnabled(false);
    row->addWidget(dtpRq);
    row->addStretch();
    g->addLayout(row);
    top->addWidget(group);

    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, top);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;

    connect(rb1, &QRadioButton::clicked, this, &TfrmBs::rb1Click);
    connect(rb2, &QRadioButton::clicked, this, &TfrmBs::rb2Click);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmBs::bbtnOkClick);

    FormParts::presetCycle(rb1, rb2);
}

void TfrmBs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // shown_ limits the device read to the first show, so hiding and showing the dialog again does
    // not query the machine again.
    if (!shown_) {
        shown_ = true;
        // After the window is on screen, so the runner is placed over it.
        QTimer::singleShot(0, this, &TfrmBs::FormShow);
    }
}

void TfrmBs::FormShow()
{
    CMachineDateUpData cmd;
    Declare::run(cmd, this);
    // Any non-zero ResultCode falls back to the PC's current date.
    const QDate day = cmd.ResultCode == 0 ? BcdToDateTime(QByteArrayView(cmd.DateTime.data(), 7)).date()
                                          : QDate::currentDate();
    dtpRq->setDate(day.addDays(-1));
}

void TfrmBs::rb1Click() { dtpRq->setEnabled(false); }

void TfrmBs::rb2Click() { dtpRq->setEnabled(true); }

void TfrmBs::bbtnOkClick()
{
    CWriteDeclareDataData cmd;
    // The date is sent in natural-month mode too, where the edit is disabled but still holds the
    // preselected day.
    cmd.Date = DeviceRecords::dateValue(dtpRq->date());
    // Success is judged by finishWrite below from ResultCode, not by run's return value.
    Declare::run(cmd, this);
    // Written: the declaration is done, a second 确定 would only write it again.
    if (CardChange::finishWrite(this, CardChange::Declaration, cmd.ResultCode, cmd.ErrorText,
                                QStringLiteral("报税数据写卡成功!")))
        accept();
}
