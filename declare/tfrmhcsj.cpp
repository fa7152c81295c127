#include "declare/tfrmhcsj.h"

#include "declare/cardchange.h"
#include "declare/declarerunner.h"
#include "device/commands.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
int deviceDate(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }
} // namespace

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

    auto* buttons = new QHBoxLayout;
    bbtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    buttons->addStretch();
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    top->addLayout(buttons);

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmHcsj::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmHcsj::bbtnOkClick()
{
    CWriteCheckDataByDateData cmd;
    cmd.FromDate = deviceDate(dtpQsrq->date());
    cmd.ToDate = deviceDate(dtpZzrq->date());
    Declare::run(cmd, this);
    CardChange::finishWrite(this, CardChange::CheckDataByPeriod, cmd.ResultCode, cmd.ErrorText,
                            QStringLiteral("按时间段写核查数据成功!"));
}
