/*
 * Adds or edits one goods category. The constructor builds the fields, loads the tax items into
 * the combo and, when editing, loads the category chosen by EditCategoryNo. Choosing a tax item
 * shows its rate in a read-only field. OK validates the inputs, then inserts or updates the
 * category inside a transaction.
 */
#include "masterdata/tfrmblwhaddoredit.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Masterdata;

TfrmBlwhAddOrEdit::TfrmBlwhAddOrEdit(QWidget* parent) : EditWindow(QStringLiteral("TfrmBlwhAddOrEdit"), parent)
{
    // Any FormMode other than 1 counts as adding.
    adding_ = DataModule1->FormMode != 1;
    setWindowTitle(adding_ ? QStringLiteral("新增部类") : QStringLiteral("修改部类"));
    edtBlh = addEdit(QStringLiteral("edtBlh"), QStringLiteral("部类编号："));
    acceptDigitsOnly(edtBlh, 5);
    edtBlmc = addEdit(QStringLiteral("edtBlmc"), QStringLiteral("部类名称："), 50);
    edtPrice = addEdit(QStringLiteral("edtPrice"), QStringLiteral("价    格："));
    acceptDecimal(edtPrice, 2);
    cbSm = addCombo(QStringLiteral("cbSm"), QStringLiteral("税    目："));
    edtSl = addEdit(QStringLiteral("edtSl"), QStringLiteral("税    率："));
    edtSl->setReadOnly(true);
    edtBz = addEdit(QStringLiteral("edtBz"), QStringLiteral("备    注："), 50);
    finishLayout();

    std::optional<Category> row;
    // On a database error the message is shown and the form still opens, with whatever was loaded
    // before the failure, possibly no tax items.
    try {
        taxItems_ = TaxItems::all();
        if (!adding_)
            row = Categories::find(DataModule1->EditCategoryNo);
    } catch (const DbError& e) {
        Dialogs::error(this, e.text());
    }
    for (const TaxItem& t : taxItems_)
        cbSm->addItem(t.jyxmzwmc, t.szsmsyh);
    // Cleared before the signal is connected so that filling the combo fires no change; the
    // cbSmChange call at the end sets the rate text once.
    cbSm->setCurrentIndex(-1);
    connect(cbSm, &QComboBox::currentIndexChanged, this, &TfrmBlwhAddOrEdit::cbSmChange);
    if (row) {
        showNumber(edtBlh, row->blh, 5);
        loadedBlh_ = row->blh;
        edtBlmc->setText(row->blmc);
        edtPrice->setText(row->price.toString2());
        // findData returns -1 when the stored tax item is no longer listed, which leaves no item
        // selected.
        if (!row->sm.isNull())
            cbSm->setCurrentIndex(cbSm->findData(row->sm.toInt()));
        edtBz->setText(row->bz);
    }
    // The number is fixed while editing; save uses loadedBlh_ in any case.
    if (!adding_)
        edtBlh->setEnabled(false);
    cbSmChange();
}

void TfrmBlwhAddOrEdit::cbSmChange()
{
    const int i = cbSm->currentIndex();
    // Combo indexes match taxItems_ because the items were added in the same order; an index of -1
    // or one out of range clears the rate.
    edtSl->setText(i >= 0 && i < taxItems_.size() ? TaxItems::rateText(taxItems_[i].sl) : QString());
}

void TfrmBlwhAddOrEdit::bbtnOkClick()
{
    if (edtBlh->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写部类编号!"), edtBlh));
    Category c;
    // An edit saves the category it loaded.
    c.blh = !adding_ && loadedBlh_ ? *loadedBlh_ : edtBlh->text().trimmed().toInt();
    // The duplicate check runs only on add; a failed lookup is reported and nothing is saved.
    if (adding_) {
        try {
            if (Categories::find(c.blh))
                return void(refuse(this, QStringLiteral("部类编号重复!"), edtBlh));
        } catch (const DbError& e) {
            Dialogs::info(this, QStringLiteral("部类信息保存失败!错误原因\r\n") + e.text());
            return;
        }
    }
    if (edtBlmc->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写部类名称!"), edtBlmc));
    if (cbSm->currentIndex() < 0)
        return void(refuse(this, QStringLiteral("请选择税目!"), cbSm));
    c.blmc = edtBlmc->text();
    // Unparsable price text becomes a zero Money instead of a refusal.
    c.price = decimalValue(edtPrice).value_or(Money());
    c.sm = cbSm->currentData();
    c.bz = edtBz->text();
    const bool ok = saveInTransaction(
        [&] {
            if (adding_)
                Categories::insert(c);
            else
                Categories::update(c);
        },
        QStringLiteral("部类信息保存失败!错误原因\r\n"));
    // saveInTransaction has shown the error with the given prefix, so the window stays open for
    // another try.
    if (!ok)
        return;
    markSaved();
    Dialogs::info(this, QStringLiteral("部类信息保存成功!"));
    accept();
}
