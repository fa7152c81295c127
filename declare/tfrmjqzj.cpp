/*
 * Runs the device self-test and shows one result per component in eight fields. A nonzero return
 * from Declare::run leaves the fields as they were. On success the operator is told first, then
 * each field gets the RecordText::selfCheck text for its component's result code.
 */
#include "declare/tfrmjqzj.h"

#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/recordtext.h"
#include "device/commands.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmJqzj::TfrmJqzj(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmJqzj"));
    setWindowTitle(QStringLiteral("机器自检"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("机器自检信息"), this);
    auto* g = new QGridLayout(group);
    using FormParts::field;
    edtCpu = field(g, QStringLiteral("CPU："), "edtCpu", group);
    edtRam = field(g, QStringLiteral("RAM："), "edtRam", group);
    edtRom = field(g, QStringLiteral("ROM："), "edtRom", group);
    edtFlash = field(g, QStringLiteral("FLASH："), "edtFlash", group);
    edtClock = field(g, QStringLiteral("CLOCK："), "edtClock", group);
    edtTid = field(g, QStringLiteral("TID："), "edtTid", group);
    edtTsam = field(g, QStringLiteral("TSAM："), "edtTsam", group);
    edtReliableTime = field(g, QStringLiteral("RELIABLE TIME:"), "edtReliableTime", group);
    top->addWidget(group);
    // The OK button of the shared row is relabelled for the self-test and renamed bbtnZj.
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top, QStringLiteral("自检"));
    bbtnZj = b.ok;
    bbtnZj->setObjectName(QStringLiteral("bbtnZj"));
    bbtnCancel = b.cancel;
    connect(bbtnZj, &QPushButton::clicked, this, &TfrmJqzj::bbtnZjClick);
}

void TfrmJqzj::bbtnZjClick()
{
    CSelfCheckData cmd;
    // The fields are filled only after a command that returned 0.
    if (Declare::run(cmd, this) != 0)
        return;
    Dialogs::info(this, QStringLiteral("机器自检成功!"));
    // Each edit is paired with its qint32 result, so one loop fills all eight fields.
    const QList<QPair<QLineEdit*, qint32>> results{{edtCpu, cmd.Cpu},     {edtRam, cmd.Ram},   {edtRom, cmd.Rom},
                                                   {edtFlash, cmd.Flash}, {edtClock, cmd.Clock}, {edtTid, cmd.Tid},
                                                   {edtTsam, cmd.Tsam},   {edtReliableTime, cmd.ReliableTime}};
    for (const auto& [edit, result] : results)
        edit->setText(RecordText::selfCheck(result));
}
