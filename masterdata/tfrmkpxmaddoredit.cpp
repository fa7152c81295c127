/*
 * Builds, fills and saves the invoice-item editor. The constructor lays out the fields and loads
 * all tax items into cbSm, with szsmsyh as each entry's data. For a new item it seeds row_ with
 * the taxpayer id, the prefilled name and the first tax item; for an edit it loads the item found
 * by taxpayer and name. cbSmChange keeps the read-only rate box in step with the chosen tax item.
 * bbtnOkClick and bbtnCancelClick each set ItemAddCancelled. openItemWindowFor opens the editor in
 * add mode for a given name and then restores the shared DataModule1 state.
 */
#include "masterdata/tfrmkpxmaddoredit.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Masterdata;

TfrmKpxmAddOrEdit::TfrmKpxmAddOrEdit(QWidget* parent) : EditWindow(QStringLiteral("TfrmKpxmAddOrEdit"), parent)
{
    adding_ = DataModule1->FormMode != 1;
    setWindowTitle(adding_ ? QStringLiteral("新增开票项目") : QStringLiteral("修改开票项目"));
    edtXmmc = addEdit(QStringLiteral("edtXmmc"), QStringLiteral("项目名称："), 80);
    edtDw = addEdit(QStringLiteral("edtDw"), QStringLiteral("计量单位："), 50);
    edtGg = addEdit(QStringLiteral("edtGg"), QStringLiteral("规    格："), 50);
    edtDj = addEdit(QStringLiteral("edtDj"), QStringLiteral("单    价："));
    acceptDecimal(edtDj, 4);
    cbSm = addCombo(QStringLiteral("cbSm"), QStringLiteral("税    目："));
    edtSl = addEdit(QStringLiteral("edtSl"), QStringLiteral("税    率："));
    edtSl->setReadOnly(true);
    finishLayout();

    // A database error is shown, but the form still opens with whatever taxItems_ and row_ held by
    // then.
    try {
        taxItems_ = TaxItems::all();
        if (adding_) {
            row_.nsrdjh = DataModule1->TaxpayerId;
            if (DataModule1->ItemPrefill)
                row_.xmmc = DataModule1->ItemName;
            if (!taxItems_.isEmpty())
                row_.sm = taxItems_.first().szsmsyh;
        } else if (auto item = Items::findByName(DataModule1->TaxpayerId, DataModule1->ItemName)) {
            row_ = *item;
        }
    } catch (const DbError& e) {
        Dialogs::error(this, e.text());
    }
    for (const TaxItem& t : taxItems_)
        cbSm->addItem(t.jyxmzwmc, t.szsmsyh);
    // findData gives -1 when the stored sm is not among the tax items, so nothing is selected and
    // OK then asks for a choice.
    cbSm->setCurrentIndex(row_.sm.isNull() ? -1 : cbSm->findData(row_.sm.toInt()));
    connect(cbSm, &QComboBox::currentIndexChanged, this, &TfrmKpxmAddOrEdit::cbSmChange);
    // Called once directly, because the index was set before the connection existed and that
    // change reached no slot.
    cbSmChange();
    edtXmmc->setText(row_.xmmc);
    edtDw->setText(row_.dw);
    edtGg->setText(row_.gg);
    // A new row leaves the price box empty unless row_.id is above 0, so OK then demands a price.
    if (!adding_ || row_.id > 0)
        edtDj->setText(row_.dj.toString2());
}

void TfrmKpxmAddOrEdit::cbSmChange()
{
    const int i = cbSm->currentIndex();
    edtSl->setText(i >= 0 && i < taxItems_.size() ? TaxItems::rateText(taxItems_[i].sl) : QString());
}

void TfrmKpxmAddOrEdit::bbtnOkClick()
{
    if (edtXmmc->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写开票项目名称!"), edtXmmc));
    if (cbSm->currentIndex() < 0)
        return void(refuse(this, QStringLiteral("请选择税种税目索引!"), cbSm));
    const auto price = decimalValue(edtDj);
    if (!price)
        return void(refuse(this, QStringLiteral("请填写单价!"), edtDj));
    InvoiceItem item = row_;
    item.xmmc = edtXmmc->text();
    item.dw = edtDw->text();
    item.gg = edtGg->text();
    item.dj = *price;
    item.sm = cbSm->currentData();
    if (!saveInTransaction([&] { Items::save(item); }, QStringLiteral("开票项目信息保存失败!错误原因\r\n")))
        return;
    // row_ takes the edited values only after the transaction succeeded.
    row_ = item;
    markSaved();
    Dialogs::info(this, QStringLiteral("开票项目信息保存成功!"));
    DataModule1->ItemAddCancelled = 0;
    accept();
}

void TfrmKpxmAddOrEdit::bbtnCancelClick()
{
    DataModule1->ItemAddCancelled = 1;
    reject();
}

namespace Masterdata {
bool openItemWindowFor(QWidget* parent, const QString& name)
{
    TDataModule1& dm = *DataModule1;
    // The caller's FormMode is kept, forced to 0 for this editor and put back after exec.
    // ItemPrefill is cleared again, but ItemName keeps the given name.
    const int formMode = dm.FormMode;
    dm.ItemName = name;
    dm.ItemPrefill = true;
    dm.FormMode = 0;
    TfrmKpxmAddOrEdit window(parent);
    window.exec();
    dm.FormMode = formMode;
    dm.ItemPrefill = false;
    return window.saved();
}
} // namespace Masterdata
