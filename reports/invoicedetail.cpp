/*
 * Builds and runs the invoice detail query over fp_zb, shows its rows through a model with
 * calculated display fields, totals the whole result separately and builds the printable report.
 * Criteria become a where clause and named parameters through queryOf or rangeQuery. open and
 * openNumberRange put that clause after one select with the household join. TotalsScan runs the
 * same clause with a narrower select through a SlicedScan, so the grid and its totals cover the
 * same rows. run and runNumberRange do both and wait for the totals. detailReport fetches every
 * model row and recounts its own summary from them.
 */
#include "reports/invoicedetail.h"

#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "reports/reportformat.h"
#include "reports/reportparts.h"
#include "reports/reportquery.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>

namespace InvoiceDetail {

namespace {
// The rows: %1 is where an index may be named for the order.
const QString kSelect = QStringLiteral(
    "select z.fpmc,z.fphm,z.kprq,z.fkhm,z.kpje,z.fpbz,z.jqbh,z.jqsj,"
    "case when z.fhbh is null or z.fhbh=0 then '本户' else coalesce(h.fhmc,'') end as fhbhstr,"
    "z.skm,z.fpdm,z.yfphm,z.kpr,z.skr,z.nsrmc "
    "from fp_zb z %1left join sys_fh h on h.nsrdjh=z.nsrdjh and h.fhbh=z.fhbh ");
// What the totals need of every row; amounts in ten-thousandths of a yuan.
const QString kTotalsSelect = QStringLiteral(
    "select z.fpbz,cast(round(z.kpje*10000) as bigint),z.fphm,z.kprq,z.fpdm from fp_zb z ");
// Indexes in the order of the rows (fpdm, fphm): for one taxpayer, with the columns the date and
// type conditions read; for every taxpayer.
const QString kTaxpayerOrderIndex = QStringLiteral("fp_zb_mx");
const QString kRangeOrderIndex = QStringLiteral("fp_zb_dmhm");
// Both ends of the date range are included. The fpbz pattern comes from flagPattern. coalesce lets
// a null payer match "%", which a bare null would not.
const QString kWhereByDate = QStringLiteral(
    "where z.nsrdjh=:nsrdjh and z.kprq between :qsrq and :zzrq  and z.fpbz like :fpbz "
    "and coalesce(z.fkhm,'') like :fkdwmc");
// Both ends of the number range are included. Payer and buyer name are matched as
// contains-patterns, and a null name counts as empty.
const QString kWhereByNumber = QStringLiteral(
    "where z.nsrdjh=:nsrdjh and z.fphm between :qshm and :zzhm  and coalesce(z.fkhm,'') like :fkdwmc "
    "and z.fpbz like :fpbz and coalesce(z.nsrmc,'') like :nsrmc");
// No taxpayer condition: every invoice whose number lies in the range, whoever issued it.
const QString kWhereRange = QStringLiteral("where z.fphm between :qshm and :zzhm ");
// The leading space is needed because the where clauses may end without one.
const QString kOrder = QStringLiteral(" order by z.fpdm,z.fphm");

// Ten captions, one for each grid column, in the order kSelect returns them.
const QStringList& titles()
{
    static const QStringList t{QStringLiteral("发票名称"), QStringLiteral("发票号码"), QStringLiteral("开票日期"),
                               QStringLiteral("付款单位名称"), QStringLiteral("开票金额"), QStringLiteral("发票类型"),
                               QStringLiteral("机器编号"), QStringLiteral("机器时间"), QStringLiteral("分户"),
                               QStringLiteral("税控防伪码")};
    return t;
}

// Rows in the statement's order; a large result on SQLite is read from the order index instead
// of being sorted, so the first screen comes at once.
void openWith(Model* model, const QString& where, const QVariantMap& params, const QString& orderIndex)
{
    // Left empty, %1 disappears and the statement reads "from fp_zb z left join".
    QString index;
    // "indexed by" is SQLite-only syntax and fails on a missing index, hence both checks.
    // ReportQuery::atLeast, run on the same from and where, decides whether the result is large
    // enough to be worth it.
    if (Db::engine() == DbEngine::SQLite && ReportQuery::indexExists(orderIndex)
        && ReportQuery::atLeast(QStringLiteral("fp_zb z ") + where, params))
        index = QStringLiteral("indexed by %1 ").arg(orderIndex);
    // arg is applied to kSelect alone before the where clause is appended, so the '%' patterns
    // never pass through arg.
    model->setQuery(ReportQuery::prepared(kSelect.arg(index) + where + kOrder, params));
    if (model->lastError().isValid())
        throw DbError(model->lastError().text());
}

// A where clause, its named parameters and the index whose order matches kOrder for it.
struct Query {
    QString where;
    QVariantMap params;
    QString orderIndex;
};

Query queryOf(const Criteria& c, const QString& taxpayerId)
{
    // An empty payer matches everything ("%"); otherwise "abc" becomes "%abc%". The payer is not
    // trimmed, unlike the buyer and the numbers.
    QVariantMap p{{QStringLiteral("nsrdjh"), taxpayerId},
                  {QStringLiteral("fpbz"), flagPattern(c.typeIndex)},
                  {QStringLiteral("fkdwmc"), c.payer.isEmpty() ? QStringLiteral("%")
                                                               : QStringLiteral("%") + c.payer + QStringLiteral("%")}};
    if (c.mode == Mode::ByDate) {
        p.insert(QStringLiteral("qsrq"), c.from);
        p.insert(QStringLiteral("zzrq"), c.to);
        return {kWhereByDate, p, kTaxpayerOrderIndex};
    }
    const QString buyer = c.buyer.trimmed();
    // Text that does not parse as a number gives 0, since validate only checks that the field is
    // not empty.
    p.insert(QStringLiteral("qshm"), c.firstNo.trimmed().toLongLong());
    p.insert(QStringLiteral("zzhm"), c.lastNo.trimmed().toLongLong());
    p.insert(QStringLiteral("nsrmc"), buyer.isEmpty() ? QStringLiteral("%") : QStringLiteral("%") + buyer + QStringLiteral("%"));
    return {kWhereByNumber, p, kTaxpayerOrderIndex};
}

// Same number bounds without a taxpayer, so it uses the index that covers every taxpayer.
Query rangeQuery(qint64 first, qint64 last)
{
    return {kWhereRange, {{QStringLiteral("qshm"), first}, {QStringLiteral("zzhm"), last}}, kRangeOrderIndex};
}
} // namespace

// Date mode checks only that the start is not after the end. Number mode checks only that both
// numbers are filled, start first, not their order or digits.
QString validate(const Criteria& c)
{
    if (c.mode == Mode::ByDate)
        return c.to < c.from ? QStringLiteral("起始日期不能大于终止日期!") : QString();
    if (c.firstNo.trimmed().isEmpty())
        return QStringLiteral("请填写起始号码!");
    if (c.lastNo.trimmed().isEmpty())
        return QStringLiteral("请填写终止号码!");
    return {};
}

// typeIndex 1 to 3 gives a prefix pattern such as "2%". Zero or any other value matches every
// flag.
QString flagPattern(int typeIndex)
{
    switch (typeIndex) {
    case 1: return QStringLiteral("1%");
    case 2: return QStringLiteral("2%");
    case 3: return QStringLiteral("3%");
    default: return QStringLiteral("%");
    }
}

// Compares exactly, so callers pass an already trimmed flag, as Model::fpbz does.
QString flagText(const QString& fpbz)
{
    if (fpbz == QLatin1String("1"))
        return QStringLiteral("正常票");
    if (fpbz == QLatin1String("2"))
        return QStringLiteral("退票");
    if (fpbz == QLatin1String("3"))
        return QStringLiteral("废票");
    return {};
}

void open(Model* model, const Criteria& c, const QString& taxpayerId)
{
    const Query q = queryOf(c, taxpayerId);
    openWith(model, q.where, q.params, q.orderIndex);
}

void openNumberRange(Model* model, qint64 first, qint64 last)
{
    const Query q = rangeQuery(first, last);
    openWith(model, q.where, q.params, q.orderIndex);
}

// The model gets its first rows at once. scan.finish() then reads every remaining slice before
// returning, so totals() is complete here.
Totals run(Model* model, const Criteria& c, const QString& taxpayerId)
{
    open(model, c, taxpayerId);
    TotalsScan scan;
    scan.start(c, taxpayerId);
    scan.finish();
    return scan.totals();
}

Totals runNumberRange(Model* model, qint64 first, qint64 last)
{
    openNumberRange(model, first, last);
    TotalsScan scan;
    scan.startNumberRange(first, last);
    scan.finish();
    return scan.totals();
}

// ---------------------------------------------------------------- totals

TotalsScan::TotalsScan(QObject* parent) : QObject(parent), scan_(new ReportQuery::SlicedScan(this))
{
    // Refunds are summed with the sign stored in the table, and abs makes the total positive
    // before listeners read it.
    connect(scan_, &ReportQuery::SlicedScan::finished, this, [this] {
        // Refunds are shown negated and summed; the total is then made positive again.
        totals_.refundAmount = totals_.refundAmount.abs();
        emit finished();
    });
}

void TotalsScan::start(const Criteria& c, const QString& taxpayerId)
{
    const Query q = queryOf(c, taxpayerId);
    startWith(q.where, q.params);
}

void TotalsScan::startNumberRange(qint64 first, qint64 last)
{
    const Query q = rangeQuery(first, last);
    startWith(q.where, q.params);
}

void TotalsScan::startWith(const QString& where, const QVariantMap& params)
{
    // Clears the totals and the date cache, so a restarted scan never mixes in the previous
    // result.
    totals_ = Totals{};
    lastRawDate_ = QVariant();
    lastDate_ = QDate();
    scan_->start(kTotalsSelect + where, params, [this](const QSqlQuery& r) {
        Totals& t = totals_;
        const QString fpbz = r.value(0).toString().trimmed();
        // Column 1 is kpje times 10000, rounded to an integer, so 12.3456 yuan arrives as 123456
        // units and no floating-point sum is made.
        const Money kpje = Money::fromUnits(r.value(1).toLongLong());
        // Voided invoices are counted without an amount. Any other flag is counted only in
        // t.count.
        if (fpbz == QLatin1String("1")) {
            ++t.normal;
            t.normalAmount += kpje;
        } else if (fpbz == QLatin1String("2")) {
            ++t.refund;
            t.refundAmount += kpje;
        } else if (fpbz == QLatin1String("3")) {
            ++t.voided;
        }
        const qint64 fphm = r.value(2).toLongLong();
        // Rows of one day follow each other: the date is read once for them.
        const QVariant rawDate = r.value(3);
        // Raw values are compared so that a run of equal dates is parsed once. The cache holds the
        // last parsed value across rows.
        if (rawDate != lastRawDate_) {
            lastRawDate_ = rawDate;
            lastDate_ = ReportFormat::toDate(rawDate);
        }
        const QDate kprq = lastDate_;
        const QString fpdm = r.value(4).toString();
        // t.count counts every row, whatever its flag, so the first row of any kind seeds the
        // ranges.
        if (t.count == 0) {
            t.firstNo = t.lastNo = fphm;
            t.firstDate = t.lastDate = kprq;
            t.lastCode = fpdm;
        } else {
            // The totals statement has no order by, so the first and last numbers are kept as
            // minimum and maximum rather than taken from the first and last rows read.
            t.firstNo = std::min(t.firstNo, fphm);
            t.lastNo = std::max(t.lastNo, fphm);
            // Invalid dates never widen the range. If the first row's date was invalid, the first
            // valid date replaces it.
            if (kprq.isValid() && (!t.firstDate.isValid() || kprq < t.firstDate))
                t.firstDate = kprq;
            if (kprq.isValid() && (!t.lastDate.isValid() || kprq > t.lastDate))
                t.lastDate = kprq;
            // String comparison: the greatest fpdm seen, which for equal-length codes is also the
            // numerically greatest.
            if (fpdm > t.lastCode)
                t.lastCode = fpdm;
        }
        ++t.count;
    });
}

void TotalsScan::finish() { scan_->finish(); }
void TotalsScan::cancel() { scan_->cancel(); }
bool TotalsScan::running() const { return scan_->running(); }

Qjjycx::Summary summaryOf(const Totals& t, const QString& taxpayerId)
{
    Qjjycx::Summary s;
    s.nsrdjh = taxpayerId;
    s.from = t.firstDate;
    s.to = t.lastDate;
    s.fpdm = t.lastCode;
    s.kjfs = t.normal;
    s.tpfs = t.refund;
    s.zffs = t.voided;
    s.kjje = t.normalAmount;
    s.tpje = t.refundAmount;
    s.sjyyje = t.turnover();
    // Eight digits with leading zeros, so 1234 becomes "00001234".
    s.fphmq = QString::asprintf("%.8lld", static_cast<long long>(t.firstNo));
    s.fphmz = QString::asprintf("%.8lld", static_cast<long long>(t.lastNo));
    return s;
}

// ---------------------------------------------------------------- model

Model::Model(QObject* parent) : TitledModel(titles(), parent) {}

// Trimmed so that a flag stored with surrounding spaces still equals "1", "2" or "3".
QString Model::fpbz(int row) const { return raw(row, ColFpbz).toString().trimmed(); }
QString Model::fpbzstr(int row) const { return flagText(fpbz(row)); }
QString Model::fhbhstr(int row) const { return raw(row, ColFhbh).toString(); }

// A null number gives an empty cell rather than a formatted zero.
QString Model::fphmstr(int row) const
{
    const QVariant v = raw(row, ColFphm);
    return v.isNull() ? QString() : InvoiceNumberText(v.toLongLong());
}

QVariant Model::kpjeact(int row) const
{
    const QVariant v = raw(row, ColKpje);
    if (v.isNull())
        return {};
    const Money m = Money::fromVariant(v);
    // The amount is returned as Money units. A refund is negated here, and a null amount stays
    // null (returned above).
    return QVariant::fromValue(fpbz(row) == QLatin1String("2") ? (-m).units() : m.units());
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // Five columns are formatted; the rest show the value exactly as the statement returned
        // it.
        switch (index.column()) {
        case ColFphm: return fphmstr(row);
        case ColKprq: return ReportFormat::dateText(raw(row, ColKprq));
        case ColKpje: {
            const QVariant v = kpjeact(row);
            return v.isNull() ? QString() : Money::fromUnits(v.toLongLong()).toString2();
        }
        case ColFpbz: return fpbzstr(row);
        case ColJqsj: return ReportFormat::dateTimeText(raw(row, ColJqsj));
        default: return raw(row, index.column());
        }
    // The colour follows the flag: refund red, normal blue, void magenta. Any other flag keeps the
    // view's default.
    case Qt::ForegroundRole: {
        const QString f = fpbz(row);
        if (f == QLatin1String("2"))
            return QBrush(QColor(255, 0, 0));
        if (f == QLatin1String("1"))
            return QBrush(QColor(0, 0, 255));
        if (f == QLatin1String("3"))
            return QBrush(QColor(255, 0, 255));
        return {};
    }
    case Qt::TextAlignmentRole:
        // Only the amount column is right-aligned; a null for the others leaves the default
        // alignment.
        if (index.column() == ColKpje)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        // Every other role is answered by QSqlQueryModel directly.
        return QSqlQueryModel::data(index, role);
    }
}

// ---------------------------------------------------------------- grid and status bar

void setUpGrid(QTableView* grid)
{
    // Hides ColFpdm through ColNsrmc, the columns after the ten shown in the grid.
    for (int c = GridColumns; c < ColumnCount; ++c)
        grid->setColumnHidden(c, true);
    ReportParts::setUpGrid(grid);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
}

void setUpStatusBar(QStatusBar* bar)
{
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 7; ++i) {
        // showTotals finds these labels by their names stbHjPanel0 to stbHjPanel6, so the names
        // must stay in step with it. The first panel, holding only "合计", is narrower.
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("stbHjPanel%1").arg(i));
        label->setMinimumWidth(i == 0 ? 50 : 130);
        bar->addWidget(label);
    }
    // The panels start with zero counts and amounts until a scan finishes.
    showTotals(bar, Totals{});
}

void showTotals(QStatusBar* bar, const Totals& t)
{
    const QStringList texts{QStringLiteral("合计"),
                            QStringLiteral("正常份数:%1").arg(t.normal),
                            QStringLiteral("退票份数:%1").arg(t.refund),
                            QStringLiteral("作废份数:%1").arg(t.voided),
                            QStringLiteral("正常金额:") + ReportFormat::currency(t.normalAmount),
                            QStringLiteral("退票金额:") + ReportFormat::currency(t.refundAmount),
                            QStringLiteral("实际营业额:") + ReportFormat::currency(t.turnover())};
    // A panel that cannot be found is skipped.
    for (int i = 0; i < texts.size(); ++i)
        if (auto* label = bar->findChild<QLabel*>(QStringLiteral("stbHjPanel%1").arg(i)))
            label->setText(texts[i]);
}

// ---------------------------------------------------------------- report

Report::BandedReport detailReport(Model* model, const QString& caption)
{
    // Fetches every row so that rowCount and the row numbers read by the column lambdas cover the
    // whole result, not just the rows loaded so far.
    model->fetchAll();
    Report::BandedReport r;
    r.caption = caption;
    r.page.orientation = QPageLayout::Landscape;
    r.page.marginMm = 10;
    r.page.fontFamily = QStringLiteral("宋体");
    r.page.pointSize = 9;

    Report::Cell title{QStringLiteral("发票明细数据"), Qt::AlignHCenter, true, 12, QStringLiteral("新宋体")};
    r.title << Report::Line{title}
            << Report::Line{{QStringLiteral("打印时间：") +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             Qt::AlignRight}};

    // Appends one report column. The width is a weight for the space left after each column's
    // widest text.
    const auto col = [&](const char* caption, double width, std::function<QString(int)> value,
                         Qt::Alignment align = Qt::AlignLeft) {
        r.columns << Report::Column{QString::fromUtf8(caption), width, align, std::move(value)};
    };
    // The lambdas hold the model pointer and read it while painting, so the model must outlive any
    // painting of the report.
    col("发票代码", 42, [model](int row) { return model->raw(row, ColFpdm).toString(); });
    col("发票号码", 20, [model](int row) { return model->fphmstr(row); });
    col("开票日期", 22, [model](int row) { return ReportFormat::dateText(model->raw(row, ColKprq)); });
    col("付款单位名称", 56, [model](int row) { return model->raw(row, ColFkhm).toString(); });
    col("开票金额", 24, [model](int row) {
        const QVariant v = model->kpjeact(row);
        return v.isNull() ? QString() : Money::fromUnits(v.toLongLong()).toString2();
    }, Qt::AlignRight);
    col("标志", 14, [model](int row) { return model->fpbzstr(row); });
    col("分户", 20, [model](int row) { return model->fhbhstr(row); });
    col("机器时间", 38, [model](int row) { return ReportFormat::dateTimeText(model->raw(row, ColJqsj)); });
    r.rowCount = model->rowCount();

    // SUM(zcfs), SUM(tpfs), SUM(zffs), sum(zcje), sum(tpje) over the detail rows.
    int zcfs = 0, tpfs = 0, zffs = 0;
    Money zcje, tpje;
    // The summary is recounted from the fetched rows, not taken from TotalsScan. It uses the raw
    // kpje, so refunds add with their stored sign.
    for (int row = 0; row < r.rowCount; ++row) {
        const QString f = model->fpbz(row);
        const Money kpje = Money::fromVariant(model->raw(row, ColKpje));
        if (f == QLatin1String("1")) {
            ++zcfs;
            zcje += kpje;
        } else if (f == QLatin1String("2")) {
            ++tpfs;
            tpje += kpje;
        } else if (f == QLatin1String("3")) {
            ++zffs;
        }
    }
    // Two lines of three cells each; the cells of a line share its width equally.
    r.summary << Report::Line{{QStringLiteral("正常份数：%1").arg(zcfs)},
                              {QStringLiteral("退票份数：%1").arg(tpfs)},
                              {QStringLiteral("废票份数：%1").arg(zffs)}}
              << Report::Line{{QStringLiteral("正常开票金额：") + zcje.toString2()},
                              {QStringLiteral("退票金额：") + tpje.toString2()},
                              {QStringLiteral("实际营业额：") + (zcje - tpje).toString2()}};
    return r;
}

} // namespace InvoiceDetail
