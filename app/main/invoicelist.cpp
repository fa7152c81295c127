#include "app/main/invoicelist.h"

#include "core/db/database.h"
#include "core/db/money.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QSqlRecord>

namespace InvoiceList {

namespace {
const QString kSqlByDate = QStringLiteral(
    "select * from fp_zb where nsrdjh=:nsrdjh and kprq>=:qsrq and kprq<=:zzrq and fpbz like :fpbz order by jqsj DESC");
const QString kSqlByNumber = QStringLiteral(
    "select * from fp_zb where nsrdjh=:nsrdjh and fphm between :qshm and :zzhm  and fpbz like :fpbz order by jqsj DESC");

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// Values repeated on many rows share one string.
class Interner {
public:
    QString operator()(const QString& s)
    {
        auto it = pool_.constFind(s);
        if (it != pool_.constEnd())
            return *it;
        pool_.insert(s, s);
        return s;
    }
private:
    QHash<QString, QString> pool_;
};
} // namespace

QString validate(const Criteria& c)
{
    if (c.mode == Mode::ByDate) {
        if (c.to < c.from)
            return QStringLiteral("起始日期不能大于终止日期!");
        return {};
    }
    if (c.firstNo.trimmed().isEmpty())
        return QStringLiteral("请填写起始号码!");
    if (c.lastNo.trimmed().isEmpty())
        return QStringLiteral("请填写终止号码!");
    return {};
}

QString flagPattern(int typeIndex)
{
    switch (typeIndex) {
    case 1: return QStringLiteral("1%");
    case 2: return QStringLiteral("2%");
    case 3: return QStringLiteral("3%");
    default: return QStringLiteral("%");
    }
}

QString formatNumber(qint64 n) { return QString::asprintf("%-.8lld", static_cast<long long>(n)); }

QString normaliseNumberText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? formatNumber(n) : t;
}

QString machineNoCell(const QString& jqbh) { return (QStringLiteral("0000") + jqbh).right(12); }

QString dateTimeText(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDate monthEnd(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

const QStringList& columnTitles()
{
    static const QStringList t{QStringLiteral("序号"),     QStringLiteral("分户编号"), QStringLiteral("发票名称"),
                               QStringLiteral("发票号码"), QStringLiteral("发票标志"), QStringLiteral("开票时间"),
                               QStringLiteral("开票金额"), QStringLiteral("对方单位"), QStringLiteral("原发票号码"),
                               QStringLiteral("机器编号"), QStringLiteral("发票代码"), QStringLiteral("税控码")};
    return t;
}

const QVector<int>& columnWidths()
{
    static const QVector<int> w{40, 80, 300, 80, 80, 150, 120, 230, 80, 150, 150, 150};
    return w;
}

Qt::Alignment columnAlignment(int column)
{
    switch (column) {
    case ColHousehold:
    case ColFlag:
    case ColTime:
    case ColOriginal:
        return Qt::AlignCenter;
    case ColAmount:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString cellText(const Row& row, int rowIndex, int column)
{
    switch (column) {
    case ColSeq: return QString::number(rowIndex + 1);
    case ColHousehold: return row.household;
    case ColName: return row.name;
    case ColNumber: return row.numberNull ? QString() : formatNumber(row.number);
    case ColFlag:
        if (row.flag == 0) return {};
        if (row.flag == '1') return QStringLiteral("正常票");
        if (row.flag == '2') return QStringLiteral("退票");
        return QStringLiteral("废票");
    case ColTime: return dateTimeText(row.time);
    case ColAmount: return row.amountNull ? QString() : Money::fromUnits(row.amountUnits).toString2();
    case ColPayer: return row.payer;
    case ColOriginal: return row.original != 0 ? formatNumber(row.original) : QString();
    case ColMachine: return row.machine;
    case ColCode: return row.code;
    case ColSkm: return row.skm;
    default: return {};
    }
}

QVector<Row> query(const Criteria& c, const QString& taxpayerId)
{
    QSqlDatabase db = Db::connection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool byDate = c.mode == Mode::ByDate;
    if (!q.prepare(byDate ? kSqlByDate : kSqlByNumber))
        throw DbError(q.lastError().text());
    q.bindValue(QStringLiteral(":nsrdjh"), taxpayerId);
    if (byDate) {
        q.bindValue(QStringLiteral(":qsrq"), c.from);
        q.bindValue(QStringLiteral(":zzrq"), c.to);
    } else {
        q.bindValue(QStringLiteral(":qshm"), c.firstNo.trimmed().toLongLong());
        q.bindValue(QStringLiteral(":zzhm"), c.lastNo.trimmed().toLongLong());
    }
    q.bindValue(QStringLiteral(":fpbz"), flagPattern(c.typeIndex));
    if (!q.exec())
        throw DbError(q.lastError().text());

    const QSqlRecord rec = q.record();
    const int iFhbh = rec.indexOf(QStringLiteral("fhbh")), iFpmc = rec.indexOf(QStringLiteral("fpmc")),
              iFphm = rec.indexOf(QStringLiteral("fphm")), iFpbz = rec.indexOf(QStringLiteral("fpbz")),
              iJqsj = rec.indexOf(QStringLiteral("jqsj")), iKpje = rec.indexOf(QStringLiteral("kpje")),
              iFkhm = rec.indexOf(QStringLiteral("fkhm")), iYfphm = rec.indexOf(QStringLiteral("yfphm")),
              iJqbh = rec.indexOf(QStringLiteral("jqbh")), iFpdm = rec.indexOf(QStringLiteral("fpdm")),
              iSkm = rec.indexOf(QStringLiteral("skm"));
    auto value = [&q](int i) { return i >= 0 ? q.value(i) : QVariant(); };

    Interner intern;
    QHash<qint64, QString> households; // fhbh -> shown name, one lookup per household
    QVector<Row> rows;
    while (q.next()) {
        Row r;
        const QVariant fhbh = value(iFhbh);
        if (fhbh.isNull() || fhbh.toLongLong() == 0) {
            r.household = QStringLiteral("本户");
        } else {
            const qint64 no = fhbh.toLongLong();
            auto it = households.constFind(no);
            if (it == households.constEnd()) {
                QSqlQuery h = Db::exec(QStringLiteral("select * from sys_fh where nsrdjh=:nsrdjh and fhbh=:fhbh"),
                                       {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("fhbh"), no}});
                QString name;
                if (h.next())
                    name = h.value(QStringLiteral("fhmc")).toString();
                it = households.insert(no, name);
            }
            r.household = *it;
        }
        const QVariant fpmc = value(iFpmc);
        if (!fpmc.isNull()) r.name = intern(fpmc.toString());
        const QVariant fphm = value(iFphm);
        r.numberNull = fphm.isNull();
        r.number = fphm.toLongLong();
        const QVariant fpbz = value(iFpbz);
        if (!fpbz.isNull()) {
            const QString f = fpbz.toString();
            r.flag = f == QLatin1String("1") ? '1' : f == QLatin1String("2") ? '2' : '3';
        }
        r.time = toDateTime(value(iJqsj));
        const QVariant kpje = value(iKpje);
        r.amountNull = kpje.isNull();
        if (!r.amountNull) {
            const Money m = Money::fromVariant(kpje);
            r.amountUnits = (r.flag == '2' ? -m : m).units();
        }
        const QVariant fkhm = value(iFkhm);
        if (!fkhm.isNull()) r.payer = fkhm.toString();
        const QVariant yfphm = value(iYfphm);
        r.original = yfphm.isNull() ? 0 : yfphm.toLongLong();
        const QVariant jqbh = value(iJqbh);
        if (!jqbh.isNull()) r.machine = intern(machineNoCell(jqbh.toString()));
        const QVariant fpdm = value(iFpdm);
        if (!fpdm.isNull()) r.code = intern(fpdm.toString());
        const QVariant skm = value(iSkm);
        if (!skm.isNull()) r.skm = skm.toString().left(20);
        rows.append(std::move(r));
    }
    return rows;
}

void Model::setRows(QVector<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int Model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int Model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant Model::data(const QModelIndex& index, int role) const
{
    const Row* r = rowAt(index.row());
    if (!r || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(*r, index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    case Qt::BackgroundRole:
        // Odd running numbers (1, 3, ...) on light yellow.
        return QBrush(index.row() % 2 == 0 ? QColor(255, 255, 128) : QColor(Qt::white));
    case Qt::ForegroundRole:
        if (r->flag == '1') return QBrush(QColor(0, 0, 255));
        if (r->flag == '2') return QBrush(QColor(255, 0, 0));
        if (r->flag == '3') return QBrush(QColor(255, 0, 255));
        return {};
    default:
        return {};
    }
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return columnTitles().at(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(columnAlignment(section));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace InvoiceList
