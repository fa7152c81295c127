/*
 * Builds trade summaries from fp_QjjyCx. A Model selects the row for one taxpayer and date range,
 * with interval or usage columns depending on its kind, and formats money and date cells for
 * display. The report builders read the same model through field(), which takes column names, to
 * fill the banded report's title lines, amount columns and summary row. The row count and the sums
 * come from the rows that open() fetched.
 */
#include "reports/tradesummary.h"

#include "core/db/database.h"
#include "core/db/money.h"
#include "core/helpers/helpers.h"
#include "reports/qjjycx.h"
#include "reports/reportformat.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace TradeSummary {

namespace {
bool isMoney(const QString& c)
{
    return c == QLatin1String("kjje") || c == QLatin1String("tpje") || c == QLatin1String("sjyyje");
}
bool isDate(const QString& c) { return c == QLatin1String("kprqq") || c == QLatin1String("kprqz"); }

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Turns the stored range text back into dates for the title line.
QString rangeText(const QString& dateRange)
{
    QDate from, to;
    Qjjycx::splitDateRange(dateRange, &from, &to);
    return QStringLiteral("开票日期：") + ReportFormat::dateText(from) + QStringLiteral(" 至 ") +
           ReportFormat::dateText(to);
}

// SUM of an integer column and FORMATNUMERIC('0.00', SUM) of a money column over the rows.
QString sum(Model* model, const QString& column)
{
    // Money columns are summed as Money and printed with two decimals; other columns are summed as
    // 64-bit integers, where a null or unknown column adds 0.
    if (isMoney(column)) {
        Money m;
        for (int row = 0; row < model->rowCount(); ++row)
            m += Money::fromVariant(model->field(row, column));
        return m.toString2();
    }
    qint64 n = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        n += model->field(row, column).toLongLong();
    return QString::number(n);
}

QString cellText(Model* model, int row, const QString& column)
{
    const QVariant v = model->field(row, column);
    // A null amount shows as empty text, not 0.00.
    if (isMoney(column))
        return v.isNull() ? QString() : Money::fromVariant(v).toString2();
    if (isDate(column))
        return ReportFormat::dateText(v);
    return v.toString();
}

// The summary under the amount columns: SUM(kjfs), SUM(zffs), SUM(tpfs) and the three money sums.
QStringList sums(Model* model)
{
    QStringList texts;
    // The order follows the report columns, whose counts go issued, voided, refunded, not the
    // model's issued, refunded, voided order.
    for (const char* column : {"kjfs", "zffs", "tpfs", "kjje", "tpje", "sjyyje"})
        texts << sum(model, QString::fromLatin1(column));
    return texts;
}

void addAmountColumns(Report::BandedReport& r, Model* model, bool withCode)
{
    struct Def { const char* caption; const char* column; double width; };
    QList<Def> defs;
    // Only the usage report adds the leading invoice code column.
    if (withCode)
        defs << Def{"发票代码", "fpdm", 50};
    defs << Def{"开票数", "kjfs", 20} << Def{"废票数", "zffs", 20} << Def{"退票数", "tpfs", 20}
         << Def{"正常开票额", "kjje", 30} << Def{"退票额", "tpje", 30} << Def{"实际营业额", "sjyyje", 30};
    for (const Def& d : defs) {
        const QString column = QString::fromLatin1(d.column);
        // The invoice code is left-aligned and the rest right-aligned; each cell reads the model
        // through the stored pointer and column name whenever the report asks for it.
        r.columns << Report::Column{QString::fromUtf8(d.caption), d.width,
                                    column == QLatin1String("fpdm") ? Qt::AlignLeft : Qt::AlignRight,
                                    [model, column](int row) { return cellText(model, row, column); }};
    }
    r.rowCount = model->rowCount();
}
} // namespace

Model::Model(Kind kind, QObject* parent) : QSqlQueryModel(parent), kind_(kind)
{
    // Interval rows are keyed by start and end date and usage rows by invoice code; the six count
    // and amount columns follow in both.
    if (kind == Kind::Interval) {
        columns_ = {QStringLiteral("kprqq"), QStringLiteral("kprqz")};
        titles_ = {QStringLiteral("开始日期"), QStringLiteral("终止日期")};
    } else {
        columns_ = {QStringLiteral("fpdm")};
        titles_ = {QStringLiteral("发票代码")};
    }
    columns_ << QStringLiteral("kjfs") << QStringLiteral("tpfs") << QStringLiteral("zffs") << QStringLiteral("kjje")
             << QStringLiteral("tpje") << QStringLiteral("sjyyje");
    titles_ << QStringLiteral("开具份数") << QStringLiteral("退票份数") << QStringLiteral("作废份数")
            << QStringLiteral("开具金额") << QStringLiteral("退票金额") << QStringLiteral("实际营业金额");
}

void Model::open(const QString& taxpayerId, const QString& dateRange)
{
    QDate from, to;
    Qjjycx::splitDateRange(dateRange, &from, &to);
    QSqlDatabase db = Db::connection();
    QSqlQuery q(db);
    // nsrdjh is selected after columns_, so it sits at index columns_.size(): 8 for the interval
    // kind and 7 for usage.
    const QString sql = QStringLiteral("select %1,nsrdjh from fp_QjjyCx where nsrdjh = :aQybm and kprqq = :aKprqQ "
                                       "and kprqz = :akprqz")
                            .arg(columns_.join(QLatin1Char(',')));
    // A failure to prepare or execute is thrown as DbError and leaves the previous query in the
    // model.
    if (!q.prepare(sql))
        throw DbError(q.lastError().text());
    q.bindValue(QStringLiteral(":aQybm"), taxpayerId);
    q.bindValue(QStringLiteral(":aKprqQ"), from);
    q.bindValue(QStringLiteral(":akprqz"), to);
    if (!q.exec())
        throw DbError(q.lastError().text());
    setQuery(std::move(q));
    // All rows are fetched, so rowCount and the sums cover the whole result and not only the first
    // batch.
    while (canFetchMore())
        fetchMore();
}

QVariant Model::field(int row, const QString& column) const
{
    // An unknown name gives -1 and therefore an invalid value.
    const int c = column == QLatin1String("nsrdjh") ? int(columns_.size()) : int(columns_.indexOf(column));
    if (c < 0)
        return {};
    return QSqlQueryModel::data(QSqlQueryModel::index(row, c), Qt::DisplayRole);
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QString column = columns_.value(index.column());
    // Only named columns are formatted; the trailing nsrdjh column has no entry in columns_ and is
    // shown as fetched.
    if (role == Qt::DisplayRole && !column.isEmpty()) {
        const QVariant v = QSqlQueryModel::data(index, role);
        if (isMoney(column))
            return v.isNull() ? QString() : Money::fromVariant(v).toString2();
        if (isDate(column))
            return ReportFormat::dateText(v);
        return v;
    }
    // Counts and amounts are right-aligned, from column 2 for the interval kind (after its two
    // dates) and from column 1 for usage.
    if (role == Qt::TextAlignmentRole && index.column() >= (kind_ == Kind::Interval ? 2 : 1))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QSqlQueryModel::data(index, role);
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titles_.value(section);
    return QSqlQueryModel::headerData(section, orientation, role);
}

Report::BandedReport intervalReport(Model* model, const QString& dateRange, const QString& taxpayerName,
                                    const QByteArray& userInfo)
{
    Report::BandedReport r;
    r.caption = QStringLiteral("区间交易统计表");
    r.page.orientation = QPageLayout::Portrait;
    r.page.fontFamily = QStringLiteral("Arial");
    r.page.pointSize = 8;
    // The taxpayer id is taken from the model's first row and is empty when there are no rows; the
    // card number is userInfo shown as hex through BytesToHex.
    r.title << Report::Line{{QStringLiteral("区间交易统计表"), Qt::AlignHCenter, true, 12}}
            << Report::Line{{rangeText(dateRange)}, {QStringLiteral("打印时间：") + now(), Qt::AlignRight}}
            << Report::Line{{QStringLiteral("企业信息"), Qt::AlignLeft, true}}
            << Report::Line{{QStringLiteral("单位名称 ") + taxpayerName},
                            {QStringLiteral("纳税人识别号 ") + model->field(0, QStringLiteral("nsrdjh")).toString()},
                            {QStringLiteral("税控卡编号 ") + BytesToHex(QByteArrayView(userInfo), 0, 16)}}
            << Report::Line{{QStringLiteral("营业数据汇总"), Qt::AlignLeft, true}};
    addAmountColumns(r, model, false);
    r.summaryLabel = QStringLiteral("合计");
    // The interval sums line up directly, because this report has no code column.
    r.summaryRow = sums(model);
    return r;
}

Report::BandedReport usageReport(Model* model, const QString& dateRange, const QString& taxpayerName,
                                 const QString& taxpayerId, const QString& firstNo, const QString& lastNo)
{
    Report::BandedReport r;
    r.caption = QStringLiteral("发票使用汇总统计表");
    r.page.orientation = QPageLayout::Landscape;
    r.page.fontFamily = QStringLiteral("Arial");
    r.page.pointSize = 8;
    r.title << Report::Line{{QStringLiteral("发票使用汇总统计表"), Qt::AlignHCenter, true, 12}}
            << Report::Line{{rangeText(dateRange)}, {QStringLiteral("打印时间：") + now(), Qt::AlignRight}}
            << Report::Line{{QStringLiteral("企业信息"), Qt::AlignLeft, true}}
            << Report::Line{{QStringLiteral("单位名称 ") + taxpayerName},
                            {QStringLiteral("纳税人识别号 ") + taxpayerId}}
            << Report::Line{{QStringLiteral("营业数据汇总"), Qt::AlignLeft, true},
                            {QStringLiteral("发票号码：") + firstNo + QStringLiteral(" 至 ") + lastNo}};
    addAmountColumns(r, model, true);
    r.summaryLabel = QStringLiteral("合计");
    // A leading empty cell puts the sums under the count and amount columns, past the invoice code
    // column.
    r.summaryRow = QStringList{QString()} + sums(model);
    return r;
}

} // namespace TradeSummary
