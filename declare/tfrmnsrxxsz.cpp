/*
 * Edits the current taxpayer's row in dj_nsrxx. The constructor builds one label and edit per
 * kColumns entry, keyed by column name in edits_, and loads the row. The first four columns are
 * read-only, and skr is hidden. OK writes back only the kEditable columns in one transaction, then
 * copies the stored row into DataModule1's session values. The card-info button reads UserInfo
 * from the device, keeps it in the session and opens TfrmNsrxx to show it.
 */
#include "declare/tfrmnsrxxsz.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "declare/declarerunner.h"
#include "declare/tfrmnsrxx.h"
#include "device/commands.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using FormParts::named;

namespace {
// One form row: the column name, its label text, and whether its edit is read-only.
struct Column {
    const char* name;
    const char* caption;
    bool readOnly;
};
// The order here is the order of the rows on screen.
const Column kColumns[] = {
    {"nsrmc", "纳税人名称：", true},     {"nsrsbh", "纳税人识别号：", true}, {"nsrbm", "纳税人编码：", true},
    {"zgfjdm", "主管分局代码：", true},  {"zgswjgmc", "主管分局名称：", false}, {"gsdjh", "工商登记号：", false},
    {"khyh", "开户银行：", false},       {"yhzh", "开户帐号：", false},       {"lxdz", "联系地址：", false},
    {"dhhm", "联系电话：", false},       {"skr", "收款人：", false},
};
// The columns the operator edits, in the order of the update statement.
const char* const kEditable[] = {"zgswjgmc", "gsdjh", "khyh", "yhzh", "lxdz", "dhhm", "skr"};

// The parameter is named nsrdjh but filters column nsrsbh; FormShow and reloadSession both bind
// the taxpayer id to it.
const QString kSelect = QStringLiteral("select * from dj_nsrxx where nsrsbh=:nsrdjh");
} // namespace

TfrmNsrxxSz::TfrmNsrxxSz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmNsrxxSz"));
    setWindowTitle(QStringLiteral("纳税人信息设置"));
    setModal(true);
    resize(560, 420);
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* grid = new QGridLayout(page);
    int row = 0;
    for (const Column& c : kColumns) {
        auto* label = new QLabel(QString::fromUtf8(c.caption), page);
        auto* e = new QLineEdit(page);
        // Object names are "dbe" plus the column, e.g. dbekhyh for khyh.
        e->setObjectName(QStringLiteral("dbe") + QString::fromLatin1(c.name));
        e->setReadOnly(c.readOnly);
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row, 1);
        ++row;
        edits_.insert(QString::fromLatin1(c.name), e);
        // skr is hidden, but it is still loaded and, through kEditable, still written back.
        if (qstrcmp(c.name, "skr") == 0) {
            label->hide();
            e->hide();
        }
    }
    // A stretch row after the last field keeps the fields at the top of the tab.
    grid->setRowStretch(row, 1);
    tabs->addTab(page, QStringLiteral("纳税人详细资料"));
    top->addWidget(tabs);

    auto* buttons = new QHBoxLayout;
    bbtnSkkxx = named(new QPushButton(QStringLiteral("税控卡信息"), this), "bbtnSkkxx");
    // autoDefault is off, so pressing Enter never triggers this button's device read.
    bbtnSkkxx->setAutoDefault(false);
    buttons->addWidget(bbtnSkkxx);
    top->addLayout(buttons);
    // OK and Cancel join the same row, after the card-info button.
    const FormParts::OkCancel b = FormParts::okCancelRow(this, buttons);
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmNsrxxSz::bbtnOkClick);
    connect(bbtnSkkxx, &QPushButton::clicked, this, &TfrmNsrxxSz::bbtnSkkxxClick);
    FormShow();
}

void TfrmNsrxxSz::FormShow()
{
    QSqlQuery q = Db::exec(kSelect, {{QStringLiteral("nsrdjh"), DataModule1->TaxpayerId}});
    // With no row found, every edit is emptied; found_ records the outcome.
    found_ = q.next();
    for (auto it = edits_.begin(); it != edits_.end(); ++it)
        it.value()->setText(found_ ? q.value(it.key()).toString() : QString());
}

void TfrmNsrxxSz::bbtnOkClick()
{
    QVariantMap p{{QStringLiteral("nsrdjh"), DataModule1->TaxpayerId}};
    QStringList sets;
    for (const char* col : kEditable) {
        const QString name = QString::fromLatin1(col);
        // Builds one assignment per column, e.g. "khyh=:khyh", joined by commas below.
        sets << name + QStringLiteral("=:") + name;
        p.insert(name, edits_.value(name)->text());
    }
    try {
        Db::transaction([&] {
            QSqlQuery q = Db::exec(QStringLiteral("update dj_nsrxx set ") + sets.join(QLatin1Char(',')) +
                                       QStringLiteral(" where nsrsbh=:nsrdjh"),
                                   p);
            // An update that matches no row is thrown as a DbError, so it reaches the same catch
            // as a database failure and the operator sees why.
            if (q.numRowsAffected() < 1)
                throw DbError(QStringLiteral("没有纳税人识别号为") + DataModule1->TaxpayerId +
                              QStringLiteral("的纳税人信息"));
        });
    } catch (const DbError& e) {
        Dialogs::info(this, QStringLiteral("纳税人信息保存失败!错误原因:\r\n") + e.text());
        return;
    }
    Dialogs::info(this, QStringLiteral("纳税人信息保存成功!"));
    // The session is reloaded only after a successful save, so it mirrors what is stored.
    reloadSession(DataModule1->TaxpayerId);
    accept();
}

void TfrmNsrxxSz::reloadSession(const QString& taxpayerId)
{
    QSqlQuery q = Db::exec(kSelect, {{QStringLiteral("nsrdjh"), taxpayerId}});
    // With no row, the session values are left as they were.
    if (!q.next())
        return;
    auto v = [&q](const char* col) { return q.value(QString::fromLatin1(col)); };
    TDataModule1& dm = *DataModule1;
    dm.TaxpayerId = v("nsrsbh").toString();
    dm.TaxpayerName = v("nsrmc").toString();
    dm.TaxOfficeCode = v("zgfjdm").toString();
    if (!v("zgswjgmc").isNull())
        dm.TaxOfficeName = v("zgswjgmc").toString();
    // A null column clears its value.
    dm.Bank = v("khyh").toString();
    dm.BankAccount = v("yhzh").toString();
    dm.Address = v("lxdz").toString();
    dm.Phone = v("dhhm").toString();
    dm.RegistrationNo = v("gsdjh").toString();
    dm.Payee = v("skr").toString();
}

void TfrmNsrxxSz::bbtnSkkxxClick()
{
    CUserInfoUpData cmd;
    // A nonzero return leaves UserInfo unchanged and opens no dialog.
    if (Declare::run(cmd, this) != 0)
        return;
    // At most the first 276 bytes are kept; a shorter record is kept whole.
    DataModule1->UserInfo = cmd.UserInfo.bytes().left(276);
    TfrmNsrxx frm(this);
    frm.exec();
}
