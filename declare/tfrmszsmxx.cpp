/*
 * A read-only modal list of the device's tax items. The list is built once in the constructor from
 * DataModule1->TaxItemCount and TaxItems, with no device call. It therefore shows whatever those
 * fields held when the dialog was created.
 */
#include "declare/tfrmszsmxx.h"

#include "core/datamodule.h"
#include "core/widgets/formparts.h"
#include "declare/recordtext.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSzsmxx::TfrmSzsmxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSzsmxx"));
    setWindowTitle(QStringLiteral("税种税目信息"));
    setModal(true);
    resize(640, 300);
    auto* top = new QVBoxLayout(this);
    lvMain = FormParts::named(new QTreeWidget(this), "lvMain");
    lvMain->setRootIsDecorated(false);
    lvMain->setHeaderLabels({QStringLiteral("索引号"), QStringLiteral("税种代码"), QStringLiteral("税率(%)"),
                             QStringLiteral("项目中文名"), QStringLiteral("项目英文名")});
    lvMain->setColumnWidth(0, 60);
    lvMain->setColumnWidth(1, 100);
    lvMain->setColumnWidth(2, 70);
    lvMain->setColumnWidth(3, 180);
    top->addWidget(lvMain);
    FormParts::closeButton(this, top, QStringLiteral("关闭(&C)"));

    // One row per item returned by RecordText::taxItems, whose text fields map one-to-one onto the
    // five header columns in order.
    for (const RecordText::TaxItem& t : RecordText::taxItems(DataModule1->TaxItemCount, DataModule1->TaxItems))
        new QTreeWidgetItem(lvMain, {t.indexText, t.code, t.rate, t.nameCn, t.nameEn});
}
