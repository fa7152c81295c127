/*
 * Login window shown first. Unlike the operator switch, it does not build the form in its
 * constructor: prepare must run first, doing the template fix-up, the database upgrade and
 * FormCreate inside runReportingErrors. Cancel, and too many failures, end the program with code
 * 0. A successful login shows the system time, puts the operator into DataModule1, emits
 * operatorChanged, logs the id, hides the window and then calls onLoggedIn if one is set.
 */
#include "app/login/tlogfrm.h"

#include "core/lifecycle.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/upgrade.h"
#include "core/dialogs/dialogservice.h"
#include "app/login/operatorstore.h"
#include "core/errorreport.h"
#include "print/templatefixup.h"
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLogFrm::TLogFrm(QWidget* parent) : OperatorPrompt(QStringLiteral("登录"), parent)
{
    setObjectName(QStringLiteral("TLogFrm"));
    setWindowTitle(QStringLiteral("登录"));
    // CustomizeWindowHint with only WindowTitleHint asks for a title bar without the default title
    // bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(bbtnCancel, &QPushButton::clicked, this, &TLogFrm::bbtnCancelClick);
}

void TLogFrm::prepare()
{
    // The fix-up and the upgrade catch nothing: the general error report shows
    // the failure (the upgrade's names the step) and the rest of the preparation is
    // skipped. The upgrade's warnings are shown first, also when a later step failed.
    runReportingErrors(this, [this] {
        TemplateFixup::templateupdate();
        QStringList warnings;
        try {
            warnings = DataModule1->dbupdate();
        } catch (const Upgrade::StepError& e) {
            for (const QString& text : e.warnings())
                Dialogs::error(nullptr, text);
            throw;
        }
        for (const QString& text : warnings)
            Dialogs::error(nullptr, text);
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
    // The window is hidden before onLoggedIn runs; with no callback set, it simply stays hidden.
    hide();
    if (onLoggedIn)
        onLoggedIn();
}

void TLogFrm::tooManyFailures()
{
    Dialogs::error(this, QStringLiteral("密码输错超过三次，您将不能使用该系统!     "));
    Lifecycle::endProgram(0);
}
