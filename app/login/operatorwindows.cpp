/*
 * Implements the password-change dialog, the operator list and the add/edit dialog on top of
 * OperatorStore. The list window and the add/edit dialog talk through DataModule1. TfrmUser sets
 * FormMode, and for edits EditOperatorId, before constructing TfrmUserAddOrEdit, which reads them
 * in its constructor; TfrmUser resets FormMode when it closes. Every field is trimmed before it is
 * checked, and each failed check shows a message, focuses the field and stops.
 */
#include "login/operatorwindows.h"

#include "core/logging.h"
#include "datamodule.h"
#include "db/database.h"
#include "dialogs/dialogservice.h"
#include "login/operatorstore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// A maxLength of 0 or less keeps QLineEdit's default limit.
QLineEdit* makeEdit(QWidget* parent, const QString& name, bool masked, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Adds a right-aligned OK and cancel row. Only cancel is wired here, to reject; OK is returned
// unconnected for the caller.
QPushButton* addButtons(QDialog* dialog, QVBoxLayout* layout, const QString& okCaption)
{
    auto* ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(QStringLiteral("bbtnOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    cancel->setObjectName(QStringLiteral("bbtnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return ok;
}

// Shows the message and focuses the field; returns false for use in checks.
bool refuse(QWidget* parent, const QString& text, QWidget* focus = nullptr)
{
    Dialogs::info(parent, text);
    if (focus)
        focus->setFocus();
    return false;
}

// The bounds are inclusive: 6 and 10 characters pass, 5 and 11 fail.
bool validPasswordLength(const QString& p) { return p.size() >= 6 && p.size() <= 10; }
} // namespace

TfrmChangePwd::TfrmChangePwd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmChangePwd"));
    setWindowTitle(kAppTitle + QStringLiteral("---更改密码"));
    edtOld = makeEdit(this, QStringLiteral("edtOld"), true);
    edtNew = makeEdit(this, QStringLiteral("edtNew"), true);
    edtConfirm = makeEdit(this, QStringLiteral("edtConfirm"), true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码："), edtOld);
    form->addRow(QStringLiteral("新密码："), edtNew);
    form->addRow(QStringLiteral("确认新密码："), edtConfirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("注意：密码长度为6-10个字符！"), this));
    bbtnOk = addButtons(this, layout, QStringLiteral("确定(&O)"));
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmChangePwd::bbtnOkClick);
}

// The old password is verified against the database before the new ones are checked, so a wrong
// old password is reported first even when the new ones are also invalid.
void TfrmChangePwd::bbtnOkClick()
{
    const QString oldPwd = edtOld->text().trimmed();
    const QString newPwd = edtNew->text().trimmed();
    const QString confirm = edtConfirm->text().trimmed();
    if (oldPwd.isEmpty()) {
        refuse(this, QStringLiteral("旧密码必须填写!"), edtOld);
        return;
    }
    try {
        if (!OperatorStore::authenticate(DataModule1->OperatorId, oldPwd)) {
            refuse(this, QStringLiteral("输入的旧密码不正确!"), edtOld);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::info(this, QStringLiteral("修改密码失败!错误原因:\r\n") + e.text());
        return;
    }
    const QString lengthRule = QStringLiteral("新密码不能为空白并且必须在6-10字符之间!");
    if (!validPasswordLength(newPwd)) {
        refuse(this, lengthRule, edtNew);
        return;
    }
    if (!validPasswordLength(confirm)) {
        refuse(this, lengthRule, edtConfirm);
        return;
    }
    // Both lengths are checked before equality, so the mismatch message only appears for two
    // entries of valid length.
    if (newPwd != confirm) {
        refuse(this, QStringLiteral("两次输入的新密码不一致!"), edtConfirm);
        return;
    }
    try {
        OperatorStore::setPassword(DataModule1->OperatorId, newPwd);
        // After success the dialog stays open until the user closes it.
        Dialogs::info(this, QStringLiteral("修改密码成功!"));
    } catch (const DbError& e) {
        Dialogs::info(this, QStringLiteral("修改密码失败!错误原因:\r\n") + e.text());
    }
}

// Passes the button caption, the list query and the column headings to ListWindow, then loads the
// list at once.
TfrmUser::TfrmUser(QWidget* parent)
    : ListWindow(QStringLiteral("新增用户(&A)"), QStringLiteral("select u_id, u_name, qx from t_user"),
                 {QStringLiteral("用户标识"), QStringLiteral("用户姓名"), QStringLiteral("用户权限")}, parent)
{
    setObjectName(QStringLiteral("TfrmUser"));
    setWindowTitle(kAppTitle + QStringLiteral("---操作员管理"));
    refresh();
}

void TfrmUser::addClick()
{
    // FormMode must be set before the dialog is built, because its constructor reads it; 0 means
    // add.
    DataModule1->FormMode = 0;
    TfrmUserAddOrEdit window(this);
    window.exec();
    // The list is reloaded whether the dialog was accepted or cancelled.
    refresh();
}

void TfrmUser::editClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有可修改的记录选中!"));
        return;
    }
    DataModule1->FormMode = 1;
    // The selected row's u_id is the key the dialog loads and renames by.
    DataModule1->EditOperatorId = currentValue(QStringLiteral("u_id")).toString();
    TfrmUserAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmUser::deleteClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有删除的记录选中!"));
        return;
    }
    if (currentValue(QStringLiteral("qx")).toString() == kTechnicalRole) {
        Dialogs::info(this, QStringLiteral("超级用户权限的操作员不允许删除!"));
        return;
    }
    if (!Dialogs::askYesNo(this, QStringLiteral("确认要删除当前选中的操作员信息吗?")))
        return;
    try {
        // The delete goes by the selected u_id, after the yes/no confirmation, and the list is
        // reloaded only when it succeeds.
        OperatorStore::remove(currentValue(QStringLiteral("u_id")).toString());
        refresh();
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("删除当前操作员出错!"));
    }
}

void TfrmUser::closeEvent(QCloseEvent* e)
{
    // Back to 9, the same value DataModuleCreate sets.
    DataModule1->FormMode = 9;
    ListWindow::closeEvent(e);
}

TfrmUserAddOrEdit::TfrmUserAddOrEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmUserAddOrEdit"));
    // Any FormMode other than 1 opens in add mode, so a leftover 9 also means add.
    adding_ = DataModule1->FormMode != 1;
    edtId = makeEdit(this, QStringLiteral("edtId"), false, 2);
    // At most two digits can be typed, so numbers run from 0 to 99; bbtnOkClick checks the range
    // again.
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
    bbtnOk = addButtons(this, layout, QStringLiteral("确定(&O)"));
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmUserAddOrEdit::bbtnOkClick);

    const QStringList ordinaryRoles{OperatorStore::kSupervisorRole, OperatorStore::kCashierRole};
    if (adding_) {
        setWindowTitle(QStringLiteral("新增操作员"));
        cbRole->addItems(ordinaryRoles);
        // New operators are offered only the supervisor and cashier roles, with cashier
        // preselected.
        cbRole->setCurrentText(OperatorStore::kCashierRole);
        return;
    }
    setWindowTitle(QStringLiteral("修改操作员"));
    const auto op = OperatorStore::find(DataModule1->EditOperatorId);
    if (op) {
        edtId->setText(op->id);
        edtName->setText(op->name);
        // Stored passwords are hashes: the disabled fields show a placeholder.
        edtPassword->setText(QStringLiteral("******"));
        edtConfirm->setText(QStringLiteral("******"));
        // Operator '00' is shown with its own role only, which may lie outside the two ordinary
        // roles; every other operator gets the ordinary list.
        if (op->id == QLatin1String("00"))
            cbRole->addItem(op->role);
        else
            cbRole->addItems(ordinaryRoles);
        cbRole->setCurrentText(op->role);
    }
    // Edit mode leaves only the name editable. These fields are disabled even when the operator
    // was not found and they stayed empty.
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
    // toInt fails on empty text and non-digits: '7' gives 7, 'a' fails. The empty case is reported
    // first, with its own message.
    const int number = id.toInt(&numeric);
    if (id.isEmpty())
        return void(refuse(this, QStringLiteral("用户号必须填写!"), edtId));
    if (!numeric || number >= 100 || number < 0)
        return void(refuse(this, QStringLiteral("请填写合法的用户编号!"), edtId));
    if (name.isEmpty())
        return void(refuse(this, QStringLiteral("用户名称必须填写!"), edtName));
    // Passwords are checked only when adding, because edit mode shows a disabled placeholder and
    // never saves a password.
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
            // Duplicates are found by integer value, so '7' is refused when '07' already exists.
            if (OperatorStore::numberTaken(number))
                return void(refuse(this, QStringLiteral("操作员编号重复!"), edtId));
            OperatorStore::add(id, name, password, cbRole->currentText());
        } else {
            // Edits rename by EditOperatorId, not by the disabled number field.
            OperatorStore::rename(DataModule1->EditOperatorId, name);
        }
    } catch (const DbError& e) {
        Dialogs::info(this, QStringLiteral("操作员信息保存失败!错误原因:\r\n") + e.text());
        return;
    }
    Dialogs::info(this, QStringLiteral("操作员信息保存成功!"));
    // The dialog closes only after a successful save; every refusal or error keeps it open.
    accept();
}
