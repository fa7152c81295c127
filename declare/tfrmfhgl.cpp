/*
 * Lists the households (sys_fh rows) of the current taxpayer in a grid, where only the name column
 * can be edited, and saves the changed names. Each name item also stores its name as loaded, under
 * kLoadedName. OK compares that with the current text and updates only the rows that differ, all
 * inside one Db::transaction. After a successful save the stored names are reset to the saved
 * text, so the next comparison starts from what is in the database.
 */
#include "declare/tfrmfhgl.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using FormParts::named;

namespace {
// A custom role past Qt::UserRole, so the loaded name never clashes with the display text.
constexpr int kLoadedName = Qt::UserRole + 1;
}

TfrmFhgl::TfrmFhgl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFhgl"));
    setWindowTitle(QStringLiteral("分户管理"));
    setModal(true);
    resize(600, 360);
    auto* top = new QVBoxLayout(this);
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("分户编号"), QStringLiteral("分户中文名称")});
    dbgFh = named(new QTableView(this), "dbgFh");
    dbgFh->setModel(model_);
    dbgFh->verticalHeader()->setVisible(false);
    dbgFh->setColumnWidth(1, 448);
    // Any trigger opens an editor; the number cells are blocked item by item instead.
    dbgFh->setEditTriggers(QAbstractItemView::AllEditTriggers);
    top->addWidget(dbgFh);
    const FormParts::OkCancel b = FormParts::okCancelRow(this, top);
    bbtnOk = b.ok;
    bbtnCancel = b.cancel;
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmFhgl::bbtnOkClick);
    // The rows are loaded once, at construction.
    FormShow();
}

void TfrmFhgl::FormShow()
{
    // Old rows are removed first, so calling FormShow again reloads the list rather than appending
    // to it.
    model_->removeRows(0, model_->rowCount());
    QSqlQuery q = Db::exec(QStringLiteral("select * from sys_fh where nsrdjh=:nsrdjh order by fhbh"),
                           {{QStringLiteral("nsrdjh"), DataModule1->TaxpayerId}});
    while (q.next()) {
        auto* number = new QStandardItem(q.value(QStringLiteral("fhbh")).toString());
        // The household number is the key of the update statement, so it stays fixed.
        number->setEditable(false);
        number->setTextAlignment(Qt::AlignCenter);
        const QString fhmc = q.value(QStringLiteral("fhmc")).toString();
        auto* name = new QStandardItem(fhmc);
        name->setData(fhmc, kLoadedName);
        model_->appendRow({number, name});
    }
}

void TfrmFhgl::bbtnOkClick()
{
    // An edit still open in the grid counts.
    if (QWidget* editor = dbgFh->focusWidget(); editor && editor != dbgFh)
        QMetaObject::invokeMethod(dbgFh, "commitData", Q_ARG(QWidget*, editor));
    try {
        Db::transaction([&] {
            for (int r = 0; r < model_->rowCount(); ++r) {
                QStandardItem* name = model_->item(r, 1);
                // Unchanged rows send no statement.
                if (name->text() == name->data(kLoadedName).toString())
                    continue;
                Db::exec(QStringLiteral("update sys_fh set fhmc=:fhmc where nsrdjh=:nsrdjh and fhbh=:fhbh"),
                         {{QStringLiteral("fhmc"), name->text()},
                          {QStringLiteral("nsrdjh"), DataModule1->TaxpayerId},
                          {QStringLiteral("fhbh"), model_->item(r, 0)->text().toInt()}});
            }
        });
    } catch (const DbError& e) {
        // On failure the dialog stays open and the loaded names stay untouched, so the same edits
        // can be saved again.
        Dialogs::error(this, QStringLiteral("分户信息保存失败!错误原因:\r\n") + e.text());
        return;
    }
    // The new baseline for later comparisons.
    for (int r = 0; r < model_->rowCount(); ++r)
        model_->item(r, 1)->setData(model_->item(r, 1)->text(), kLoadedName);
    Dialogs::info(this, QStringLiteral("分户信息保存成功!"));
    accept();
}
