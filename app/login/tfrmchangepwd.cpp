/*
 * Implements the password-change dialog with the shared LoginWidgets helpers and the FormParts
 * button row. bbtnOkClick checks, in order, that the old password is filled in and matches the
 * logged-in operator in the database, that both new entries are 6 to 10 characters, and that they
 * agree. Only then is the new password stored through OperatorStore::setPassword.
 */
#include "app/login/tfrmchangepwd.h"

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
    // Only the OK button of the row returned by FormParts::okCancelRow is connected here.
    bbtnOk = FormParts::okCancelRow(this, layout).ok;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmChangePwd::bbtnOkClick);
}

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
        // An unknown OperatorId fails here in the same way as a wrong password.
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
    // Each entry must pass the length rule on its own before the two are compared, so a mismatch
    // is reported only between two entries of valid length.
    if (!validPasswordLength(confirm)) {
        refuse(this, lengthRule, edtConfirm);
        return;
    }
    if (newPwd != confirm) {
        refuse(this, QStringLiteral("两次输入的新密码不一致!"), edtConfirm);
        return;
    }
    try {
        // The trimmed value is what gets stored. On DbError the dialog stays open and shows the
        // reason, with no success message.
        OperatorStore::setPassword(DataModule1->OperatorId, newPwd);
    } catch (const DbError& e) {
        Dialogs::info(this, QStringLiteral("修改密码失败!错误原因:\r\n") + e.text());
        return;
    }
    Dialogs::info(this, QStringLiteral("修改密码成功!"));
    // The old password in the form is no longer valid: a second 确定 could only fail.
    accept();
}
