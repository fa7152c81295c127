/*
 * Builds the invoice list for one taxpayer from fp_zb, by kprq range or by fphm range, filtered by
 * an fpbz pattern and ordered by jqsj newest first. Each result row becomes a compact Row whose
 * cells are formatted only when the view asks for them. Cursor has two read paths: on SQLite it
 * steps a prepared statement through the sqlite3 API and reads only the columns it maps by name;
 * on any other engine it uses a forward-only QSqlQuery. Model opens a Cursor, shows the first
 * kFirstScreen rows at once and appends the rest in timed slices from a zero-interval timer until
 * the cursor is exhausted, then emits loaded(). A database failure anywhere is thrown as DbError.
 */
#include "app/main/invoicelist.h"

#include "core/helpers/helpers.h"

#include "core/db/database.h"
#include "core/db/money.h"

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTimer>

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace InvoiceList {

namespace {
// Both list queries take their named parameters from parameters(); :fpbz is a LIKE pattern from
// flagPattern().
const QString kSqlByDate = QStringLiteral(
    "select * from fp_zb where nsrdjh=:nsrdjh and kprq>=:qsrq and kprq<=:zzrq and fpbz like :fpbz order by jqsj DESC");
// The number range uses between, so both the first and the last number are included.
const QString kSqlByNumber = QStringLiteral(
    "select * from fp_zb where nsrdjh=:nsrdjh and fphm between :qshm and :zzhm  and fpbz like :fpbz order by jqsj DESC");
// Upper bound of the rows in range, stopping at the threshold (index only).
const QString kCountByDate = QStringLiteral(
    "select count(*) from (select 1 from fp_zb where nsrdjh=:nsrdjh and kprq>=:qsrq and kprq<=:zzrq limit %1)");
// The count queries have no fpbz filter, so they count every invoice type in range. The limit
// stops the count at the threshold: with a threshold of 40000 and 100000 rows in range the result
// is 40000.
const QString kCountByNumber = QStringLiteral(
    "select count(*) from (select 1 from fp_zb where nsrdjh=:nsrdjh and fphm between :qshm and :zzhm limit %1)");
// Used both to check that the index exists and to name it in the "indexed by" clause.
const QString kOrderIndex = QStringLiteral("fp_zb_sj");

// Accepts a QDateTime, a QDate (start of day) or text. Text is tried as ISO with milliseconds,
// then as "yyyy-MM-dd HH:mm:ss", then as an ISO date in its first 10 characters. A null or
// unparseable value gives an invalid QDateTime, which dateTimeText shows as an empty cell.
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
        // Last resort: text whose time part matches neither format still gives midnight of its
        // date.
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// jqsj as shown: "yyyy-MM-dd HH:mm:ss" (the stored text when it already is).
QString timeCellText(const QString& stored)
{
    // Fast path: 19 characters with '-' at index 4 and a space at index 10 are taken as already
    // formatted and returned without parsing. The generic read path stores jqsj already in this
    // form, so its rows always take this path.
    if (stored.size() == 19 && stored.at(10) == QLatin1Char(' ') && stored.at(4) == QLatin1Char('-'))
        return stored;
    return dateTimeText(toDateTime(stored));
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

// The same UTF-8 text as the row before gives the same string.
class LastText {
public:
    QString operator()(const char* text, int size)
    {
        if (size != last_.size() || std::memcmp(text, last_.constData(), size_t(size)) != 0) {
            last_ = QByteArray(text, size);
            value_ = QString::fromUtf8(last_);
        }
        return value_;
    }
private:
    QByteArray last_;
    QString value_;
};

// Only "1" and "2" are matched exactly. Any other non-null text, "3" included, becomes '3'. A null
// fpbz never reaches here, so the row's flag stays 0.
char flagOf(const QString& fpbz)
{
    return fpbz == QLatin1String("1") ? '1' : fpbz == QLatin1String("2") ? '2' : '3';
}

// Household names of the list, one lookup per household number.
class Households {
public:
    explicit Households(const QString& taxpayerId) : taxpayerId_(taxpayerId) {}
    // A null or zero fhbh gets the fixed label with no lookup. Otherwise there is one sys_fh query
    // per distinct number. A number with no sys_fh row is cached with an empty name, so it is not
    // queried again.
    QString name(const QVariant& fhbh)
    {
        if (fhbh.isNull() || fhbh.toLongLong() == 0)
            return QStringLiteral("本户");
        const qint64 no = fhbh.toLongLong();
        auto it = names_.constFind(no);
        if (it == names_.constEnd()) {
            QSqlQuery h = Db::exec(QStringLiteral("select * from sys_fh where nsrdjh=:nsrdjh and fhbh=:fhbh"),
                                   {{QStringLiteral("nsrdjh"), taxpayerId_}, {QStringLiteral("fhbh"), no}});
            QString name;
            if (h.next())
                name = h.value(QStringLiteral("fhmc")).toString();
            it = names_.insert(no, name);
        }
        return *it;
    }
private:
    QString taxpayerId_;
    QHash<qint64, QString> names_;
};

// Gives the raw handle only when the engine is SQLite and the driver's handle variant is typed
// "sqlite3*". A null result sends the Cursor down the QSqlQuery path.
sqlite3* sqliteHandle()
{
    if (Db::engine() != DbEngine::SQLite)
        return nullptr;
    const QVariant v = Db::connection().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// withFlag is false for the count queries, which have no :fpbz placeholder. The number texts are
// trimmed and read with toLongLong, so text that is not a number binds 0.
QVariantMap parameters(const Criteria& c, const QString& taxpayerId, bool withFlag)
{
    QVariantMap p{{QStringLiteral("nsrdjh"), taxpayerId}};
    if (c.mode == Mode::ByDate) {
        p.insert(QStringLiteral("qsrq"), c.from);
        p.insert(QStringLiteral("zzrq"), c.to);
    } else {
        p.insert(QStringLiteral("qshm"), c.firstNo.trimmed().toLongLong());
        p.insert(QStringLiteral("zzhm"), c.lastNo.trimmed().toLongLong());
    }
    if (withFlag)
        p.insert(QStringLiteral("fpbz"), flagPattern(c.typeIndex));
    return p;
}

// Reads sqlite_master, so it is only called on the SQLite path.
bool orderIndexExists()
{
    return Db::scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name=:n"),
                      {{QStringLiteral("n"), kOrderIndex}})
               .toInt() > 0;
}
} // namespace

// Date mode checks only the order of the dates. Number mode checks only that both fields are
// non-empty; their order is not checked, and a reversed range simply matches nothing.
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

// Indexes 1 to 3 give a prefix pattern on fpbz. Index 0 or any other value matches every row.
QString flagPattern(int typeIndex)
{
    switch (typeIndex) {
    case 1: return QStringLiteral("1%");
    case 2: return QStringLiteral("2%");
    case 3: return QStringLiteral("3%");
    default: return QStringLiteral("%");
    }
}

QString formatNumber(qint64 n) { return InvoiceNumberText(n); }

QString normaliseNumberText(const QString& text) { return NormaliseInvoiceNumberText(text); }

// With jqbh "12345678" the cell is "000012345678". A jqbh longer than 12 characters keeps only its
// last 12, and "123" becomes "0000123".
QString machineNoCell(const QString& jqbh) { return (QStringLiteral("0000") + jqbh).right(12); }

QString dateTimeText(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDate monthEnd(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

const QStringList& columnTitles()
{
    // Indexed by Column: 12 titles, one per column before ColumnCount.
    static const QStringList t{QStringLiteral("序号"),     QStringLiteral("分户编号"), QStringLiteral("发票名称"),
                               QStringLiteral("发票号码"), QStringLiteral("发票标志"), QStringLiteral("开票时间"),
                               QStringLiteral("开票金额"), QStringLiteral("对方单位"), QStringLiteral("原发票号码"),
                               QStringLiteral("机器编号"), QStringLiteral("发票代码"), QStringLiteral("税控码")};
    return t;
}

const QVector<int>& columnWidths()
{
    // Pixel widths in the same column order as the titles.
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

// rowIndex gives the 1-based running number. A flag of 0 shows nothing, and an original number of
// 0 counts as none. The amount is already signed, so a refund shows as a negative amount.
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
    case ColTime: return timeCellText(row.time);
    case ColAmount: return row.amountNull ? QString() : Money::fromUnits(row.amountUnits).toString2();
    case ColPayer: return row.payer;
    case ColOriginal: return row.original != 0 ? formatNumber(row.original) : QString();
    case ColMachine: return row.machine;
    case ColCode: return row.code;
    case ColSkm: return row.skm;
    default: return {};
    }
}


// ---------------------------------------------------------------- cursor

// Two faces: on SQLite the statement is stepped directly and only the listed
// columns are read; on other engines a forward-only QSqlQuery.
struct Cursor::Impl {
    explicit Impl(const QString& taxpayerId) : households(taxpayerId) {}
    // Finalises a statement still open when the cursor is destroyed before its end; fetch
    // finalises it at the end itself.
    ~Impl()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }

    Households households;
    bool ordered = false;
    bool done = false;

    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int cFhbh = -1, cFpmc = -1, cFphm = -1, cFpbz = -1, cJqsj = -1, cKpje = -1, cFkhm = -1, cYfphm = -1,
        cJqbh = -1, cFpdm = -1, cSkm = -1;
    LastText lastName, lastCode, lastMachine, lastPayer;
    QString machineOf, machineCell; // jqbh and its cell text, for the next rows

    std::unique_ptr<QSqlQuery> query;
    int iFhbh = -1, iFpmc = -1, iFphm = -1, iFpbz = -1, iJqsj = -1, iKpje = -1, iFkhm = -1, iYfphm = -1,
        iJqbh = -1, iFpdm = -1, iSkm = -1;
    Interner intern;

    void openSqlite(const QString& sql, const QVariantMap& params);
    void openGeneric(const QString& sql, const QVariantMap& params);
    bool readSqlite(Row& r);
    bool readGeneric(Row& r);
};

// On a prepare failure stmt is reset to null before the throw, so the destructor does not finalise
// it.
void Cursor::Impl::openSqlite(const QString& sql, const QVariantMap& params)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        stmt = nullptr;
        throw DbError(why);
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // Parameter keys carry no colon, so one is added here. An index of 0 means the statement
        // does not use that name (the count-free :fpbz case), and it is skipped.
        const int index = sqlite3_bind_parameter_index(stmt, (QLatin1Char(':') + it.key()).toUtf8().constData());
        if (index == 0)
            continue;
        const QVariant& v = it.value();
        int rc;
        // qint64 values bind as integers; dates bind as ISO text and everything else as text.
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local buffer is freed at the
        // end of the loop body.
        if (v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
        } else {
            // Dates as the driver binds them: ISO text.
            const QByteArray bytes = v.typeId() == QMetaType::QDate
                ? v.toDate().toString(Qt::ISODate).toUtf8()
                : v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        // Names are lowercased before matching. Only the first column with a given name is kept,
        // because the slot is filled only while it is still -1.
        const QByteArray name = QByteArray(sqlite3_column_name(stmt, i)).toLower();
        int* slot = name == "fhbh" ? &cFhbh : name == "fpmc" ? &cFpmc : name == "fphm" ? &cFphm
                  : name == "fpbz" ? &cFpbz : name == "jqsj" ? &cJqsj : name == "kpje" ? &cKpje
                  : name == "fkhm" ? &cFkhm : name == "yfphm" ? &cYfphm : name == "jqbh" ? &cJqbh
                  : name == "fpdm" ? &cFpdm : name == "skm" ? &cSkm : nullptr;
        if (slot && *slot < 0)
            *slot = i;
    }
}

void Cursor::Impl::openGeneric(const QString& sql, const QVariantMap& params)
{
    query = std::make_unique<QSqlQuery>(Db::connection());
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw DbError(query->lastError().text());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query->exec())
        throw DbError(query->lastError().text());
    const QSqlRecord rec = query->record();
    iFhbh = rec.indexOf(QStringLiteral("fhbh"));
    iFpmc = rec.indexOf(QStringLiteral("fpmc"));
    iFphm = rec.indexOf(QStringLiteral("fphm"));
    iFpbz = rec.indexOf(QStringLiteral("fpbz"));
    iJqsj = rec.indexOf(QStringLiteral("jqsj"));
    iKpje = rec.indexOf(QStringLiteral("kpje"));
    iFkhm = rec.indexOf(QStringLiteral("fkhm"));
    iYfphm = rec.indexOf(QStringLiteral("yfphm"));
    iJqbh = rec.indexOf(QStringLiteral("jqbh"));
    iFpdm = rec.indexOf(QStringLiteral("fpdm"));
    iSkm = rec.indexOf(QStringLiteral("skm"));
}

// SQLITE_DONE ends the result normally; any other code except SQLITE_ROW is thrown as DbError with
// SQLite's message.
bool Cursor::Impl::readSqlite(Row& r)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));

    auto isNull = [this](int c) { return c < 0 || sqlite3_column_type(stmt, c) == SQLITE_NULL; };
    // A number stored as text is trimmed and parsed, so " 123 " reads as 123; other storage types
    // go through SQLite's int64 conversion.
    auto integer = [this](int c) -> qint64 {
        if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
            return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))).trimmed().toLongLong();
        return sqlite3_column_int64(stmt, c);
    };
    // Reads the pointer first and then the byte count. A LastText turns a run of equal values into
    // one shared QString.
    auto text = [this](int c, LastText* same) -> QString {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        const int n = sqlite3_column_bytes(stmt, c);
        return same ? (*same)(p, n) : QString::fromUtf8(p, n);
    };

    if (isNull(cFhbh)) {
        r.household = households.name(QVariant());
    } else {
        const qint64 no = integer(cFhbh);
        r.household = households.name(no);
    }
    if (!isNull(cFpmc))
        r.name = text(cFpmc, &lastName);
    r.numberNull = isNull(cFphm);
    r.number = r.numberNull ? 0 : integer(cFphm);
    if (!isNull(cFpbz))
        r.flag = flagOf(text(cFpbz, nullptr));
    if (!isNull(cJqsj))
        r.time = text(cJqsj, nullptr);
    // The flag must be read before the amount: a '2' row has its amount negated, so a refund of
    // 10.00 is stored as -10.00 in units.
    r.amountNull = isNull(cKpje);
    if (!r.amountNull) {
        Money m;
        switch (sqlite3_column_type(stmt, cKpje)) {
        case SQLITE_INTEGER: m = Money::fromVariant(qint64(sqlite3_column_int64(stmt, cKpje))); break;
        case SQLITE_FLOAT: m = Money::fromVariant(sqlite3_column_double(stmt, cKpje)); break;
        default: m = Money::fromVariant(text(cKpje, nullptr)); break;
        }
        r.amountUnits = (r.flag == '2' ? -m : m).units();
    }
    if (!isNull(cFkhm))
        r.payer = text(cFkhm, &lastPayer);
    r.original = isNull(cYfphm) ? 0 : integer(cYfphm);
    if (!isNull(cJqbh)) {
        const QString jqbh = text(cJqbh, &lastMachine);
        // A new data pointer means jqbh changed, so the padded cell text is recomputed only then.
        if (jqbh.constData() != machineOf.constData()) {
            machineOf = jqbh;
            machineCell = machineNoCell(jqbh);
        }
        r.machine = machineCell;
    }
    if (!isNull(cFpdm))
        r.code = text(cFpdm, &lastCode);
    // Tax codes are cut to their first 20 characters.
    if (!isNull(cSkm))
        r.skm = text(cSkm, nullptr).left(20);
    return true;
}

// When next() fails, a set lastError is thrown and otherwise the result has ended. Absent columns
// read as a null QVariant through value().
bool Cursor::Impl::readGeneric(Row& r)
{
    QSqlQuery& q = *query;
    if (!q.next()) {
        if (q.lastError().isValid())
            throw DbError(q.lastError().text());
        return false;
    }
    auto value = [&q](int i) { return i >= 0 ? q.value(i) : QVariant(); };
    r.household = households.name(value(iFhbh));
    const QVariant fpmc = value(iFpmc);
    if (!fpmc.isNull()) r.name = intern(fpmc.toString());
    const QVariant fphm = value(iFphm);
    r.numberNull = fphm.isNull();
    r.number = fphm.toLongLong();
    const QVariant fpbz = value(iFpbz);
    if (!fpbz.isNull())
        r.flag = flagOf(fpbz.toString());
    // jqsj is parsed and reformatted here, unlike the SQLite path, which keeps the stored text.
    r.time = dateTimeText(toDateTime(value(iJqsj)));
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
    return true;
}

// Throws before preparing anything when the database is not open.
Cursor::Cursor(const Criteria& c, const QString& taxpayerId, int orderedScanRows)
    : d_(std::make_unique<Impl>(taxpayerId))
{
    if (!Db::isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    const bool byDate = c.mode == Mode::ByDate;
    QString sql = byDate ? kSqlByDate : kSqlByNumber;
    const QVariantMap params = parameters(c, taxpayerId, true);
    d_->db = sqliteHandle();
    if (d_->db) {
        // A large result is read in jqsj order from the index, so that its first
        // rows come at once; a small one is sorted, which is quicker in total.
        // Refunds and voids are a small share of the invoices: finding them in
        // jqsj order would walk the whole index, so their list is sorted.
        const bool dense = c.typeIndex == 0 || c.typeIndex == 1;
        if (dense && orderIndexExists()) {
            const int inRange = Db::scalar((byDate ? kCountByDate : kCountByNumber).arg(orderedScanRows),
                                           parameters(c, taxpayerId, false))
                                    .toInt();
            if (inRange >= orderedScanRows) {
                // Adding "indexed by" to the from clause makes SQLite read through fp_zb_sj, in
                // jqsj order.
                sql.replace(QStringLiteral("from fp_zb where"),
                            QStringLiteral("from fp_zb indexed by %1 where").arg(kOrderIndex));
                d_->ordered = true;
            }
        }
        d_->openSqlite(sql, params);
    } else {
        d_->openGeneric(sql, params);
    }
}

Cursor::~Cursor() = default;

bool Cursor::atEnd() const { return d_->done; }
bool Cursor::orderedScan() const { return d_->ordered; }

// Appends until max rows are read or the result ends. At the end the statement is finalised and
// the query dropped, which releases the database at once. For example, max 4096 with 100 rows left
// appends 100 and returns false.
bool Cursor::fetch(QVector<Row>& out, int max)
{
    for (int i = 0; i < max && !d_->done; ++i) {
        Row r;
        if (!(d_->stmt ? d_->readSqlite(r) : d_->readGeneric(r))) {
            d_->done = true;
            if (d_->stmt) {
                sqlite3_finalize(d_->stmt);
                d_->stmt = nullptr;
            }
            d_->query.reset();
            break;
        }
        out.append(std::move(r));
    }
    return !d_->done;
}

QVector<Row> query(const Criteria& c, const QString& taxpayerId)
{
    Cursor cursor(c, taxpayerId);
    QVector<Row> rows;
    // The loop body is empty; fetch appends to rows until it returns false.
    while (cursor.fetch(rows, 4096)) {
    }
    return rows;
}

// ---------------------------------------------------------------- model

Model::Model(QObject* parent) : QAbstractTableModel(parent)
{
    // A zero-interval single-shot timer runs each slice after the event loop has handled its
    // pending events.
    slice_ = new QTimer(this);
    slice_->setSingleShot(true);
    slice_->setInterval(0);
    connect(slice_, &QTimer::timeout, this, &Model::fetchSlice);
}

Model::~Model() = default;

// stop() drops a running query first. The new Cursor is made before the model is touched, so a
// DbError from it leaves rows_ unchanged. When no rows remain after the first batch, loaded() is
// emitted at once and the cursor is discarded.
void Model::start(const Criteria& c, const QString& taxpayerId)
{
    stop();
    auto cursor = std::make_unique<Cursor>(c, taxpayerId);
    QVector<Row> first;
    first.reserve(kFirstScreen);
    // Other engines deliver the whole result at once.
    const bool more = Db::engine() == DbEngine::SQLite ? cursor->fetch(first, kFirstScreen)
                                                       : cursor->fetch(first, std::numeric_limits<int>::max());
    beginResetModel();
    rows_ = std::move(first);
    endResetModel();
    if (more) {
        cursor_ = std::move(cursor);
        slice_->start();
    } else {
        emit loaded();
    }
}

// Fetches in batches of 1000 until 20 ms have passed. On a failure the cursor is dropped, the rows
// read so far are still appended, and the exception is rethrown.
void Model::fetchSlice()
{
    if (!cursor_)
        return;
    // About 20 ms of rows per slice keeps the window responsive.
    QElapsedTimer t;
    t.start();
    QVector<Row> more;
    bool going = true;
    try {
        while (going && t.elapsed() < 20)
            going = cursor_->fetch(more, 1000);
    } catch (...) {
        stop();
        append(more);
        throw;
    }
    append(more);
    if (going) {
        slice_->start();
    } else {
        stop();
        emit loaded();
    }
}

// Does nothing when no query is running. Otherwise it reads every remaining row before returning,
// then emits loaded().
void Model::fetchAll()
{
    if (!cursor_)
        return;
    QVector<Row> more;
    try {
        while (cursor_->fetch(more, 4096)) {
        }
    } catch (...) {
        stop();
        append(more);
        throw;
    }
    append(more);
    stop();
    emit loaded();
}

// With 100 rows shown and 1000 new ones, the inserted range is rows 100 to 1099. more is cleared
// so the caller can reuse it.
void Model::append(QVector<Row>& more)
{
    if (more.isEmpty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size() - 1));
    rows_.append(std::move(more));
    endInsertRows();
    more.clear();
}

// Ends a running query; the rows already shown stay.
void Model::stop()
{
    slice_->stop();
    cursor_.reset();
}

// Replaces the rows without a query and stops any running one.
void Model::setRows(QVector<Row> rows)
{
    stop();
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
        // The text colour follows the flag: blue for normal, red for refund, magenta for void, and
        // the default for a null flag.
        if (r->flag == '1') return QBrush(QColor(0, 0, 255));
        if (r->flag == '2') return QBrush(QColor(255, 0, 0));
        if (r->flag == '3') return QBrush(QColor(255, 0, 255));
        return {};
    default:
        return {};
    }
}

// Only horizontal sections in column range get titles and alignment; everything else falls back to
// the base class.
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
