/*
 * Implements the dialog body shared by the login and operator-switch windows: a combo of 'id name'
 * entries, a masked password field, and the OK and cancel buttons. FormCreate fills the combo and
 * resets the failure count. The OK button runs bbtnLogClick, which authenticates through
 * OperatorStore and hands the result to the subclass through loggedIn, or through tooManyFailures
 * after repeated failures.
 */
#include "app/login/operatorprompt.h"

#include "core/lifecycle.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "app/login/operatorstore.h"
#include "core/errorreport.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OperatorPrompt::OperatorPrompt(const QString& okCaption, QWidget* parent) : QDialog(parent)
{
    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    bbtnLog = FormParts::button(okCaption, QStringLiteral("bbtnLog"), this);
    // This is the default button, so Enter in the password field triggers the login.
    bbtnLog->setDefault(true);
    bbtnCancel = FormParts::button(QStringLiteral("取消"), QStringLiteral("bbtnCancel"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员："), cbUser);
    form->addRow(QStringLiteral("密  码："), edtPassword);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    FormParts::buttonRow(layout, {bbtnLog, bbtnCancel});
    setMinimumWidth(320);
    // The operator is preselected; the password is what is typed first.
    edtPassword->setFocus();

    connect(bbtnLog, &QPushButton::clicked, this, &OperatorPrompt::bbtnLogClick);
}

bool OperatorPrompt::FormCreate()
{
    // Each fill of the list starts a fresh count of failed attempts.
    failures_ = 0;
    cbUser->clear();
    try {
        cbUser->addItems(OperatorStore::loginEntries());
        if (cbUser->count() > 0)
            cbUser->setCurrentIndex(0);
        return true;
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::error(this, QStringLiteral("数据库操作错误!"));
        return false;
    }
}

void OperatorPrompt::bbtnLogClick()
{
    std::optional<Operator> op;
    try {
        // The number is the entry's first word and the name its second, so a name containing a
        // blank is cut to its first word. The listed name then replaces the one read from t_user.
        const auto [id, name] = OperatorStore::splitEntry(cbUser->currentText());
        op = OperatorStore::authenticate(id, edtPassword->text());
        if (op)
            op->name = name;
    } catch (const std::exception& e) {
        Log::error(QString::fromStdString(e.what()));
        Dialogs::error(this, QStringLiteral("系统使用过程中出现错误!           "));
        return;
    }
    if (!op) {
        Dialogs::error(this, QStringLiteral("用户名或密码错误!     "));
        edtPassword->clear();
        edtPassword->setFocus();
        // Because of the pre-increment, the third failure is the first to call tooManyFailures (1
        // > 2 and 2 > 2 are false, 3 > 2 is true), and every later failure calls it again.
        if (++failures_ > 2)
            tooManyFailures();
        return;
    }
    loggedIn(*op);
}
