#include "net/tfrmjkxx.h"

#include "core/datamodule.h"
#include "net/netforms.h"
#include "net/session.h"
#include "net/workflows.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmJkxx::TfrmJkxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmJkxx"));
    setWindowTitle(QStringLiteral("网上报税--获取监控信息"));

    GroupBox1 = new QGroupBox(QStringLiteral("获取监控信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    rb1 = new QRadioButton(QStringLiteral("自然月报税"), GroupBox1);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("按指定截止日期报税"), GroupBox1);
    rb2->setObjectName(QStringLiteral("rb2"));
    dtpRq = new QDateEdit(GroupBox1);
    dtpRq->setObjectName(QStringLiteral("dtpRq"));
    dtpRq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpRq->setEnabled(false); // this workflow uses no date
    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(rb1, 0, 0, 1, 2);
    grid->addWidget(rb2, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("截止日期："), GroupBox1), 2, 0);
    grid->addWidget(dtpRq, 2, 1);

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

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmJkxx::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void TfrmJkxx::FormShow()
{
    dtpRq->setDate(Net::presetDeclarationDate(this));
    const bool natural = DataModule1 && DataModule1->DeclareCycle.trimmed() == QLatin1String("1");
    rb1->setChecked(natural);
    rb1->setEnabled(natural);
    rb2->setChecked(!natural);
    rb2->setEnabled(!natural);
}

int TfrmJkxx::Disconnect()
{
    return Net::CloseServerSession(this);
}

void TfrmJkxx::bbtnOkClick()
{
    Net::fetchMonitoringInformation(this);
}
