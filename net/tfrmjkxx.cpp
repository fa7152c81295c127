/*
 * Builds the monitoring dialog and, on OK, hands the whole exchange to
 * Net::fetchMonitoringInformation. The constructor lays out two cycle radio buttons and a disabled
 * date edit, and adds the OK/Cancel row. It then wires OK and calls FormShow to preset the date
 * and the cycle choice.
 */
#include "net/tfrmjkxx.h"

#include "core/datamodule.h"
#include "core/widgets/formparts.h"
#include "net/netforms.h"
#include "net/netwindow.h"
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
    dtpRq = Net::declarationDateEdit(GroupBox1, false);
    dtpRq->setEnabled(false); // this workflow uses no date
    Net::layoutCycleGroup(GroupBox1, rb1, rb2, dtpRq);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, layout);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmJkxx::bbtnOkClick);
    // Called once here, so the presets are taken when the dialog is built.
    FormShow();
}

void TfrmJkxx::FormShow()
{
    dtpRq->setDate(Net::presetDeclarationDate(this));
    FormParts::presetCycle(rb1, rb2);
}

int TfrmJkxx::Disconnect()
{
    // The OK path never needs this, since the shared workflow closes its own session.
    return Net::CloseServerSession(this);
}

void TfrmJkxx::bbtnOkClick()
{
    // Held until bbtnOkClick returns, so it spans the whole workflow.
    const Net::RoadGuard road(this);
    Net::fetchMonitoringInformation(this);
}
