/*
 * Dialog that checks an invoice's authenticity with the tax server. The form holds digit fields of
 * fixed lengths, a date defaulting to today and an amount field limited by a pattern. bbtnOkClick
 * checks that the fields are filled and builds the query before any server contact. It then
 * authenticates, sends the query and shows the verdict as information or as an error, depending on
 * verdictIsGenuine, before closing the session.
 */
#include "net/tfrmfpjb.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "net/bodies.h"
#include "net/netforms.h"
#include "net/netwindow.h"
#include "net/session.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmFpjb::TfrmFpjb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFpjb"));
    setWindowTitle(QStringLiteral("网上报税--发票真伪鉴别"));

    GroupBox1 = new QGroupBox(QStringLiteral("发票真伪鉴别信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edtNsrbm = Net::makeDigitEdit(GroupBox1, QStringLiteral("edtNsrbm"), 16);
    edtJqbh = Net::makeDigitEdit(GroupBox1, QStringLiteral("edtJqbh"), 16);
    edtFpdm = Net::makeDigitEdit(GroupBox1, QStringLiteral("edtFpdm"), 12);
    edtFphm = Net::makeDigitEdit(GroupBox1, QStringLiteral("edtFphm"), 8);
    Net::formatNumberOnLeave(edtFphm);
    dtpRq = new QDateEdit(QDate::currentDate(), GroupBox1);
    dtpRq->setObjectName(QStringLiteral("dtpRq"));
    dtpRq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpRq->setCalendarPopup(true);
    edtKpje = new QLineEdit(GroupBox1);
    edtKpje->setObjectName(QStringLiteral("edtKpje"));
    // Accepts up to eight digits with an optional point and up to two decimals. For example,
    // "12345678.90" is accepted, while "1.234" and "123456789" are not.
    edtKpje->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}(\\.[0-9]{0,2})?")), edtKpje));
    edtSkm = Net::makeDigitEdit(GroupBox1, QStringLiteral("edtSkm"), 20);
    auto* form = new QFormLayout(GroupBox1);
    form->addRow(QStringLiteral("纳税人编码："), edtNsrbm);
    form->addRow(QStringLiteral("机器编号："), edtJqbh);
    form->addRow(QStringLiteral("发票代码："), edtFpdm);
    form->addRow(QStringLiteral("发票号码："), edtFphm);
    form->addRow(QStringLiteral("开票日期："), dtpRq);
    form->addRow(QStringLiteral("开票金额："), edtKpje);
    form->addRow(QStringLiteral("发票税控码："), edtSkm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    const FormParts::OkCancel buttons = FormParts::okCancelRow(this, layout, QStringLiteral("验证(&O)"));
    bbtnOk = buttons.ok;
    bbtnCancel = buttons.cancel;

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmFpjb::bbtnOkClick);
}

int TfrmFpjb::Disconnect()
{
    return Net::CloseServerSession(this);
}

void TfrmFpjb::bbtnOkClick()
{
    const Net::RoadGuard road(this);
    // Checked in table order, with blanks trimmed. The first empty field stops the check with its
    // prompt. The date has no entry because a date edit always holds a value.
    const struct {
        QLineEdit* edit;
        const char* prompt;
    } required[] = {
        {edtNsrbm, "请填写纳税人编码!"}, {edtJqbh, "请填写机器编号!"}, {edtFpdm, "请填写发票代码!"},
        {edtFphm, "请填写发票号码!"},   {edtKpje, "请填写开票金额!"}, {edtSkm, "请填写发票税控码!"},
    };
    for (const auto& r : required)
        if (r.edit->text().trimmed().isEmpty()) {
            Dialogs::info(this, QString::fromUtf8(r.prompt));
            return;
        }
    QByteArray query;
    try {
        // The number is passed trimmed through toUInt, which gives 0 for text that is not a
        // number. A BsException here stops the click before authentication, so bad input never
        // reaches the server.
        query = Net::authenticityQuery(edtNsrbm->text(), edtJqbh->text(), edtFpdm->text(),
                                       edtFphm->text().trimmed().toUInt(), dtpRq->date(), edtKpje->text(),
                                       edtSkm->text());
    } catch (const BsException& e) {
        Dialogs::info(this, e.message());
        return;
    }

    if (!Net::authenticateOrWarn(this))
        return;
    CInvoiceAuthenticityData check;
    check.Query.assign(query);
    Net::stampSession(check);
    // A transport failure shows its text as an error. Otherwise the verdict text is shown, as
    // information when genuine and as an error when not.
    if (Net::runNetCommand(&check, this) != 0)
        Dialogs::error(this, check.ErrorText);
    else if (Net::verdictIsGenuine(check.Verdict))
        Dialogs::info(this, check.Verdict);
    else
        Dialogs::error(this, check.Verdict);
    // Runs after all three outcomes, so each check opens and closes its own session.
    Disconnect();
}
