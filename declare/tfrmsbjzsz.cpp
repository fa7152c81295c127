/*
 * Chooses where declaration details go: IC card, USB disk or network, sent to the device as codes
 * 0, 1 and 2. The radio buttons start from DataModule1->DeclareMedia. OK sends the chosen code.
 * Only when the command succeeds is the code stored back in the session as decimal text and the
 * dialog closed.
 */
#include "declare/tfrmsbjzsz.h"

#include "core/datamodule.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "device/commands.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using FormParts::named;

TfrmSbjzsz::TfrmSbjzsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSbjzsz"));
    setWindowTitle(QStringLiteral("设置申报明细介质"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("申报明细介质"), this);
    auto* g = new QVBoxLayout(group);
    rbIC = named(new QRadioButton(QStringLiteral("IC卡"), group), "rbIC");
    rbDisk = named(new QRadioButton(QStringLiteral("U盘"), group), "rbDisk");
    rbNet = named(new QRadioButton(QStringLiteral("网络"), group), "rbNet");
    g->addWidget(rbIC);
    g->addWidget(rbDisk);
    g->addWidget(rbNet);
    top->addWidget(group);
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top);
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSbjzsz::bbtnOkClick);

    const QString m = DataModule1->DeclareMedia;
    // Any other stored value leaves every button unchecked, so OK does nothing until one is
    // picked.
    if (m == QLatin1String("0"))
        rbIC->setChecked(true);
    else if (m == QLatin1String("1"))
        rbDisk->setChecked(true);
    else if (m == QLatin1String("2"))
        rbNet->setChecked(true);
}

void TfrmSbjzsz::bbtnOkClick()
{
    CSetDecMXMediaData cmd;
    if (rbIC->isChecked())
        cmd.Medium = 0;
    else if (rbDisk->isChecked())
        cmd.Medium = 1;
    else if (rbNet->isChecked())
        cmd.Medium = 2;
    else
        return; // nothing chosen yet
    // On failure the dialog stays open and the session value is unchanged.
    if (Declare::run(cmd, this) != 0)
        return;
    // Stored in the same text form that the constructor compares against, e.g. 2 becomes "2".
    DataModule1->DeclareMedia = QString::number(cmd.Medium);
    accept();
}
