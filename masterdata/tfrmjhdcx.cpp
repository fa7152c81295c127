/*
 * Query dialog for purchase orders. The user picks a date range and optionally one supplier and
 * one goods item; OK builds the SQL with named parameters, loads it into the grid and sets the
 * headings. The model formats cells through orderText, whose column numbers follow the select list
 * in bbtnOkClick. The grid stays empty until the first OK.
 */
#include "masterdata/tfrmjhdcx.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/money.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "masterdata/customers.h"
#include "masterdata/editwindow.h"
#include "masterdata/goods.h"
#include "masterdata/gridquery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Masterdata;

namespace {
// Columns 3 and 4 are price and quantity, shown with two decimals; column 6 is the order date; all
// other columns pass through unchanged.
QVariant orderText(int column, const QVariant& v)
{
    if (column == 3 || column == 4)
        return Money::fromVariant(v).toString2();
    if (column == 6)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v;
}

// Shared setup for both range ends: starts at today with a calendar popup.
QDateEdit* makeDate(QWidget* parent, const QString& name)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
} // namespace

TfrmJhdcx::TfrmJhdcx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmJhdcx"));
    setWindowTitle(kAppTitle + QStringLiteral("---进货单查询"));
    dtpQsrq = makeDate(this, QStringLiteral("dtpQsrq"));
    dtpZzrq = makeDate(this, QStringLiteral("dtpZzrq"));
    cbGys = new QComboBox(this);
    cbGys->setObjectName(QStringLiteral("cbGys"));
    cbPlu = new QComboBox(this);
    cbPlu->setObjectName(QStringLiteral("cbPlu"));
    keepNarrow(cbGys);
    keepNarrow(cbPlu);
    bbtnOk = FormParts::button(QStringLiteral("确定(&O)"), QStringLiteral("bbtnOk"), this);
    bbtnOk->setDefault(true);
    bbtnCancel = FormParts::button(QStringLiteral("退出(&C)"), QStringLiteral("bbtnCancel"), this);
    model_ = new FormattedQueryModel(orderText, this);
    dbgJhd = new QTableView(this);
    dbgJhd->setObjectName(QStringLiteral("dbgJhd"));
    dbgJhd->setModel(model_);
    dbgJhd->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgJhd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last column, the remarks, takes up the spare width.
    dbgJhd->horizontalHeader()->setStretchLastSection(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("起始日期："), dtpQsrq);
    form->addRow(QStringLiteral("终止日期："), dtpZzrq);
    form->addRow(QStringLiteral("供应商："), cbGys);
    form->addRow(QStringLiteral("单品名称："), cbPlu);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    FormParts::buttonRow(layout, {bbtnOk, bbtnCancel});
    layout->addWidget(dbgJhd);
    resize(820, 520);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmJhdcx::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Each entry shows "number name" and carries the number (0 for all).
    cbGys->addItem(QStringLiteral("所有供应商"), 0);
    // Index 0 is the unfiltered entry; bbtnOkClick filters only on indexes above 0.
    cbPlu->addItem(QStringLiteral("所有单品"), 0);
    try {
        for (const Customer& c : Customers::suppliers())
            cbGys->addItem(QString::number(c.id) + QLatin1Char(' ') + c.khmc, c.id);
        for (const Goods& g : GoodsStore::all())
            cbPlu->addItem(QString::number(g.pluid) + QLatin1Char(' ') + g.plumc, g.pluid);
    } catch (const DbError& e) {
        // On a database error the combos keep the unfiltered entry, so a query over all suppliers
        // and goods still works.
        Dialogs::error(this, e.text());
    }
    // Both combos start unfiltered, and both dates start at today.
    cbGys->setCurrentIndex(0);
    cbPlu->setCurrentIndex(0);
}

// 0 until the first query succeeds.
int TfrmJhdcx::rowCount() const { return model_->rowCount(); }

void TfrmJhdcx::bbtnOkClick()
{
    const bool oneSupplier = cbGys->currentIndex() > 0;
    const bool oneGoods = cbPlu->currentIndex() > 0;
    QString sql = QStringLiteral("select jhdxh, (select khmc from dm_khxx where id=j.gysbh) as gys, "
                                 "(select plumc from qy_blmx where pluid=j.pluid) as plumc, jhprice, jhsl, jsr, jhrq, bz "
                                 "from qy_jhd j where jhrq>=:qsrq and jhrq<=:zzrq");
    // Both bounds are inclusive: with both dates at today, only orders dated today match.
    QVariantMap params{{QStringLiteral("qsrq"), dtpQsrq->date()}, {QStringLiteral("zzrq"), dtpZzrq->date()}};
    // The ids are bound as parameters, not pasted into the SQL text.
    if (oneSupplier) {
        sql += QStringLiteral(" and gysbh=:gysbh");
        params.insert(QStringLiteral("gysbh"), cbGys->currentData().toInt());
    }
    if (oneGoods) {
        sql += QStringLiteral(" and pluid=:pluid");
        params.insert(QStringLiteral("pluid"), cbPlu->currentData().toInt());
    }
    sql += QStringLiteral(" order by jhdxh");
    // On failure the grid keeps no new headings and the dialog stays open.
    if (!loadGrid(model_, this, sql, params))
        return;
    const QStringList headers{QStringLiteral("单据编号"), QStringLiteral("供应商"), QStringLiteral("单品名称"),
                              QStringLiteral("进货价格"), QStringLiteral("进货数量"), QStringLiteral("经手人"),
                              QStringLiteral("进货日期"), QStringLiteral("备注")};
    // Headings are set by position and stop at the model's column count.
    for (int i = 0; i < headers.size() && i < model_->columnCount(); ++i)
        model_->setHeaderData(i, Qt::Horizontal, headers[i]);
}
