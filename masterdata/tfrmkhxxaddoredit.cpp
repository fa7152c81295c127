/*
 * Adds or edits one customer. row_ holds the loaded or new record, including fields the form does
 * not show, such as nsrdjh. OK starts from a copy of it, so those fields survive the save. A new
 * customer takes its number from Customers::nextId; an edit loads the customer by taxpayer id and
 * EditCustomerName.
 */
#include "masterdata/tfrmkhxxaddoredit.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace Masterdata;

TfrmKhxxAddOrEdit::TfrmKhxxAddOrEdit(QWidget* parent) : EditWindow(QStringLiteral("TfrmKhxxAddOrEdit"), parent)
{
    adding_ = DataModule1->FormMode != 1;
    setWindowTitle(adding_ ? QStringLiteral("新增客户") : QStringLiteral("修改客户资料"));
    edtId = addEdit(QStringLiteral("edtId"), QStringLiteral("客户编号："));
    // Nine digits keep the number within int range: 999999999 converts with toInt unchanged.
    acceptDigitsOnly(edtId, 9);
    // The number can't be typed; it comes only from nextId or the loaded record.
    edtId->setEnabled(false);
    edtKhmc = addEdit(QStringLiteral("edtKhmc"), QStringLiteral("客户名称："), 200);
    edtPyjm = addEdit(QStringLiteral("edtPyjm"), QStringLiteral("拼音简码："), 80);
    edtKhsbh = addEdit(QStringLiteral("edtKhsbh"), QStringLiteral("客户识别号："), 50);
    edtLxdz = addEdit(QStringLiteral("edtLxdz"), QStringLiteral("联系地址："), 50);
    edtLxdh = addEdit(QStringLiteral("edtLxdh"), QStringLiteral("联系电话："), 50);
    cbGysbz = addCheck(QStringLiteral("cbGysbz"), QStringLiteral("是否供应商"));
    cbXssbz = addCheck(QStringLiteral("cbXssbz"), QStringLiteral("是否销售商"));
    edtBz = addEdit(QStringLiteral("edtBz"), QStringLiteral("备注："), 50);
    finishLayout();

    try {
        if (adding_) {
            row_.nsrdjh = DataModule1->TaxpayerId;
            row_.id = Customers::nextId();
        } else if (auto c = Customers::findByName(DataModule1->TaxpayerId, DataModule1->EditCustomerName)) {
            row_ = *c;
        }
    } catch (const DbError& e) {
        Dialogs::error(this, e.text());
    }
    // A number of 0 or less leaves the field empty, so OK then refuses with the missing-number
    // message.
    if (row_.id > 0)
        edtId->setText(QString::number(row_.id));
    edtKhmc->setText(row_.khmc);
    edtPyjm->setText(row_.pyjm);
    edtKhsbh->setText(row_.khsbh);
    edtLxdz->setText(row_.lxdz);
    edtLxdh->setText(row_.lxdh);
    cbGysbz->setChecked(row_.gysbz);
    cbXssbz->setChecked(row_.xssbz);
    edtBz->setText(row_.bz);
}

void TfrmKhxxAddOrEdit::bbtnOkClick()
{
    if (edtId->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写客户编号!"), edtId));
    if (edtKhmc->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写客户名称!"), edtKhmc));
    Customer c = row_;
    c.id = edtId->text().trimmed().toInt();
    c.khmc = edtKhmc->text();
    c.pyjm = edtPyjm->text();
    c.khsbh = edtKhsbh->text();
    c.lxdz = edtLxdz->text();
    c.lxdh = edtLxdh->text();
    c.gysbz = cbGysbz->isChecked();
    c.xssbz = cbXssbz->isChecked();
    c.bz = edtBz->text();
    // The number was read when the dialog opened, so it is checked again before inserting.
    if (adding_) {
        bool taken = false;
        try {
            taken = Customers::idTaken(c.id);
        } catch (const DbError& e) {
            Dialogs::info(this, QStringLiteral("客户信息保存失败!错误原因\r\n") + e.text());
            return;
        }
        if (taken)
            return void(refuse(this, QStringLiteral("客户编号重复!"), edtId));
    }
    const bool ok = saveInTransaction(
        [&] {
            if (adding_)
                Customers::insert(c);
            else
                Customers::update(c);
        },
        QStringLiteral("客户信息保存失败!错误原因\r\n"));
    if (!ok)
        return;
    // Keeps the in-memory record equal to what was just saved.
    row_ = c;
    markSaved();
    Dialogs::info(this, QStringLiteral("客户信息保存成功!"));
    accept();
}
