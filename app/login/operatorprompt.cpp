#include "login/operatorprompt.h"

#include "core/lifecycle.h"
#include "core/logging.h"
#include "datamodule.h"
#include "db/database.h"
#include "dialogs/dialogservice.h"
#include "login/operatorstore.h"
#include "startup/errorreport.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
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
    bbtnLog = new QPushButton(okCaption, this);
    bbtnLog->setObjectName(QStringLiteral("bbtnLog"));
    bbtnLog->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("取消"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员："), cbUser);
    form->addRow(QStringLiteral("密  码："), edtPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnLog);
    buttons->addWidget(bbtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(bbtnLog, &QPushButton::clicked, this, &OperatorPrompt::bbtnLogClick);
}

bool OperatorPrompt::FormCreate()
{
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
        if (++failures_ > 2)
            tooManyFailures();
        return;
    }
    loggedIn(*op);
}

TLogFrm::TLogFrm(QWidget* parent) : OperatorPrompt(QStringLiteral("登录"), parent)
{
    setObjectName(QStringLiteral("TLogFrm"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(bbtnCancel, &QPushButton::clicked, this, &TLogFrm::bbtnCancelClick);
}

void TLogFrm::prepare()
{
    // The fix-up and the upgrade catch nothing: the general error report shows
    // the failure and the rest of the preparation is skipped.
    runReportingErrors(this, [this] {
        DataModule1->templateupdate();
        DataModule1->dbupdate();
        FormCreate();
    });
}

void TLogFrm::bbtnCancelClick() { Lifecycle::endProgram(0); }

void TLogFrm::loggedIn(const Operator& op)
{
    const QDateTime now = QDateTime::currentDateTime();
    Dialogs::info(this, QStringLiteral("当前系统时间:") + now.toString(QStringLiteral("yyyy年MM月dd日 hh点mm分ss秒")));
    DataModule1->OperatorId = op.id;
    DataModule1->OperatorName = op.name;
    DataModule1->OperatorRole = op.role;
    DataModule1->UiStyle = QStringLiteral("02");
    emit DataModule1->operatorChanged();
    Log::info(QStringLiteral("操作员登录: ") + op.id);
    hide();
    if (onLoggedIn)
        onLoggedIn();
}

void TLogFrm::tooManyFailures()
{
    Dialogs::error(this, QStringLiteral("密码输错超过三次，您将不能使用该系统!     "));
    Lifecycle::endProgram(0);
}

TfrmQhyh::TfrmQhyh(QWidget* parent) : OperatorPrompt(QStringLiteral("确定"), parent)
{
    setObjectName(QStringLiteral("TfrmQhyh"));
    setWindowTitle(QStringLiteral("切换用户"));
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TfrmQhyh::loggedIn(const Operator& op)
{
    DataModule1->OperatorId = op.id;
    DataModule1->OperatorName = op.name;
    DataModule1->OperatorRole = op.role;
    emit DataModule1->operatorChanged();
    accept();
}

void TfrmQhyh::tooManyFailures()
{
    Dialogs::error(this, QStringLiteral("密码输错超过三次，您将不能切换用户!     "));
    reject();
}
