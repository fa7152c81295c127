/*
 * Add or edit dialog for one operator. The constructor fixes the mode once from
 * DataModule1->FormMode, where any value but 1 means adding. Editing loads the operator by
 * EditOperatorId and leaves only the name editable. bbtnOkClick checks the fields in order and
 * stops at the first failure through refuse. It then adds a new operator or only renames the
 * edited one, and accepts only after a save that threw no DbError.
 */
#include "app/login/tfrmuseraddoredit.h"

#include "app/login/loginwidgets.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "app/login/operatorstore.h"
#include "core/widgets/formparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace LoginWidgets;

TfrmUserAddOrEdit::TfrmUserAddOrEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmUserAddOrEdit"));
    // Read only once, here; a change to FormMode while the dialog is open has no effect.
    adding_ = DataModule1->FormMode != 1;
    edtId = makeEdit(this, QStringLiteral("edtId"), false, 2);
    // The pattern also accepts empty text, so bbtnOkClick still has to check for an empty id.
    edtId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edtId));
    edtName = makeEdit(this, QStringLiteral("edtName"), false, 10);
    edtPassword = makeEdit(this, QStringLiteral("edtPassword"), true, 10);
    edtConfirm = makeEdit(this, QStringLiteral("edtConfirm"), true, 10);
    cbRole = new QComboBox(this);
    cbRole->setObjectName(QStringLiteral("cbRole"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户号："), edtId);
    form->addRow(QStringLiteral("用户名称："), edtName);
    form->addRow(QStringLiteral("输入密码："), edtPassword);
    form->addRow(QStringLiteral("确认密码："), edtConfirm);
    form->addRow(QStringLiteral("权限类别："), cbRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    bbtnOk = FormParts::okCancelRow(this, layout).ok;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmUserAddOrEdit::bbtnOkClick);

    const QStringList ordinaryRoles{OperatorStore::kSupervisorRole, OperatorStore::kCashierRole};
    if (adding_) {
        setWindowTitle(QStringLiteral("新增操作员"));
        cbRole->addItems(ordinaryRoles);
        cbRole->setCurrentText(OperatorStore::kCashierRole);
        return;
    }
    setWindowTitle(QStringLiteral("修改操作员"));
    const auto op = OperatorStore::find(DataModule1->EditOperatorId);
    // If no operator is found, the fields stay empty and are still disabled, so OK then always
    // stops at the missing id.
    if (op) {
        edtId->setText(op->id);
        edtName->setText(op->name);
        // Stored passwords are hashes: the disabled fields show a placeholder.
        edtPassword->setText(QStringLiteral("******"));
        edtConfirm->setText(QStringLiteral("******"));
        // Operator 00 is offered only its own stored role, and every other operator the two
        // ordinary roles. On this non-editable combo, setCurrentText selects a role only if it is
        // listed; otherwise the first item stays current.
        if (op->id == QLatin1String("00"))
            cbRole->addItem(op->role);
        else
            cbRole->addItems(ordinaryRoles);
        cbRole->setCurrentText(op->role);
    }
    // Everything but the name is disabled, which matches bbtnOkClick: when editing, it only
    // renames.
    for (QWidget* w : {static_cast<QWidget*>(edtId), static_cast<QWidget*>(edtPassword),
                       static_cast<QWidget*>(edtConfirm), static_cast<QWidget*>(cbRole)})
        w->setEnabled(false);
}

void TfrmUserAddOrEdit::bbtnOkClick()
{
    const QString id = edtId->text().trimmed();
    const QString name = edtName->text().trimmed();
    const QString password = edtPassword->text().trimmed();
    const QString confirm = edtConfirm->text().trimmed();
    const QString lengthRule = QStringLiteral("输入密码必须至少6位，最多不能超过10位!");
    bool numeric = false;
    // The validator allows only digits, so for example "07" parses to 7 and passes the range check
    // of 0 to 99.
    const int number = id.toInt(&numeric);
    if (id.isEmpty())
        return void(refuse(this, QStringLiteral("用户号必须填写!"), edtId));
    if (!numeric || number >= 100 || number < 0)
        return void(refuse(this, QStringLiteral("请填写合法的用户编号!"), edtId));
    if (name.isEmpty())
        return void(refuse(this, QStringLiteral("用户名称必须填写!"), edtName));
    // Passwords are checked only when adding, so the edit placeholders are never validated or
    // saved. Lengths are counted after trimming, so " abc123 " passes with 6 characters.
    if (adding_) {
        if (password.size() < 6 || password.size() > 10)
            return void(refuse(this, lengthRule, edtPassword));
        if (confirm.size() < 6 || confirm.size() > 10)
            return void(refuse(this, lengthRule, edtConfirm));
        if (password != confirm)
            return void(refuse(this, QStringLiteral("两次输入的密码必须相同!"), edtPassword));
    }
    if (cbRole->currentText().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请确定操作员的权限类别!")));
    try {
        if (adding_) {
            // The duplicate check uses the parsed number, so "7" and "07" give numberTaken the
            // same argument.
            if (OperatorStore::numberTaken(number))
                return void(refuse(this, QStringLiteral("操作员编号重复!"), edtId));
            OperatorStore::add(id, name, password, cbRole->currentText());
        } else {
            // Keyed by the EditOperatorId read at construction, not by the disabled id field.
            OperatorStore::rename(DataModule1->EditOperatorId, name);
        }
    } catch (const DbError& e) {
        // On failure the dialog stays open and keeps the entered values.
        Dialogs::info(this, QStringLiteral("操作员信息保存失败!错误原因:\r\n") + e.text());
        return;
    }
    Dialogs::info(this, QStringLiteral("操作员信息保存成功!"));
    accept();
}
