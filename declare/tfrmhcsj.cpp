/*
 * Writes the device's check data for a date range onto the card. Both pickers start at today's
 * date. OK converts them with DeviceRecords::dateValue into the write command and runs it. The
 * command's result code and error text then go to CardChange::finishWrite with the
 * CheckDataByPeriod kind and a success message.
 */
#include "declare/tfrmhcsj.h"

#include "core/widgets/formparts.h"
#include "declare/cardchange.h"
#include "declare/declarerunner.h"
#include "device/commands.h"
#include "device/records.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmHcsj::TfrmHcsj(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmHcsj"));
    setWindowTitle(QStringLiteral("按时间段核查数据"));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("按时间段核查数据"), this);
    auto* g = new QGridLayout(group);
    dtpQsrq = new QDateEdit(QDate::currentDate(), group);
    dtpQsrq->setObjectName(QStringLiteral("dtpQsrq"));
    dtpZzrq = new QDateEdit(QDate::currentDate(), group);
    dtpZzrq->setObjectName(QStringLiteral("dtpZzrq"));
    for (QDateEdit* d : {dtpQsrq, dtpZzrq}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    g->addWidget(new QLabel(QStringLiteral("起始日期："), group), 0, 0);
    g->addWidget(dtpQsrq, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("截止日期："), group), 1, 0);
    g->addWidget(dtpZzrq, 1, 1);
    top->addWidget(group);

    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, top);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmHcsj::bbtnOkClick);
}

void TfrmHcsj::bbtnOkClick()
{
    CWriteCheckDataByDateData cmd;
    cmd.FromDate = DeviceRecords::dateValue(dtpQsrq->date());
    cmd.ToDate = DeviceRecords::dateValue(dtpZzrq->date());
    // The return value is not used here; the outcome is read from the command's own ResultCode and
    // ErrorText.
    Declare::run(cmd, this);
    CardChange::finishWrite(this, CardChange::CheckDataByPeriod, cmd.ResultCode, cmd.ErrorText,
                            QStringLiteral("按时间段写核查数据成功!"));
}
