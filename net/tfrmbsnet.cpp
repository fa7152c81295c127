/*
 * Dialog that declares a period to the tax server and writes the server's monitoring answer back
 * to the device. bbtnOkClick runs four device commands in order for one date (summary, invoice
 * use, day trade, details), with the record buffers registered for each command's message. It then
 * authenticates, sends everything in one report, writes the answer back and closes the session.
 * Each failing step returns at once, and failures after authentication close the session first.
 * The second button only fetches the monitoring information.
 */
#include "net/tfrmbsnet.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "net/bodies.h"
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

TfrmBsnet::TfrmBsnet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBsnet"));
    setWindowTitle(QStringLiteral("网上报税--数据申报"));
    // Parented to the dialog. It collects the device records of every step in separate buffers and
    // keeps their counts.
    records_ = new Net::RecordBuffers(this);

    GroupBox1 = new QGroupBox(QStringLiteral("网上报税"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    rb1 = new QRadioButton(QStringLiteral("自然月报税"), GroupBox1);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("按指定截止日期报税"), GroupBox1);
    rb2->setObjectName(QStringLiteral("rb2"));
    // Stays disabled until either cycle button is clicked.
    dtpRq = Net::declarationDateEdit(GroupBox1, true);
    dtpRq->setEnabled(false);
    Net::layoutCycleGroup(GroupBox1, rb1, rb2, dtpRq);

    bbtnOk = FormParts::button(QStringLiteral("上传申报数据(&O)"), QStringLiteral("bbtnOk"), this);
    bbtnOk->setDefault(true);
    bbtnJkxx = FormParts::button(QStringLiteral("下载授权信息"), QStringLiteral("bbtnJkxx"), this);
    bbtnCancel = FormParts::button(QStringLiteral("退出(&C)"), QStringLiteral("bbtnCancel"), this);

    auto* steps = new QGridLayout;
    steps->addWidget(new QLabel(QStringLiteral("第一步："), this), 0, 0);
    steps->addWidget(bbtnOk, 0, 1);
    steps->addWidget(new QLabel(QStringLiteral("第二步："), this), 1, 0);
    steps->addWidget(bbtnJkxx, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(steps);
    FormParts::buttonRow(layout, {bbtnCancel});

    connect(rb1, &QRadioButton::clicked, this, &TfrmBsnet::rbClick);
    connect(rb2, &QRadioButton::clicked, this, &TfrmBsnet::rbClick);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmBsnet::bbtnOkClick);
    connect(bbtnJkxx, &QPushButton::clicked, this, &TfrmBsnet::bbtnJkxxClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs in the constructor, so the window opens with the preset date and cycle.
    FormShow();
}

void TfrmBsnet::FormShow()
{
    dtpRq->setDate(Net::presetDeclarationDate(this));
    FormParts::presetCycle(rb1, rb2);
}

void TfrmBsnet::rbClick()
{
    // Either button enables the date, whichever cycle was chosen.
    dtpRq->setEnabled(true);
}

int TfrmBsnet::Disconnect()
{
    return Net::CloseServerSession(this);
}

void TfrmBsnet::bbtnOkClick()
{
    const Net::RoadGuard road(this);
    // This one date value is used by all four device commands.
    const qint32 date = DeviceRecords::dateValue(dtpRq->date());
    // Cleared so that records from an earlier click do not mix into this declaration.
    records_->clear();

    // The device's summary comes first, so that what it refuses at once (a date before the last
    // declaration, a period already declared) is reported before the long wait.
    Log::info(QStringLiteral("取汇总信息..."));
    CWriteDeclareDataToUSBData summary;
    summary.Date = date;
    if (Net::runNetCommand(&summary, this) != 0)
        return;
    // Taken from the summary result now, because the buffers below collect only the later steps'
    // records.
    const QByteArray summaryBytes = Net::summaryField(summary.Result.bytes());

    // The waits run in the next step's runner window, which shows what is waited for.
    records_->registerFor(DeviceRecords::InvoiceMessage);
    CInvoiceUseInfoToUSBData use;
    use.FromDate = date;
    use.ToDate = date;
    // The long wait always comes before invoice use. The day-trade and detail steps wait only when
    // the delay flag is set, and the detail step runs without the hourglass.
    if (Net::runNetCommandAfter(Net::longWaitSeconds(), &use, this) != 0)
        return;

    records_->registerFor(DeviceRecords::DetailDayMessage);
    CDecDayTradeDataToUSBData day;
    day.Date = date;
    if (Net::runNetCommandAfter(Net::delayFlagSet() ? Net::longWaitSeconds() : 0, &day, this) != 0)
        return;

    records_->registerFor(DeviceRecords::DeclareRollMessage);
    CDecInvoiceDetailToUSBData detail;
    detail.Date = date;
    if (Net::runNetCommandAfter(Net::delayFlagSet() ? Net::shortWaitSeconds() : 0, &detail, this, false) != 0)
        return;
    // Unregistered before any server exchange, so no further records reach the buffers.
    DeviceMessageReceiver::unregisterAll();
    // The detail count comes from the command, while the invoice-use and day-trade counts come
    // from the buffers.
    const quint32 detailCount = detail.DetailCount;

    if (!Net::authenticateOrWarn(this, Net::delayFlagSet() ? Net::longWaitSeconds() : 0))
        return;

    CReportInvDataToServer report;
    try {
        // May throw once the session is already open, which is why the catch closes it before
        // returning.
        report.DeclareHeader = Net::declarationHeader(DataModule1->IdentityBlock, records_->invoiceUseCount,
                                                      records_->dayTradeCount, detailCount);
    } catch (const BsException& e) {
        Dialogs::error(this, e.message());
        Disconnect();
        return;
    }
    report.Summary = summaryBytes;
    report.InvoiceUse = records_->invoiceUse;
    report.DayTrade = records_->dayTrade;
    report.InvoiceDetail = records_->details;
    Net::stampSession(report);
    Log::info(QStringLiteral("开始网络报税..."));
    // The server's or transport's text is shown in a plain box, then the session is closed.
    if (Net::runNetCommand(&report, this) != 0) {
        DialogService::instance().message(this, Dialogs::kTitle, report.ErrorText, DialogIcon::None,
                                          {DialogButton::Ok});
        Disconnect();
        return;
    }

    Log::info(QStringLiteral("网络报税成功,写回监控信息..."));
    CGetSuperviseDataFromUSBData writeBack;
    // The server's answer to the report is what the device receives as monitoring data.
    writeBack.Buffer.assign(report.Result.bytes());
    const bool written = Net::runNetCommand(&writeBack, this) == 0;
    if (written) {
        Log::info(QStringLiteral("写回监控信息成功!"));
        Dialogs::info(this, QStringLiteral("下载成功，可以正常使用!"));
    }
    // The session is closed whether or not the write-back succeeded. The taxpayer data is
    // refreshed only after a successful write-back, and after the close.
    Disconnect();
    if (written)
        DataModule1->deviceTaxpayerDataChanged(); // new deadline and limits on the device
}

void TfrmBsnet::bbtnJkxxClick()
{
    const Net::RoadGuard road(this);
    Net::fetchMonitoringInformation(this);
}
