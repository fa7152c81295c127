/*
 * Read-only dialog showing the factory record that the caller stored in DataModule1->FactoryInfo.
 * RecordText::factory decodes the machine number, production date, and hardware and software
 * versions. They are laid out as captioned fields, with a single close button.
 */
#include "declare/tfrmccsj.h"

#include "core/datamodule.h"
#include "core/widgets/formparts.h"
#include "declare/recordtext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmCcsj::TfrmCcsj(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCcsj"));
    setWindowTitle(QStringLiteral("机器出厂数据"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("机器出厂数据"), this);
    auto* grid = new QGridLayout(group);
    edtJqbh = FormParts::field(grid, QStringLiteral("机器编号："), "edtJqbh", group);
    edtCcrq = FormParts::field(grid, QStringLiteral("生产日期："), "edtCcrq", group);
    edtYjbbh = FormParts::field(grid, QStringLiteral("硬件版本号："), "edtYjbbh", group);
    edtRjbbh = FormParts::field(grid, QStringLiteral("软件版本号："), "edtRjbbh", group);
    top->addWidget(group);
    FormParts::closeButton(this, top);

    const RecordText::Factory f = RecordText::factory(DataModule1->FactoryInfo);
    edtJqbh->setText(f.machineNo);
    edtCcrq->setText(f.productionDate);
    edtYjbbh->setText(f.hardwareVersion);
    edtRjbbh->setText(f.softwareVersion);
    // The edits are widened only after their texts are set, because the fit measures the present
    // text.
    for (QLineEdit* e : {edtJqbh, edtCcrq, edtYjbbh, edtRjbbh})
        FormParts::fitText(e);
}
