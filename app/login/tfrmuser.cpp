/*
 * Operator list over the id, name and role columns of t_user. Add and edit pass their mode through
 * DataModule1, and for edit also the selected u_id, then run TfrmUserAddOrEdit modally and reload
 * the list whatever the outcome. Delete refuses when nothing is selected or when the row has the
 * technical role, and asks before removing. A DbError is logged and reported, and the list is not
 * reloaded.
 */
#include "app/login/tfrmuser.h"

#include "app/login/loginwidgets.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "app/login/operatorstore.h"
#include "app/login/tfrmuseraddoredit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace LoginWidgets;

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
    // Set before the dialog is built, because its constructor reads FormMode to choose between
    // adding and editing.
    DataModule1->FormMode = 0;
    TfrmUserAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmUser::editClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有可修改的记录选中!"));
        return;
    }
    DataModule1->FormMode = 1;
    // Also needed before construction, because edit mode loads the operator by this id inside the
    // constructor.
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
    // Compares the role text of the selected row, so only a row whose role is exactly
    // kTechnicalRole is refused.
    if (currentValue(QStringLiteral("qx")).toString() == kTechnicalRole) {
        Dialogs::info(this, QStringLiteral("超级用户权限的操作员不允许删除!"));
        return;
    }
    if (!Dialogs::askYesNo(this, QStringLiteral("确认要删除当前选中的操作员信息吗?")))
        return;
    try {
        OperatorStore::remove(currentValue(QStringLiteral("u_id")).toString());
        refresh();
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("删除当前操作员出错!"));
    }
}

void TfrmUser::closeEvent(QCloseEvent* e)
{
    // TfrmUserAddOrEdit treats every FormMode other than 1 as adding.
    DataModule1->FormMode = 9;
    ListWindow::closeEvent(e);
}
