/*
 * Operator switch built on OperatorPrompt: the constructor wires cancel to reject and builds the
 * form at once with FormCreate. On success loggedIn writes the new id, name and role into
 * DataModule1 before emitting operatorChanged, so listeners read a complete operator, and then
 * accepts. Too many failures show an error and reject, which leaves the current operator in place.
 */
#include "app/login/tfrmqhyh.h"

#include "core/lifecycle.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "app/login/operatorstore.h"
#include "core/errorreport.h"
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
