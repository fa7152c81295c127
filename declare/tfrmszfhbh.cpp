/*
 * A modal dialog that lists the households of table sys_fh and makes the selected one current. The
 * constructor builds the list and fills it at once through FormShow. The OK handler writes the
 * chosen number to the HouseholdNo setting first, then copies it into DataModule1 and closes.
 */
#include "declare/tfrmszfhbh.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/db/settingkeys.h"
#include "core/widgets/formparts.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using FormParts::named;

TfrmSzfhbh::TfrmSzfhbh(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSzfhbh"));
    setWindowTitle(QStringLiteral("设置分户编号"));
    setModal(true);
    resize(520, 360);
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    lvMain = named(new QTreeWidget(tabs), "lvMain");
    lvMain->setRootIsDecorated(false);
    lvMain->setHeaderLabels({QStringLiteral("分户编号"), QStringLiteral("分户中文名称")});
    lvMain->setColumnWidth(0, 80);
    lvMain->setColumnWidth(1, 400);
    lvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMain->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabs->addTab(lvMain, QStringLiteral("设置当前分户编号"));
    top->addWidget(tabs);
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top);
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSzfhbh::bbtnOkClick);
    // Loading happens at construction, so rows added to sys_fh later appear only in a newly
    // created dialog.
    FormShow();
}

void TfrmSzfhbh::FormShow()
{
    // Clearing first keeps a repeated FormShow call from duplicating rows.
    lvMain->clear();
    QSqlQuery q = Db::exec(QStringLiteral("select * from sys_fh"));
    while (q.next())
        new QTreeWidgetItem(lvMain, {q.value(QStringLiteral("fhbh")).toString(), q.value(QStringLiteral("fhmc")).toString()});
}

void TfrmSzfhbh::bbtnOkClick()
{
    QTreeWidgetItem* item = lvMain->currentItem();
    // A current item that is not selected is treated as no choice, so the button does nothing.
    if (!item || !item->isSelected())
        return;
    const QString number = item->text(0);
    // The setting is written before DataModule1 changes, so a DbError leaves both the stored and
    // in-memory numbers as they were and keeps the dialog open.
    try {
        Settings::write(SettingKey::HouseholdNo, number);
    } catch (const DbError& e) {
        Dialogs::error(this, QStringLiteral("设置当前分户编号失败!错误原因:\r\n") + e.text());
        return;
    }
    Dialogs::info(this, QStringLiteral("设置当前分户编号成功!"));
    // Text that is not a number becomes 0. Larger values keep only their low 16 bits; for example,
    // "70000" becomes 4464.
    DataModule1->HouseholdNo = quint16(number.toInt());
    accept();
}
