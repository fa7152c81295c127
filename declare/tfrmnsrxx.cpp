/*
 * Shows the taxpayer record held in DataModule1->UserInfo, decoded by RecordText::user, in fifteen
 * labelled fields with a close button. The fields are filled once, in the constructor, so a later
 * change to UserInfo shows only in a new dialog. The two version fields come from the session's
 * SoftwareVersion and from the file version of the program file.
 */
#include "declare/tfrmnsrxx.h"

#include "core/datamodule.h"
#include "core/helpers/helpers.h"
#include "core/widgets/formparts.h"
#include "declare/recordtext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmNsrxx::TfrmNsrxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmNsrxx"));
    setWindowTitle(QStringLiteral("纳税用户信息"));
    setModal(true);
    // Height 0 lets the layout's minimum size set the height, while the width starts at 520.
    resize(520, 0);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("当前纳税人信息"), this);
    auto* g = new QGridLayout(group);
    using FormParts::field;
    edtSkkbh = field(g, QStringLiteral("税控卡 编 号："), "edtSkkbh", group);
    edtSkkkl = field(g, QStringLiteral("税控卡 口 令："), "edtSkkkl", group);
    edtYyqyrq = field(g, QStringLiteral("应用启用日期："), "edtYyqyrq", group);
    edtYyyxrq = field(g, QStringLiteral("应用有效日期："), "edtYyyxrq", group);
    edtNsrmc = field(g, QStringLiteral("纳税人 名 称："), "edtNsrmc", group);
    edtNsrbm = field(g, QStringLiteral("纳税人 编 码："), "edtNsrbm", group);
    edtNsrsbh = field(g, QStringLiteral("纳税人识别号："), "edtNsrsbh", group);
    edtZgfjdm = field(g, QStringLiteral("主管分局代码："), "edtZgfjdm", group);
    edtSbfs = field(g, QStringLiteral("申 报 方 式："), "edtSbfs", group);
    edtKpjzrq = field(g, QStringLiteral("开票截止日期："), "edtKpjzrq", group);
    edtFpxe = field(g, QStringLiteral("发票开具限额："), "edtFpxe", group);
    edtFpyxe = field(g, QStringLiteral("开票当月限额："), "edtFpyxe", group);
    edtTpyxe = field(g, QStringLiteral("退票当月限额："), "edtTpyxe", group);
    edtRjbb = field(g, QStringLiteral("下层版本号："), "edtRjbb", group);
    edtKp = field(g, QStringLiteral("上层版本号："), "edtKp", group);
    top->addWidget(group);
    FormParts::closeButton(this, top);

    const RecordText::User u = RecordText::user(DataModule1->UserInfo);
    edtSkkbh->setText(u.cardNo);
    // The card password is a secret: shown as asterisks only.
    edtSkkkl->setEchoMode(QLineEdit::Password);
    edtSkkkl->setText(u.cardPassword);
    edtYyqyrq->setText(u.startDate);
    edtYyyxrq->setText(u.expiryDate);
    edtNsrmc->setText(u.name);
    edtNsrbm->setText(u.code);
    edtNsrsbh->setText(u.id);
    edtZgfjdm->setText(u.taxOffice);
    // A set userCard flag shows as user card; anything else shows as other.
    edtSbfs->setText(u.userCard ? QStringLiteral("用户卡") : QStringLiteral("其他"));
    edtKpjzrq->setText(u.deadline);
    edtFpxe->setText(u.singleLimit);
    edtFpyxe->setText(u.monthLimit);
    edtTpyxe->setText(u.refundLimit);
    edtRjbb->setText(DataModule1->SoftwareVersion);
    // The file version is shown with a V prefix.
    edtKp->setText(QStringLiteral("V") + FileVersionText(QStringLiteral("invdesk.exe")));
    // setText leaves the cursor at the end, so long values would show their tail; moving it to 0
    // shows each value from its start.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
}
