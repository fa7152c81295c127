/*
 * Builds the separate-declaration dialog and, on OK, runs the detail command for the chosen date
 * and reports what came back. A Net::RecordBuffers, created with the dialog as parent, collects
 * roll-declaration records while the command runs. OK clears it, registers it, runs
 * CDecInvoiceDetailToUSBData and unregisters all receivers. Only on a zero result does it pass the
 * detail count and the collected details to Net::reportDetails.
 */
#include "net/tfrmsbmx.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "net/bodies.h"
#include "net/netforms.h"
#include "net/netwindow.h"
#include "net/realtime.h"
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
    // Only the date-based cycle exists here, so its one radio button starts checked, and nullptr
    // takes the first radio slot in the layout.
    rb2->setChecked(true);
    dtpRq = Net::declarationDateEdit(GroupBox1, true);
    Net::layoutCycleGroup(GroupBox1, nullptr, rb2, dtpRq);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, layout);
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSbmx::bbtnOkClick);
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
    const Net::RoadGuard road(this);
    // Cleared first so records from an earlier OK are not reported again.
    records_->clear();
    records_->registerFor(DeviceRecords::DeclareRollMessage);
    CDecInvoiceDetailToUSBData detail;
    detail.Date = DeviceRecords::dateValue(dtpRq->date());
    const int rc = Net::runNetCommand(&detail, this);
    // Unregistered before the result check, so a failed command also leaves no receiver
    // registered.
    DeviceMessageReceiver::unregisterAll();
    if (rc != 0)
        return;

    Net::reportDetails(this, detail.DetailCount, records_->details);
}
