/*
 * Builds the sales list: invoice lines joined to their sales invoice, tax item name and stored
 * invoice, shown through Model and summed by a separate scan. open() builds the conditions with
 * queryOf(), loads the category cache and sets the model's query. startTotal() runs the same
 * conditions with kTotalSelect through a SlicedScan, and run() does both and finishes the scan at
 * once. Model turns raw columns into grid text, signing amount and quantity by the stored
 * invoice's flag. salesReport() fetches every row and lays them out for printing.
 */
#include "reports/saleslist.h"

#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "reports/reportformat.h"
#include "reports/reportquery.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace SalesList {

namespace {
// The lines with their tax item name and stored invoice joined in.
const QString kSelect = QStringLiteral(
    "select 0 as xh,a.fphm,b.xmmc,'' as blstr,a.kpr,t.jyxmzwmc as smstr,a.kprq,a.fkhm,b.sl,b.je as jeshow,b.dj,"
    "b.je,z.fpbz as zbfpbz,case when z.fphm is null then 0 else 1 end as zbfound "
    "from fp_xsfp a inner join fp_items b on a.nsrdjh=b.nsrdjh and a.fpdm=b.fpdm and a.fphm=b.fphm "
    "left join fp_qyyphd t on t.szsmsyh=b.sm "
    "left join fp_zb z on z.nsrdjh=:zbnsrdjh and z.fpdm=b.fpdm and z.fphm=b.fphm ");
// Every line's amount as booked, in ten-thousandths of a yuan, for the total.
const QString kTotalSelect = QStringLiteral(
    "select case when z.fphm is null then 0 when z.fpbz='2' then -cast(round(b.je*10000) as bigint) "
    "else cast(round(b.je*10000) as bigint) end "
    "from fp_xsfp a inner join fp_items b on a.nsrdjh=b.nsrdjh and a.fpdm=b.fpdm and a.fphm=b.fphm "
    "left join fp_zb z on z.nsrdjh=:zbnsrdjh and z.fpdm=b.fpdm and z.fphm=b.fphm ");
// Only lines with a positive amount are kept. Both selects also bind :zbnsrdjh for the
// stored-invoice join, and queryOf() supplies it.
const QString kWhere = QStringLiteral(
    "where a.nsrdjh=:nsrdjh and a.fkhm like :fkhm and b.xmmc like :xmmc and je>0");
// The end day counts whole: issue times on it are before the next day.
const QString kWhereDates = QStringLiteral(" and a.kprq>=:qsrq and a.kprq<:zzrq");
// The same, not served by the date index (SQLite): a large result then comes in a.fphm order
// from the number index instead of being sorted.
const QString kWhereDatesOrdered = QStringLiteral(" and +a.kprq>=:qsrq and +a.kprq<:zzrq");
// Ordering by a.fphm lets the SQLite plan chosen in open() read a large range in number-index
// order without a full sort.
const QString kOrder = QStringLiteral(" order by a.fphm");

const QStringList& titles()
{
    // Titles follow the Column enum order. The hidden columns from ColRawJe on have no title, and
    // headerData() gives an empty value for them.
    static const QStringList t{QStringLiteral("序号"),     QStringLiteral("发票号码"), QStringLiteral("商品名称"),
                               QStringLiteral("所属部类"), QStringLiteral("开票人"),   QStringLiteral("税目名称"),
                               QStringLiteral("开票日期"), QStringLiteral("付款单位名称"), QStringLiteral("数量"),
                               QStringLiteral("金额"),     QStringLiteral("单价")};
    return t;
}

// Goods name -> category name: the first goods row of a name gives blh, qy_blwh its name.
QHash<QString, QString> loadCategories()
{
    QHash<QString, QString> map;
    // Rows come in pluid order and only the first occurrence of a name is kept, so with duplicate
    // goods names the lowest pluid's category wins. A goods row without a matching category maps
    // to empty text.
    QSqlQuery q = ReportQuery::prepared(
        QStringLiteral("select m.plumc,w.blmc from qy_blmx m left join qy_blwh w on w.blh=m.blh order by m.pluid"), {});
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!map.contains(name))
            map.insert(name, q.value(1).toString());
    }
    return map;
}
} // namespace

QString validate(const Criteria& c)
{
    // This is checked only when filtering by date; equal dates pass and cover a single day.
    if (c.byDate && c.from > c.to)
        return QStringLiteral("截止日期必须大于起始日期!");
    return {};
}

Model::Model(QObject* parent) : TitledModel(titles(), parent) {}

namespace {
bool isRefund(const Model& m, int row)
{
    // A line counts as a refund only when a stored invoice was joined (zbfound 1) and its trimmed
    // flag is "2".
    return m.raw(row, ColZbFound).toInt() != 0 && m.raw(row, ColZbFpbz).toString().trimmed() == QLatin1String("2");
}
} // namespace

Money Model::jeright(int row) const
{
    // Without a stored invoice a line books nothing, so a default Money is returned instead of the
    // line amount.
    if (raw(row, ColZbFound).toInt() == 0)
        return {};
    const Money je = Money::fromVariant(raw(row, ColRawJe));
    return isRefund(*this, row) ? -je : je;
}

QString Model::quantity(int row) const
{
    // For refunds the sign flips as text: "-3" becomes "3", "3" becomes "-3", and "0" stays
    // unsigned. Empty text and non-refund lines are returned unchanged.
    const QString sl = raw(row, ColSl).toString().trimmed();
    if (sl.isEmpty() || !isRefund(*this, row))
        return sl;
    if (sl.startsWith(QLatin1Char('-')))
        return sl.mid(1);
    bool ok = false;
    return sl.toDouble(&ok) == 0 && ok ? sl : QLatin1Char('-') + sl;
}

QString Model::text(int row, int column) const
{
    switch (column) {
    case ColXh: return QString::number(row + 1);
    case ColFphm: {
        const QVariant v = raw(row, ColFphm);
        // A null invoice number shows as empty rather than as a formatted zero.
        return v.isNull() ? QString() : InvoiceNumberText(v.toLongLong());
    }
    // The category is looked up by goods name in the cache set by open(); an unknown name shows
    // empty.
    case ColBl: return categories_.value(raw(row, ColXmmc).toString());
    case ColKprq: return ReportFormat::dateText(raw(row, ColKprq));
    case ColSl: return quantity(row);
    case ColJe: return jeright(row).toString2();
    case ColDj: {
        const QVariant v = raw(row, ColDj);
        return v.isNull() ? QString() : Money::fromVariant(v).toString2();
    }
    default: return raw(row, column).toString();
    }
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // Quantity, amount and price are right aligned; other roles fall back to the query model.
    if (role == Qt::TextAlignmentRole && (index.column() == ColSl || index.column() == ColJe || index.column() == ColDj))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QSqlQueryModel::data(index, role);
}

namespace {
struct Query {
    QString where;
    QVariantMap params;
};

Query queryOf(const Criteria& c, const QString& taxpayerId)
{
    // The payer matches anywhere in the name, the goods only as a prefix. The taxpayer id binds
    // both the invoice filter and the stored-invoice join.
    Query q{kWhere,
            {{QStringLiteral("nsrdjh"), taxpayerId},
             {QStringLiteral("zbnsrdjh"), taxpayerId},
             {QStringLiteral("fkhm"), QStringLiteral("%") + c.payer + QStringLiteral("%")},
             {QStringLiteral("xmmc"), c.goods + QStringLiteral("%")}}};
    if (c.byDate) {
        q.where += kWhereDates;
        q.params.insert(QStringLiteral("qsrq"), c.from);
        // The end bound is the day after `to` with a strict <, so issue times up to the end of
        // that day are included.
        q.params.insert(QStringLiteral("zzrq"), c.to.addDays(1));
    }
    return q;
}
} // namespace

void open(Model* model, const Criteria& c, const QString& taxpayerId)
{
    Query q = queryOf(c, taxpayerId);
    // Many invoices in the range: their lines in a.fphm order from the number index.
    if (c.byDate && Db::engine() == DbEngine::SQLite
        && ReportQuery::atLeast(QStringLiteral("fp_xsfp a where a.nsrdjh=:nsrdjh") + kWhereDates,
                                {{QStringLiteral("nsrdjh"), taxpayerId},
                                 {QStringLiteral("qsrq"), q.params.value(QStringLiteral("qsrq"))},
                                 {QStringLiteral("zzrq"), q.params.value(QStringLiteral("zzrq"))}}))
        q.where.replace(kWhereDates, kWhereDatesOrdered);
    // Categories are reloaded on each open and set before setQuery(), so the first rows shown
    // already find theirs.
    model->setCategories(loadCategories());
    model->setQuery(ReportQuery::prepared(kSelect + q.where + kOrder, q.params));
    // The model reports a failed query through lastError() rather than by throwing, so it is
    // turned into DbError here.
    if (model->lastError().isValid())
        throw DbError(model->lastError().text());
}

void startTotal(ReportQuery::SlicedScan* scan, Totals* totals, const Criteria& c, const QString& taxpayerId)
{
    const Query q = queryOf(c, taxpayerId);
    *totals = Totals{};
    scan->start(kTotalSelect + q.where, q.params, [totals](const QSqlQuery& r) {
        ++totals->count;
        // The total query already signs each amount and scales it to ten-thousandths: a refund
        // line of 12.5 arrives as -125000.
        totals->amount += Money::fromUnits(r.value(0).toLongLong());
    });
}

Totals run(Model* model, const Criteria& c, const QString& taxpayerId)
{
    open(model, c, taxpayerId);
    ReportQuery::SlicedScan scan;
    Totals t;
    startTotal(&scan, &t, c, taxpayerId);
    // finish() reads the whole result now, so the totals are complete on return. A DbError from
    // either query reaches the caller.
    scan.finish();
    return t;
}

QString resultLine(const Totals& t)
{
    return QStringLiteral("共%1条记录   共计开票金额:").arg(t.count) + ReportFormat::currency(t.amount);
}

QStringList goodsByInitials(const QString& initials)
{
    QStringList names;
    // Only plumc is read, by name, and the initials match as a prefix of pyjm.
    QSqlQuery q = Db::exec(QStringLiteral("select * from qy_blmx where pyjm like :pyjm"),
                           {{QStringLiteral("pyjm"), initials + QStringLiteral("%")}});
    while (q.next())
        names << q.value(QStringLiteral("plumc")).toString();
    return names;
}

QStringList allGoods()
{
    QStringList names;
    QSqlQuery q = Db::exec(QStringLiteral("select * from qy_blmx"));
    while (q.next())
        names << q.value(QStringLiteral("plumc")).toString();
    return names;
}

Report::BandedReport salesReport(Model* model)
{
    // All rows are fetched first, so rowCount() and the total cover the whole result, not just
    // what the view had loaded.
    model->fetchAll();
    Report::BandedReport r;
    r.caption = QStringLiteral("销售清单");
    r.page.orientation = QPageLayout::Landscape;
    r.page.marginMm = 10;
    r.page.fontFamily = QStringLiteral("宋体");
    r.page.pointSize = 9;
    r.title << Report::Line{{QStringLiteral("销售清单"), Qt::AlignHCenter, true, 12}}
            << Report::Line{{QStringLiteral("打印时间：") +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             Qt::AlignRight}};
    struct Def { const char* caption; int column; double width; bool right; };
    // The printed order puts price before amount, unlike the grid's column order.
    const Def defs[] = {{"序号", ColXh, 12, false},      {"发票号码", ColFphm, 20, false},
                        {"商品名称", ColXmmc, 40, false}, {"所属部类", ColBl, 26, false},
                        {"开票人", ColKpr, 18, false},    {"税目名称", ColSm, 26, false},
                        {"开票日期", ColKprq, 22, false}, {"付款单位名称", ColFkhm, 50, false},
                        {"数量", ColSl, 16, true},        {"单价", ColDj, 20, true},
                        {"金额", ColJe, 22, true}};
    for (const Def& d : defs) {
        // column is copied so that each lambda holds its own value. The lambdas keep model, which
        // must live as long as the report is rendered.
        const int column = d.column;
        r.columns << Report::Column{QString::fromUtf8(d.caption), d.width,
                                    d.right ? Qt::AlignRight : Qt::AlignLeft,
                                    [model, column](int row) { return model->text(row, column); }};
    }
    r.rowCount = model->rowCount();
    Money total;
    // The summary adds jeright() row by row, matching the booked amounts in the amount column.
    for (int row = 0; row < r.rowCount; ++row)
        total += model->jeright(row);
    r.summary << Report::Line{{QStringLiteral("销售金额合计：") + total.toString2(), Qt::AlignRight}};
    return r;
}

} // namespace SalesList
