/*
 * Lets the operator tick which sections go into the machine data report, builds the report lines
 * and opens them in the print preview. All six boxes start ticked. OK copies them into
 * MachineReport::Contents, and MachineReport::build gets a callback that runs each device command
 * it needs through Declare::run, plus the current time. When the built lines hold no content, the
 * operator is prompted and no preview opens.
 */
#include "declare/tfrmdata.h"

#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/machinereport.h"
#include "declare/tfrmdataprint.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

using FormParts::named;

TfrmData::TfrmData(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmData"));
    setWindowTitle(QStringLiteral("机器数据报表"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("内容设定"), this);
    auto* g = new QGridLayout(group);
    cbJqccsj = named(new QCheckBox(QStringLiteral("机器出厂数据"), group), "cbJqccsj");
    cbJqgzzt = named(new QCheckBox(QStringLiteral("机器工作状态"), group), "cbJqgzzt");
    cbNsyhxx = named(new QCheckBox(QStringLiteral("纳税用户信息"), group), "cbNsyhxx");
    cbSzsmxx = named(new QCheckBox(QStringLiteral("税种税目信息"), group), "cbSzsmxx");
    cbJqsj = named(new QCheckBox(QStringLiteral("机器时间"), group), "cbJqsj");
    cbPcsj = named(new QCheckBox(QStringLiteral("PC时间"), group), "cbPcsj");
    const QList<QCheckBox*> boxes{cbJqccsj, cbJqgzzt, cbNsyhxx, cbSzsmxx, cbJqsj, cbPcsj};
    // Two boxes per grid row: box i goes to row i / 2, column i % 2, so the sixth box (i = 5)
    // lands in row 2, column 1.
    for (int i = 0; i < boxes.size(); ++i) {
        boxes[i]->setChecked(true);
        g->addWidget(boxes[i], i / 2, i % 2);
    }
    top->addWidget(group);
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top);
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmData::bbtnOkClick);
}

void TfrmData::bbtnOkClick()
{
    MachineReport::Contents c;
    c.factory = cbJqccsj->isChecked();
    c.status = cbJqgzzt->isChecked();
    c.user = cbNsyhxx->isChecked();
    c.taxItems = cbSzsmxx->isChecked();
    c.machineTime = cbJqsj->isChecked();
    c.pcTime = cbPcsj->isChecked();
    // Each device command runs with this dialog as parent, and the time is read once here for the
    // whole report.
    const QStringList lines =
        MachineReport::build(c, [this](CBaseData& cmd) { return Declare::run(cmd, this); }, QDateTime::currentDateTime());
    // The check is made on the built lines, not on the boxes, so the prompt shows whenever nothing
    // usable came back.
    if (!MachineReport::hasContent(lines)) {
        Dialogs::info(this, QStringLiteral("请选择至少一项数据内容!"));
        return;
    }
    // The preview runs modally on the stack and is destroyed when it closes.
    TfrmDataPrint frm(lines, this);
    frm.exec();
}
