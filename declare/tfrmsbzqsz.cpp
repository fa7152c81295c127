/*
 * A modal dialog that chooses between the two declaration cycles, sends the choice to the device
 * and, only on acceptance, records it in DataModule1->DeclareCycle. The stored value preselects
 * the radio button when the dialog opens, so the UI and the stored value use the same 0/1
 * encoding.
 */
#include "declare/tfrmsbzqsz.h"

#include "core/datamodule.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "device/commands.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using FormParts::named;

TfrmSbzqsz::TfrmSbzqsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSbzqsz"));
    setWindowTitle(QStringLiteral("设置申报周期"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("设置申报周期"), this);
    auto* g = new QVBoxLayout(group);
    rbZdrq = named(new QRadioButton(QStringLiteral("指定日期"), group), "rbZdrq");
    rbZry = named(new QRadioButton(QStringLiteral("自然月"), group), "rbZry");
    g->addWidget(rbZdrq);
    g->addWidget(rbZry);
    top->addWidget(group);
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top);
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSbzqsz::bbtnOkClick);

    (DataModule1->DeclareCycle != QLatin1String("0") ? rbZry : rbZdrq)->setChecked(true);
}

void TfrmSbzqsz::bbtnOkClick()
{
    CSetDecTypeData cmd;
    // 指定日期 maps to 0 and 自然月 to 1; this matches the constructor, which checks 自然月 for any stored
    // value other than "0".
    cmd.Cycle = rbZdrq->isChecked() ? 0 : 1;
    if (Declare::run(cmd, this) != 0)
        return; // the worker showed the device's refusal; the dialog stays for another try
    // Storing QString::number(0 or 1) keeps DeclareCycle as "0" or "1", the form the constructor
    // compares against.
    DataModule1->DeclareCycle = QString::number(cmd.Cycle);
    accept();
}
