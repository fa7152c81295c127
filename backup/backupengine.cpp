/*
 * Backs up and restores the program's database in two forms. One is a SQLite file copy made with
 * the online backup interface. The other is one UTF-8 text file per table, in which every field
 * ends with a tab, NULL is written as backslash-N, and backslash, tab, newline and carriage return
 * are escaped. File copies land through a temporary file and a rename, so a target is replaced
 * only once it is complete. On SQLite, text backup and restore use a byte-level path on the
 * program's own connection handle, falling back to parseField whenever they are unsure. Print
 * layouts travel alongside through BackupLayouts and are committed only after the data.
 */
#include "backup/backupengine.h"

#include "backup/layoutcopy.h"

#include "core/localconfig.h"
#include "core/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace BackupEngine {

namespace {

// The progress callback is optional; an empty function is simply skipped, so every caller may pass
// a default-constructed one.
void report(const BackupProgress& progress, qint64 done, qint64 total)
{
    if (progress)
        progress(done, total);
}

// ---------------------------------------------------------------- SQLite files

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;

// Returns null with error set when the open fails. The raw handle is wrapped before rc is checked,
// so a connection SQLite hands back even on failure is still closed. The message comes from that
// connection when there is one, else from the result code. The 5 s busy timeout lets reads wait
// out a writer instead of failing at once.
SqlitePtr openSqlite(const QString& path, int flags, QString* error)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    SqlitePtr db(raw);
    if (rc != SQLITE_OK) {
        *error = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        return nullptr;
    }
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

// Copies the committed state of src into dst (a fresh file) with the online
// backup interface; src may be in use by the program's connection.
void sqliteSnapshot(const QString& src, const QString& dst, const BackupProgress& progress)
{
    QString error;
    SqlitePtr from = openSqlite(src, SQLITE_OPEN_READONLY, &error);
    if (!from)
        throw BackupError(BackupError::Kind::Database, QStringLiteral("不能打开数据库文件 %1: %2").arg(src, error));
    SqlitePtr to = openSqlite(dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error);
    if (!to)
        throw BackupError(BackupError::Kind::Io, QStringLiteral("不能建立文件 %1: %2").arg(dst, error));
    // Copies from the main schema of the source connection into the main schema of the fresh
    // destination file; a null result means the two could not be paired.
    sqlite3_backup* b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!b)
        throw BackupError(BackupError::Kind::Database,
                          QStringLiteral("数据库复制失败: %1").arg(QString::fromUtf8(sqlite3_errmsg(to.get()))));
    int rc = SQLITE_OK;
    int busyWaits = 0;
    while (true) {
        rc = sqlite3_backup_step(b, 256);
        const int total = sqlite3_backup_pagecount(b);
        // Progress is pages copied out of the current page count. For example, with 1000 pages the
        // first step leaves 744 remaining and reports 256 of 1000.
        report(progress, total - sqlite3_backup_remaining(b), total);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK)
            continue;
        // BUSY or LOCKED is retried up to 200 times with 50 ms pauses, about 10 s in all. Any
        // other code ends the loop at once and is reported below.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && busyWaits < 200) {
            ++busyWaits;
            QThread::msleep(50);
            continue;
        }
        break;
    }
    // finish runs on every way out of the loop, so the backup object is released before the result
    // is judged and the exception thrown.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        const QString why = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
            ? QStringLiteral("数据库正忙")
            : QString::fromUtf8(sqlite3_errstr(rc));
        throw BackupError(BackupError::Kind::Database, QStringLiteral("数据库复制失败: %1").arg(why));
    }
}

// A unique, not yet used name beside target.
QString tempNameBeside(const QString& target)
{
    // The template keeps the file in target's folder, so the later rename stays on one filesystem.
    // Opening creates the file and reserves the name. autoRemove off keeps it after close; callers
    // overwrite it or remove it themselves.
    QTemporaryFile tmp(target + QStringLiteral(".XXXXXX.tmp"));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw BackupError(BackupError::Kind::Io,
                          QStringLiteral("不能建立文件 %1: %2").arg(target, tmp.errorString()));
    const QString name = tmp.fileName();
    tmp.close();
    return name;
}

void syncFile(const QString& path)
{
    // Flushes a file or folder to disk. A path that cannot be opened is silently skipped, and an
    // fsync failure is not reported.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Atomically puts tmp in place of target (same folder).
void replaceFile(const QString& tmp, const QString& target)
{
    syncFile(tmp);
    // rename swaps target in one step. errno is turned into text before QFile::remove runs,
    // because the remove could change errno.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmp);
        throw BackupError(BackupError::Kind::Io, QStringLiteral("不能写入文件 %1: %2").arg(target, why));
    }
    // Syncing the folder makes the rename itself durable, not just the file contents.
    syncFile(QFileInfo(target).absolutePath());
}

// Snapshot of src written to target through a temporary file; target is
// replaced only when the copy is complete.
void snapshotTo(const QString& src, const QString& target, const BackupProgress& progress)
{
    // A failed copy removes the partial temporary file and rethrows, so an existing target is left
    // exactly as it was.
    const QString tmp = tempNameBeside(target);
    try {
        sqliteSnapshot(src, tmp, progress);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    // The copy gets owner-only read and write before it takes the target's place.
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner);
    replaceFile(tmp, target);
}

// ---------------------------------------------------------------- columns

enum class Kind { Integer, Decimal, Real, Bool, Date, Time, DateTime, Text, Blob };

// One table column: its name and driver type, the kind that decides how its text is parsed on
// restore, and autoId for a rowid alias or a column fed by a sequence.
struct Column {
    QString name;
    Kind kind = Kind::Text;
    QMetaType meta;
    bool autoId = false;
};

// Tests run in order, so earlier matches win. "BIGINT" gives Integer and "VARCHAR(20)" gives Text.
// An empty declared type gives Text. DATETIME and TIMESTAMP are tested before DATE and TIME,
// because the shorter prefix would also match them. Anything left over, such as "NUMERIC(12,2)",
// is Decimal.
Kind sqliteKind(const QString& declared)
{
    const QString t = declared.trimmed().toUpper();
    if (t.contains(QLatin1String("INT")))
        return Kind::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"))
        || t.isEmpty())
        return Kind::Text;
    if (t.contains(QLatin1String("BLOB")))
        return Kind::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Kind::Real;
    if (t.startsWith(QLatin1String("BOOL")))
        return Kind::Bool;
    if (t.startsWith(QLatin1String("DATETIME")) || t.startsWith(QLatin1String("TIMESTAMP")))
        return Kind::DateTime;
    if (t.startsWith(QLatin1String("DATE")))
        return Kind::Date;
    if (t.startsWith(QLatin1String("TIME")))
        return Kind::Time;
    return Kind::Decimal; // NUMERIC, DECIMAL, CURRENCY, MONEY
}

// Maps driver types to kinds. Double and Float become Decimal, so on a server their text is bound
// unchanged rather than rounded through a double. Unknown types are Text.
Kind metaKind(const QMetaType& meta)
{
    switch (meta.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return Kind::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return Kind::Decimal;
    case QMetaType::Bool: return Kind::Bool;
    case QMetaType::QDate: return Kind::Date;
    case QMetaType::QTime: return Kind::Time;
    case QMetaType::QDateTime: return Kind::DateTime;
    case QMetaType::QByteArray: return Kind::Blob;
    default: return Kind::Text;
    }
}

// Columns follow the order of the driver's record, which the text files follow field by field. On
// SQLite the declared types from table_info replace the driver's guess, matched by position. On
// PostgreSQL, autoId marks integer columns that own a serial sequence, so loadTable can move that
// sequence after a restore.
std::vector<Column> columnsOf(const QString& table)
{
    std::vector<Column> cols;
    const QSqlRecord rec = Db::connection().record(table);
    for (int i = 0; i < rec.count(); ++i) {
        Column c;
        c.name = rec.fieldName(i);
        c.meta = rec.field(i).metaType();
        c.kind = metaKind(c.meta);
        cols.push_back(c);
    }
    if (Db::engine() == DbEngine::SQLite) {
        QSqlQuery q = Db::exec(QStringLiteral("PRAGMA table_info(%1)").arg(Dialect::quoteIdentifier(table)));
        int pkCount = 0;
        int pkIndex = -1;
        QString pkType;
        int i = 0;
        while (q.next()) {
            if (i < int(cols.size())) {
                // In table_info, column 2 is the declared type and column 5 the position in the
                // primary key, or 0 when the column is not part of it.
                cols[i].kind = sqliteKind(q.value(2).toString());
                if (q.value(5).toInt() > 0) {
                    ++pkCount;
                    pkIndex = i;
                    pkType = q.value(2).toString().trimmed().toUpper();
                }
            }
            ++i;
        }
        // Only a key of exactly one column declared INTEGER is a rowid alias. A composite key, or
        // a single key declared with another integer spelling, does not count.
        if (pkCount == 1 && pkType == QLatin1String("INTEGER"))
            cols[pkIndex].autoId = true; // rowid alias
    } else {
        for (Column& c : cols) {
            if (c.kind != Kind::Integer)
                continue;
            const QVariant seq = Db::scalar(QStringLiteral("select pg_get_serial_sequence(:t, :c)"),
                                            {{QStringLiteral("t"), Dialect::quoteIdentifier(table)},
                                             {QStringLiteral("c"), c.name}});
            // pg_get_serial_sequence returns null when the column has no sequence; an empty string
            // is treated the same.
            c.autoId = !seq.isNull() && !seq.toString().isEmpty();
        }
    }
    return cols;
}

// ---------------------------------------------------------------- values

const QRegularExpression& numberPattern()
{
    // Accepts decimal text with an optional sign, fraction and exponent, such as "12", "-3.", ".5"
    // and "1e-3". It rejects ".", "1,000" and anything with spaces.
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re;
}

const QRegularExpression& integerPattern()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    return re;
}

bool validDate(const QString& s)
{
    // The pattern checks the form and QDate checks the calendar: a February 30th matches the
    // pattern but is refused.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto m = re.match(s);
    return m.hasMatch() && QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

bool validTime(const QString& s)
{
    // Hours and minutes, then optional seconds with a 1–9 digit fraction, then an optional zone
    // "Z" or ±hh[:mm]. Missing seconds capture as empty and toInt gives 0, so "23:59" passes while
    // "24:00" and "12:60" fail.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{2}):(\\d{2})(:(\\d{2})(\\.\\d{1,9})?)?(Z|[+-]\\d{2}(:?\\d{2})?)?$"));
    const auto m = re.match(s);
    return m.hasMatch() && m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60
        && m.captured(4).toInt() < 60;
}

bool validDateTime(const QString& s)
{
    // Text of ten characters or fewer is judged as a bare date. Longer text needs a space or 'T'
    // at index 10, a date before it and a time after it.
    if (s.size() <= 10)
        return validDate(s);
    const QChar sep = s.at(10);
    return (sep == QLatin1Char(' ') || sep == QLatin1Char('T')) && validDate(s.left(10)) && validTime(s.mid(11));
}

// The database value of one field text; error says why it does not convert.
QVariant parseField(const QString& raw, const Column& col, bool sqlite, QString* error)
{
    // Returns the value to bind, or an invalid QVariant with error set. The null mark is tested on
    // the raw text, so an escaped backslash followed by N, three characters, stays text. The null
    // carries the column's type.
    if (raw == QLatin1String("\\N"))
        return QVariant(col.meta);
    QString text;
    if (!TextFormat::unescape(raw, &text)) {
        *error = QStringLiteral("字段 %1 含有错误的转义字符").arg(col.name);
        return {};
    }
    // Text columns keep the unescaped text exactly, spaces included. Every other kind is trimmed,
    // and an empty result becomes null.
    if (col.kind == Kind::Text)
        return text;
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QVariant(col.meta);
    auto fail = [&](const QString& what) {
        *error = QStringLiteral("字段 %1 的值“%2”不是%3").arg(col.name, s, what);
        return QVariant();
    };
    switch (col.kind) {
    case Kind::Integer: {
        bool ok = false;
        // toLongLong refuses a fraction, an exponent or a value outside 64 bits, so all of these
        // fail as not an integer.
        const qlonglong v = s.toLongLong(&ok);
        return ok ? QVariant(v) : fail(QStringLiteral("整数"));
    }
    case Kind::Decimal:
    case Kind::Real:
        if (!numberPattern().match(s).hasMatch())
            return fail(QStringLiteral("数值"));
        // On the server, decimal text is bound as is, so NUMERIC keeps every digit. On SQLite,
        // whole numbers that fit 64 bits become integers and the rest doubles: "12" gives 12,
        // "12.50" gives 12.5, and a 20-digit whole number gives a double.
        if (!sqlite)
            return s; // exact decimal text
        if (integerPattern().match(s).hasMatch()) {
            bool ok = false;
            const qlonglong v = s.toLongLong(&ok);
            if (ok)
                return v;
        }
        return s.toDouble();
    case Kind::Bool: {
        const QString l = s.toLower();
        // Only 1, 0, true and false are accepted, in any letter case; Dialect::boolValue turns the
        // result into the engine's own form.
        if (l == QLatin1String("1") || l == QLatin1String("true"))
            return Dialect::boolValue(true);
        if (l == QLatin1String("0") || l == QLatin1String("false"))
            return Dialect::boolValue(false);
        return fail(QStringLiteral("逻辑值"));
    }
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime: {
        // SQLite keeps whatever was stored: a date column may hold a date-time,
        // and a backup must restore what it wrote.
        const bool ok = col.kind == Kind::Date ? validDate(s) || (sqlite && validDateTime(s))
            : col.kind == Kind::Time           ? validTime(s)
                                               : validDateTime(s);
        if (ok)
            return s; // ISO text; SQLite keeps it as stored, the server converts it
        // On SQLite, a number stored in a date column goes back as a number: an integer when it
        // has no fraction or exponent, otherwise a double.
        if (sqlite && numberPattern().match(s).hasMatch())
            return integerPattern().match(s).hasMatch() ? QVariant(s.toLongLong()) : QVariant(s.toDouble());
        return fail(col.kind == Kind::Date ? QStringLiteral("日期(yyyy-MM-dd)")
                    : col.kind == Kind::Time ? QStringLiteral("时间(HH:mm:ss)")
                                             : QStringLiteral("日期时间(yyyy-MM-dd HH:mm:ss)"));
    }
    case Kind::Blob: {
        // Only an even count of hex digits is accepted, in either letter case. An empty value
        // never reaches this test, because it became null above.
        static const QRegularExpression hex(QStringLiteral("^([0-9a-fA-F]{2})*$"));
        if (!hex.match(s).hasMatch())
            return fail(QStringLiteral("十六进制数据"));
        return QByteArray::fromHex(s.toLatin1());
    }
    case Kind::Text:
        break;
    }
    return text;
}

void requireOpen()
{
    if (!Db::isOpen())
        throw BackupError(BackupError::Kind::Database, QStringLiteral("数据库没有打开，不能按文本文件方式备份或恢复。"));
}

// The database in use; also known when its connection failed at start.
DbSettings currentSettings()
{
    // When the settings hold no path, the locally configured database settings are used instead.
    DbSettings s = Db::settings();
    if (s.path.isEmpty())
        s = LocalConfig::database();
    return s;
}

QString tableFile(const QString& folder, const QString& table)
{
    // Table names become file names, so an empty name, one with a slash, "." and ".." are refused.
    // A table t in folder F is stored as F/t.txt.
    if (table.isEmpty() || table.contains(QLatin1Char('/')) || table == QLatin1String(".")
        || table == QLatin1String(".."))
        throw BackupError(BackupError::Kind::Io, QStringLiteral("数据表名 %1 不能用作文件名").arg(table));
    return QDir(folder).filePath(table + QStringLiteral(".txt"));
}

// The database is restored by now: a failure says so.
void commitLayouts(BackupLayouts::Restore& layouts)
{
    try {
        layouts.commit();
    } catch (const BackupError& e) {
        // A layout failure is re-raised as an Io error whose text says the data itself was already
        // restored.
        throw BackupError(BackupError::Kind::Io, QStringLiteral("数据已恢复，但打印模板没有恢复: ") + e.text());
    }
}

QString restoreFailure(const QString& table, qint64 line, const QString& why)
{
    QString text = QStringLiteral("数据恢复失败，现有数据没有改动！\n数据表 %1").arg(table);
    if (line > 0)
        text += QStringLiteral(" 第 %1 行").arg(line);
    return text + QStringLiteral("：") + why;
}

// ---------------------------------------------------------------- SQLite fast path
// On SQLite both directions work on the program's own connection handle with
// one prepared statement per table and byte-level conversions: the same files
// and the same stored values as the general path, without a QVariant or
// QString per field. Anything the byte-level checks are not sure of goes
// through parseField, so values and messages stay the same.

sqlite3* programSqlite()
{
    // The driver's native handle arrives as a QVariant typed "sqlite3*". Another engine, a closed
    // connection or another handle type gives null, which sends callers to the general path. Using
    // the same connection keeps the work inside whatever transaction the program has open.
    if (Db::engine() != DbEngine::SQLite || !Db::isOpen())
        return nullptr;
    const QVariant v = Db::connection().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

struct Statement {
    sqlite3_stmt* st = nullptr;
    // Finalizes on every exit, including throws; sqlite3_finalize on a null statement does
    // nothing.
    ~Statement() { sqlite3_finalize(st); }
};

QString sqliteError(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

void appendEscaped(std::string& out, const char* p, int n)
{
    // Unchanged runs are copied in one append, and each backslash, tab, newline or CR becomes a
    // backslash pair, matching TextFormat::escape. For example, a, tab, b becomes a, backslash, t,
    // b.
    const char* end = p + n;
    const char* run = p;
    for (; p < end; ++p) {
        const char c = *p;
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(run, size_t(p - run));
        out += '\\';
        out += c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
        run = p + 1;
    }
    out.append(run, size_t(end - run));
}

// One table into its text file; same bytes as formatValue gives.
void writeTableSqlite(sqlite3* db, const QString& table, QSaveFile& out)
{
    // Writes each value followed by a tab and each row followed by a newline, so a row of n
    // columns holds n tabs, the last one trailing. The statement reads the table through the
    // shared connection.
    Statement s;
    const QByteArray sql = (QStringLiteral("select * from ") + Dialect::quoteIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s.st, nullptr) != SQLITE_OK)
        throw BackupError(BackupError::Kind::Database,
                          QStringLiteral("读取数据表 %1 失败: %2").arg(table, sqliteError(db)));
    const int n = sqlite3_column_count(s.st);
    std::string buffer;
    buffer.reserve(1 << 20);
    char number[64];
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s.st, i)) {
            case SQLITE_NULL:
                buffer += "\\N";
                break;
            case SQLITE_INTEGER: {
                // Decimal digits of the 64-bit value; 64 characters is far more than the 20 needed
                // at most.
                const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_int64(s.st, i));
                buffer.append(number, r.ptr);
                break;
            }
            case SQLITE_FLOAT: {
                // Shortest text that reads back as the same double, never exponent form.
                const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_double(s.st, i),
                                             std::chars_format::fixed);
                // Fixed form can need more than 64 characters, and 1e300 has 301 digits. to_chars
                // then fails, and QString::number gives the same shortest fixed text without the
                // size limit.
                if (r.ec == std::errc())
                    buffer.append(number, r.ptr);
                else
                    buffer += QString::number(sqlite3_column_double(s.st, i), 'f',
                                              QLocale::FloatingPointShortest).toStdString();
                break;
            }
            case SQLITE_BLOB: {
                const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s.st, i));
                const int size = sqlite3_column_bytes(s.st, i);
                // Each byte becomes two lower-case hex digits, high nibble first; restore's
                // fromHex takes either case.
                static const char digits[] = "0123456789abcdef";
                for (int k = 0; k < size; ++k) {
                    buffer += digits[p[k] >> 4];
                    buffer += digits[p[k] & 15];
                }
                break;
            }
            // Text values: the column's bytes are escaped as they are stored, and restore checks
            // them for UTF-8.
            default: {
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s.st, i));
                appendEscaped(buffer, p, sqlite3_column_bytes(s.st, i));
                break;
            }
            }
            buffer += '\t';
        }
        buffer += '\n';
        // The buffer is written out when it comes within 4 KiB of the 1 MiB reserved above, which
        // keeps it from growing past its reservation in most cases.
        if (buffer.size() > (1 << 20) - 4096) {
            out.write(buffer.data(), qint64(buffer.size()));
            buffer.clear();
        }
    }
    // An error from sqlite3_step ends the table with SQLite's message instead of leaving a short
    // file.
    if (rc != SQLITE_DONE)
        throw BackupError(BackupError::Kind::Database,
                          QStringLiteral("读取数据表 %1 失败: %2").arg(table, sqliteError(db)));
    out.write(buffer.data(), qint64(buffer.size()));
}

bool validUtf8(const char* p, size_t n)
{
    // Strict UTF-8 check. The min values reject overlong forms, and values above U+10FFFF or in
    // the surrogate range fail. For example, C0 80 decodes to 0, below min 0x80, and is refused.
    // Stray continuation bytes and leads from F8 up fail at once.
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) { extra = 1; min = 0x80; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; min = 0x800; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; min = 0x10000; cp = c & 0x07; }
        else return false;
        for (int k = 1; k <= extra; ++k) {
            // A sequence cut short by the end of the text fails, just like a continuation byte
            // without its 10xxxxxx form.
            if (i + size_t(k) >= n || (s[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// Reverses escape() on bytes; false on a bad escape sequence.
bool unescapeBytes(const char* p, size_t n, std::string& out)
{
    // A trailing lone backslash fails, as does a backslash before any character other than
    // backslash, t, n or r. This is the same rule as TextFormat::unescape, working on bytes.
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '\\') {
            out += p[i];
            continue;
        }
        if (++i >= n)
            return false;
        switch (p[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool asciiDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool fastDate(std::string_view s)
{
    // Exactly yyyy-MM-dd in ASCII digits with a calendar check; anything it refuses still goes
    // through parseField's own tests.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    if (!asciiDigits(s.substr(0, 4)) || !asciiDigits(s.substr(5, 2)) || !asciiDigits(s.substr(8, 2)))
        return false;
    const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    return QDate::isValid(y, (s[5] - '0') * 10 + (s[6] - '0'), (s[8] - '0') * 10 + (s[9] - '0'));
}

// "HH:mm:ss" with an optional ".fff" (the form this program writes).
bool fastTime(std::string_view s)
{
    // Exactly HH:mm:ss, optionally followed by a dot and 1–9 digits; 8 + 1 + 9 gives the limit of
    // 18. "12:00:00." fails because the empty fraction is not digits. A zone suffix fails too and
    // is left to parseField.
    if (s.size() < 8 || s[2] != ':' || s[5] != ':')
        return false;
    if (!asciiDigits(s.substr(0, 2)) || !asciiDigits(s.substr(3, 2)) || !asciiDigits(s.substr(6, 2)))
        return false;
    if (s.size() > 8 && (s[8] != '.' || s.size() > 18 || !asciiDigits(s.substr(9))))
        return false;
    return (s[0] - '0') * 10 + (s[1] - '0') < 24 && (s[3] - '0') * 10 + (s[4] - '0') < 60
        && (s[6] - '0') * 10 + (s[7] - '0') < 60;
}

bool fastDateTime(std::string_view s)
{
    if (s.size() <= 10)
        return fastDate(s);
    // Ten or fewer characters are taken as a bare date, as validDateTime does; longer text needs a
    // space or T at index 10.
    return (s[10] == ' ' || s[10] == 'T') && fastDate(s.substr(0, 10)) && fastTime(s.substr(11));
}

// Plain decimal number: [+-]digits[.digits]; no exponent (those go the general way).
bool fastNumber(std::string_view s, bool* integer)
{
    // *integer is true only when digits fill the whole text. "-42" is an integer. "4.0" and ".5"
    // are numbers but not integers. "+" and "." fail because they hold no digits.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) { ++i; ++digits; }
    *integer = i == s.size() && digits > 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) { ++i; ++digits; }
    }
    return i == s.size() && digits > 0;
}

std::string_view trimmedAscii(std::string_view s)
{
    // Removes ASCII whitespace only. Other spaces stay, make the fast checks fail and so end up in
    // parseField, which trims them.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

int bindVariant(sqlite3_stmt* st, int index, const QVariant& v)
{
    // Turns parseField results into SQLite binds. Ints and bools go in as 64-bit integers, doubles
    // as doubles and byte arrays as blobs. Everything else, including date and number text, goes
    // in as UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the bytes, since each QByteArray is
    // gone at return.
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Bool:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray b = v.toString().toUtf8();
        return sqlite3_bind_text(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    }
}

// Binds one field (its raw text from the file) to parameter index; error as parseField gives it.
void bindField(sqlite3_stmt* st, int index, std::string_view raw, const Column& col, std::string& scratch,
               QString* error)
{
    // Binds on the byte path only where the checks are sure. Otherwise general runs parseField on
    // the same text, so the stored value and the error wording match the general restore. rc keeps
    // the bind result, and an error from parseField is reported in its place.
    int rc = SQLITE_OK;
    auto general = [&] {
        const QVariant v = parseField(QString::fromUtf8(raw.data(), qsizetype(raw.size())), col, true, error);
        if (error->isEmpty())
            rc = bindVariant(st, index, v);
    };
    if (raw == "\\N") {
        rc = sqlite3_bind_null(st, index);
    } else if (raw.find('\\') != std::string_view::npos && !unescapeBytes(raw.data(), raw.size(), scratch)) {
        general(); // reports the bad escape
    } else {
        // The view points into scratch or raw; both stay alive through the bind, and
        // SQLITE_TRANSIENT copies the bytes anyway.
        const std::string_view text = raw.find('\\') != std::string_view::npos ? std::string_view(scratch) : raw;
        const std::string_view s = col.kind == Kind::Text ? text : trimmedAscii(text);
        bool integer = false;
        if (col.kind == Kind::Text) {
            rc = sqlite3_bind_text(st, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        } else if (s.empty()) {
            rc = sqlite3_bind_null(st, index);
        } else if (col.kind == Kind::Integer && fastNumber(s, &integer) && integer) {
            long long v = 0;
            // from_chars does not accept a leading '+', so it is dropped first. A value outside 64
            // bits fails from_chars and goes to general, which reports it as not an integer.
            const std::string_view digits = s.front() == '+' ? s.substr(1) : s;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            if (r.ec == std::errc() && r.ptr == digits.data() + digits.size())
                rc = sqlite3_bind_int64(st, index, v);
            else
                general();
        } else if ((col.kind == Kind::Decimal || col.kind == Kind::Real) && fastNumber(s, &integer)) {
            // Whole numbers that fit go in as int64, and the rest as doubles, as parseField does
            // on SQLite. "007" gives 7, "1.50" gives 1.5, and an overflowing whole number falls
            // through to the double parse. Exponent forms fail fastNumber and go to general.
            const std::string_view body = s.front() == '+' ? s.substr(1) : s;
            long long iv = 0;
            double dv = 0;
            if (integer && std::from_chars(body.data(), body.data() + body.size(), iv).ec == std::errc())
                rc = sqlite3_bind_int64(st, index, iv);
            else if (const auto r = std::from_chars(body.data(), body.data() + body.size(), dv);
                     r.ec == std::errc() && r.ptr == body.data() + body.size())
                rc = sqlite3_bind_double(st, index, dv);
            else
                general();
        } else if ((col.kind == Kind::Date && fastDate(s)) || (col.kind == Kind::DateTime && fastDateTime(s))
                   || (col.kind == Kind::Date && fastDateTime(s))) {
            // Date and date-time text passing the byte checks is bound unchanged as text. Time
            // columns, zoned times and numbers in date columns go to general.
            rc = sqlite3_bind_text(st, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
        } else {
            general();
        }
    }
    // A failed bind is reported with SQLite's message for the statement's own connection.
    if (error->isEmpty() && rc != SQLITE_OK)
        *error = sqliteError(sqlite3_db_handle(st));
}

// loadTable on the program's SQLite connection.
void loadTableSqlite(sqlite3* db, const QString& table, const QString& file, const std::vector<Column>& cols)
{
    // Reads the file in 1 MiB chunks, cuts them at newlines and hands each line to handleLine.
    // handleLine checks UTF-8, splits on tabs, binds every field and steps the one prepared
    // insert. A line cut by a chunk boundary waits in carry until its newline arrives. Any bad
    // line throws with its line number.
    const QString quoted = Dialect::quoteIdentifier(table);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(BackupError::Kind::Io, restoreFailure(table, 0, in.errorString()));

    // Every row is deleted before loading, so the table ends up holding exactly the file's rows.
    const QByteArray del = (QStringLiteral("delete from ") + quoted).toUtf8();
    if (sqlite3_exec(db, del.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw BackupError(BackupError::Kind::Database, restoreFailure(table, 0, sqliteError(db)));

    QStringList names, marks;
    for (const Column& c : cols) {
        names << Dialect::quoteIdentifier(c.name);
        marks << QStringLiteral("?");
    }
    // For columns a and b of table T this prepares: insert into T (a,b) values (?,?), with the
    // names quoted. Parameters follow column order.
    const QByteArray sql = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(quoted, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    Statement insert;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &insert.st, nullptr) != SQLITE_OK)
        throw BackupError(BackupError::Kind::Database, restoreFailure(table, 0, sqliteError(db)));

    const int ncols = int(cols.size());
    std::vector<std::string_view> parts;
    parts.reserve(size_t(ncols) + 1);
    std::string scratch;
    QByteArray chunk;
    QByteArray carry;
    qint64 lineNo = 0;

    auto handleLine = [&](const char* p, size_t n) {
        ++lineNo;
        // A CR before the newline is dropped, so files with CRLF line ends read the same.
        if (n > 0 && p[n - 1] == '\r')
            --n;
        if (!validUtf8(p, n))
            throw BackupError(BackupError::Kind::BadData,
                              restoreFailure(table, lineNo, QStringLiteral("不是 UTF-8 文本")));
        parts.clear();
        size_t start = 0;
        for (size_t i = 0; i < n; ++i)
            if (p[i] == '\t') {
                parts.emplace_back(p + start, i - start);
                start = i + 1;
            }
        parts.emplace_back(p + start, n - start);
        // A good line splits into one piece more than there are columns, the last one empty after
        // the final tab. The count in the message leaves out a trailing empty piece. With 3
        // columns, x tab y tab gives 3 pieces, reported as 2 fields, and x tab y gives 2 pieces,
        // also reported as 2.
        if (int(parts.size()) - 1 != ncols || !parts.back().empty()) {
            const bool endsWithTab = n > 0 && p[n - 1] == '\t';
            throw BackupError(BackupError::Kind::BadData,
                              restoreFailure(table, lineNo,
                                             QStringLiteral("字段个数为 %1，数据表有 %2 个字段")
                                                 .arg(endsWithTab ? parts.size() - 1 : parts.size())
                                                 .arg(ncols)));
        }
        for (int i = 0; i < ncols; ++i) {
            QString why;
            bindField(insert.st, i + 1, parts[size_t(i)], cols[size_t(i)], scratch, &why);
            if (!why.isEmpty())
                throw BackupError(BackupError::Kind::BadData, restoreFailure(table, lineNo, why));
        }
        if (sqlite3_step(insert.st) != SQLITE_DONE) {
            // The message is read before reset, and reset runs even on failure, so the statement
            // is not left mid-execution.
            const QString why = sqliteError(db).trimmed();
            sqlite3_reset(insert.st);
            throw BackupError(BackupError::Kind::BadData, restoreFailure(table, lineNo, why));
        }
        // Reset keeps the old bindings, but every parameter is bound again on the next line
        // anyway.
        sqlite3_reset(insert.st);
    };

    while (true) {
        chunk = in.read(1 << 20);
        // An empty read means either the end of the file or a read error; only the error throws.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                throw BackupError(BackupError::Kind::Io, restoreFailure(table, lineNo, in.errorString()));
            break;
        }
        const char* p = chunk.constData();
        const char* end = p + chunk.size();
        // First completes the line carried over from the last chunk. If this chunk still has no
        // newline, the whole chunk joins carry.
        if (!carry.isEmpty()) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                carry.append(p, end - p);
                continue;
            }
            carry.append(p, nl - p);
            handleLine(carry.constData(), size_t(carry.size()));
            carry.clear();
            p = nl + 1;
        }
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                carry.append(p, end - p);
                break;
            }
            handleLine(p, size_t(nl - p));
            p = nl + 1;
        }
    }
    // A last line without a final newline is handled here; a file ending in a newline leaves carry
    // empty.
    if (!carry.isEmpty())
        handleLine(carry.constData(), size_t(carry.size()));
}

// Deletes the rows of table and loads file into it; runs inside the caller's transaction.
void loadTable(const QString& table, const QString& file)
{
    // Columns are read first; both paths use them for field counts, parsing and the insert list.
    const std::vector<Column> cols = columnsOf(table);
    if (sqlite3* db = programSqlite()) {
        loadTableSqlite(db, table, file, cols);
        return;
    }
    const bool sqlite = Db::engine() == DbEngine::SQLite;
    const QString quoted = Dialect::quoteIdentifier(table);

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(BackupError::Kind::Io, restoreFailure(table, 0, in.errorString()));

    try {
        Db::exec(QStringLiteral("delete from ") + quoted);
    } catch (const DbError& e) {
        throw BackupError(BackupError::Kind::Database, restoreFailure(table, 0, e.text()));
    }

    QStringList names, marks;
    for (const Column& c : cols) {
        names << Dialect::quoteIdentifier(c.name);
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(Db::connection());
    if (!insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(quoted, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throw BackupError(BackupError::Kind::Database, restoreFailure(table, 0, insert.lastError().text()));

    qint64 lineNo = 0;
    // Each line is decoded on its own by a stateless decoder, so an invalid sequence is tied to
    // its own line number.
    while (!in.atEnd()) {
        QByteArray bytes = in.readLine();
        ++lineNo;
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder(bytes);
        if (decoder.hasError())
            throw BackupError(BackupError::Kind::BadData,
                              restoreFailure(table, lineNo, QStringLiteral("不是 UTF-8 文本")));
        // Splitting and counting follow the same trailing-tab rule as the fast path, so both give
        // the same messages.
        QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() - 1 != int(cols.size()) || !parts.last().isEmpty())
            throw BackupError(BackupError::Kind::BadData,
                              restoreFailure(table, lineNo,
                                             QStringLiteral("字段个数为 %1，数据表有 %2 个字段")
                                                 .arg(line.endsWith(QLatin1Char('\t')) ? parts.size() - 1
                                                                                       : parts.size())
                                                 .arg(cols.size())));
        for (int i = 0; i < int(cols.size()); ++i) {
            QString why;
            const QVariant v = parseField(parts.at(i), cols[i], sqlite, &why);
            if (!why.isEmpty())
                throw BackupError(BackupError::Kind::BadData, restoreFailure(table, lineNo, why));
            insert.bindValue(i, v);
        }
        if (!insert.exec())
            throw BackupError(BackupError::Kind::BadData,
                              restoreFailure(table, lineNo, insert.lastError().text().trimmed()));
    }
    // finish releases the statement's result before the sequence updates run on the same
    // connection.
    insert.finish();

    // On PostgreSQL, each sequence is set so that the next generated id follows the restored rows.
    // setval with false makes nextval return that value: a max of 41 gives 42, and an empty table
    // gives 1.
    if (!sqlite) {
        for (const Column& c : cols) {
            if (!c.autoId)
                continue;
            const QString col = Dialect::quoteIdentifier(c.name);
            Db::exec(QStringLiteral("select setval(pg_get_serial_sequence(:t, :c), "
                                    "coalesce((select max(%1) from %2), 0) + 1, false)")
                         .arg(col, quoted),
                     {{QStringLiteral("t"), quoted}, {QStringLiteral("c"), c.name}});
        }
    }
}

} // namespace

// ---------------------------------------------------------------- text form

namespace TextFormat {

QString escape(const QString& text)
{
    // Escapes backslash, tab, newline and CR with a backslash, so text never breaks a field or
    // line. A text backslash-N becomes three characters and can never equal the null mark.
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += ch;
        }
    }
    return out;
}

bool unescape(const QString& text, QString* out)
{
    out->clear();
    // Text without a backslash is returned as it is, skipping the character loop.
    if (!text.contains(QLatin1Char('\\'))) {
        *out = text;
        return true;
    }
    out->reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\\')) {
            *out += ch;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text.at(i).unicode()) {
        case '\\': *out += QLatin1Char('\\'); break;
        case 't': *out += QLatin1Char('\t'); break;
        case 'n': *out += QLatin1Char('\n'); break;
        case 'r': *out += QLatin1Char('\r'); break;
        default: return false;
        }
    }
    return true;
}

QString formatValue(const QVariant& value)
{
    // The text form of one driver value, for the general backup path; writeTableSqlite must
    // produce the same bytes. Invalid and null values both give the null mark.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("\\N");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Char:
    case QMetaType::Long: case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Double: case QMetaType::Float:
        // Doubles use the shortest fixed form that reads back the same, never an exponent: 0.1
        // gives "0.1" and 1e-5 gives "0.00001".
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        // Milliseconds are written only when non-zero, and fastTime accepts both forms when
        // reading back.
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray:
        // QByteArray::toHex gives lower-case digits, the same as the fast path.
        return QString::fromLatin1(value.toByteArray().toHex());
    default:
        return escape(value.toString());
    }
}

} // namespace TextFormat

// ---------------------------------------------------------------- folders

QString folderForDate(const QString& root, const QDate& date)
{
    // One folder per day under root, named yyyyMMdd, which findBackupFolder looks for later.
    return QDir(root).filePath(date.toString(QStringLiteral("yyyyMMdd")));
}

void ensureFolder(const QString& path)
{
    // An empty path throws. A missing folder is created, and the type is checked again, so a path
    // that is a file or cannot be made throws a Folder error.
    if (path.isEmpty() || (!QFileInfo(path).isDir() && !QDir().mkpath(path)) || !QFileInfo(path).isDir())
        throw BackupError(BackupError::Kind::Folder, kFolderError);
}

bool databaseFormatAvailable(QString* reason)
{
    if (Db::engine() == DbEngine::SQLite)
        return true;
    if (reason)
        *reason = QStringLiteral("数据库在 PostgreSQL 服务器上，没有本机数据库文件可以复制，"
                                 "只能按文本文件方式备份和恢复。");
    return false;
}

QString databaseDescription()
{
    const DbSettings& s = Db::settings();
    if (s.engine() == DbEngine::SQLite)
        return QDir::toNativeSeparators(s.path);
    // On a server the description shows user, host, port and database name, never a password.
    return QStringLiteral("PostgreSQL: %1@%2:%3/%4").arg(s.user, s.host).arg(s.port).arg(s.name);
}

// ---------------------------------------------------------------- backup

QString backupDatabase(const QString& folder, const BackupProgress& progress)
{
    // Copies the configured database file into folder as kDatabaseFile, then the layouts. The
    // snapshot reads committed data while the program keeps its own connection open.
    QString reason;
    if (!databaseFormatAvailable(&reason))
        throw BackupError(BackupError::Kind::Database, reason);
    const QString target = QDir(folder).filePath(kDatabaseFile);
    snapshotTo(currentSettings().path, target, progress);
    BackupLayouts::backup(folder);
    return target;
}

void backupText(const QString& folder, const BackupProgress& progress)
{
    // One file per table through QSaveFile, so each file only appears when complete. Progress
    // counts tables: with 5 tables it reports 0/5, then 1/5 up to 5/5.
    requireOpen();
    const QStringList tables = Dialect::tables();
    report(progress, 0, tables.size());
    int done = 0;
    for (const QString& table : tables) {
        const QString path = tableFile(folder, table);
        if (sqlite3* db = programSqlite()) {
            QSaveFile out(path);
            if (!out.open(QIODevice::WriteOnly))
                throw BackupError(BackupError::Kind::Io,
                                  QStringLiteral("不能写入文件 %1: %2").arg(path, out.errorString()));
            writeTableSqlite(db, table, out);
            if (!out.commit())
                throw BackupError(BackupError::Kind::Io,
                                  QStringLiteral("不能写入文件 %1: %2").arg(path, out.errorString()));
            report(progress, ++done, tables.size());
            continue;
        }
        QSqlQuery q(Db::connection());
        q.setForwardOnly(true);
        // HighPrecision returns numeric values as strings, so decimals keep every digit through
        // formatValue's default branch.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.exec(QStringLiteral("select * from ") + Dialect::quoteIdentifier(table)))
            throw BackupError(BackupError::Kind::Database,
                              QStringLiteral("读取数据表 %1 失败: %2").arg(table, q.lastError().text()));
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw BackupError(BackupError::Kind::Io,
                              QStringLiteral("不能写入文件 %1: %2").arg(path, out.errorString()));
        const int n = q.record().count();
        QString buffer;
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                buffer += TextFormat::formatValue(q.value(i));
                buffer += QLatin1Char('\t');
            }
            buffer += QLatin1Char('\n');
            // The buffer is flushed as UTF-8 once it passes 256 Ki characters, which keeps memory
            // flat for large tables.
            if (buffer.size() > 256 * 1024) {
                out.write(buffer.toUtf8());
                buffer.clear();
            }
        }
        // An error seen after the loop means the read stopped part way, so the table is not
        // written short.
        if (q.lastError().isValid())
            throw BackupError(BackupError::Kind::Database,
                              QStringLiteral("读取数据表 %1 失败: %2").arg(table, q.lastError().text()));
        out.write(buffer.toUtf8());
        if (!out.commit())
            throw BackupError(BackupError::Kind::Io,
                              QStringLiteral("不能写入文件 %1: %2").arg(path, out.errorString()));
        report(progress, ++done, tables.size());
    }
    BackupLayouts::backup(folder);
}

// ---------------------------------------------------------------- restore

namespace {
bool holdsBackup(const QString& folder, BackupFormat format)
{
    // The database form needs only its file. The text form needs the open connection to know the
    // table names, and any one table file counts.
    if (format == BackupFormat::Database)
        return QFileInfo(QDir(folder).filePath(kDatabaseFile)).isFile();
    if (!Db::isOpen())
        return false;
    const QStringList tables = Dialect::tables();
    return std::any_of(tables.begin(), tables.end(), [&](const QString& table) {
        return QFileInfo(QDir(folder).filePath(table + QStringLiteral(".txt"))).isFile();
    });
}
} // namespace

QString findBackupFolder(const QString& chosen, BackupFormat format)
{
    // Returns chosen when it holds a backup itself. Otherwise it returns the first eight-digit,
    // real-date subfolder that does, taken in reverse name order, so the newest comes first.
    // Failing that, it returns chosen again.
    if (chosen.isEmpty() || holdsBackup(chosen, format))
        return chosen;
    QStringList dated = QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& name : dated) {
        static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
        if (!day.match(name).hasMatch() || !QDate::fromString(name, QStringLiteral("yyyyMMdd")).isValid())
            continue;
        const QString folder = QDir(chosen).filePath(name);
        if (holdsBackup(folder, format))
            return folder;
    }
    return chosen;
}

void checkDatabaseSource(const QString& file)
{
    // Refuses a file that is missing, will not open as SQLite or fails integrity_check. It also
    // refuses one that lacks either required table.
    if (!QFileInfo(file).isFile())
        throw BackupError(BackupError::Kind::MissingFile, kMissingFile + QLatin1Char('\n') + file);
    auto refuse = [&](const QString& why) {
        return BackupError(BackupError::Kind::BadSource,
                           QStringLiteral("文件不是本软件的数据库，数据没有恢复！\n%1\n%2").arg(file, why));
    };
    QString error;
    SqlitePtr db = openSqlite(file, SQLITE_OPEN_READONLY, &error);
    if (!db)
        throw refuse(error);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        throw refuse(QString::fromUtf8(sqlite3_errmsg(db.get())));
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw refuse(QString::fromUtf8(sqlite3_errmsg(db.get())));
    // A passing integrity_check returns a single "ok" row; otherwise up to three problems are
    // quoted.
    if (problems != QStringList{QStringLiteral("ok")})
        throw refuse(QStringLiteral("完整性检查没有通过: ") + problems.mid(0, 3).join(QStringLiteral("; ")));
    QStringList tables;
    if (sqlite3_prepare_v2(db.get(), "select lower(name) from sqlite_master where type='table'", -1, &st,
                           nullptr) != SQLITE_OK)
        throw refuse(QString::fromUtf8(sqlite3_errmsg(db.get())));
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // Table names were lowered in the query, so the two names match whatever case was used to
    // create them.
    for (const char* needed : {"sys_bmzd", "fp_zb"})
        if (!tables.contains(QLatin1String(needed)))
            throw refuse(QStringLiteral("缺少数据表 %1").arg(QLatin1String(needed)));
}

void restoreDatabase(const QString& folder, const BackupProgress& progress)
{
    QString reason;
    if (!databaseFormatAvailable(&reason))
        throw BackupError(BackupError::Kind::Database, reason);
    // Before anything changes, the source is checked, refused when it is the current file itself,
    // copied whole into a temporary file beside target, and the layouts are prepared. Only then is
    // the connection closed and the file swapped.
    const QString source = QDir(folder).filePath(kDatabaseFile);
    checkDatabaseSource(source);

    const DbSettings settings = currentSettings();
    const QString target = settings.path;
    // canonicalFilePath resolves links and relative parts, so the same file reached by two paths
    // is still refused.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        throw BackupError(BackupError::Kind::BadSource,
                          QStringLiteral("恢复文件就是当前数据库文件，数据没有恢复！\n") + source);

    // Complete copies first; the current database and layouts are untouched until the renames.
    BackupLayouts::Restore layouts(folder);
    const QString tmp = tempNameBeside(target);
    try {
        sqliteSnapshot(source, tmp, progress);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner);

    // The connection must be closed before its file is replaced underneath it.
    Db::close();
    try {
        // Journals of the old file must not be applied to the new one.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(target + QLatin1String(suffix));
        replaceFile(tmp, target);
    } catch (...) {
        QFile::remove(tmp);
        // Reopening the old database is attempted, but its own error is dropped, so the caller
        // sees why the swap failed.
        try { Db::open(settings); } catch (const DbError&) {}
        throw;
    }
    // The database is replaced: the layouts follow it, and the connection reopens either way.
    std::optional<BackupError> layoutFailure;
    try {
        commitLayouts(layouts);
    } catch (const BackupError& e) {
        layoutFailure = e;
    }
    try {
        Db::open(settings);
    } catch (const DbError& e) {
        throw BackupError(BackupError::Kind::Database,
                          QStringLiteral("数据已恢复，但数据库不能重新打开: ") + e.text());
    }
    // A layout failure is raised only after the connection is open again, so the program keeps a
    // working database.
    if (layoutFailure)
        throw *layoutFailure;
}

void restoreText(const QString& folder, const BackupProgress& progress)
{
    // Every table file must exist before anything changes. All tables are then reloaded inside one
    // transaction, and the layouts are committed only after it succeeds. A DbError from the
    // transaction becomes a Database error saying the current data was not changed.
    requireOpen();
    const QStringList tables = Dialect::tables();
    // Every file must be there before anything is changed.
    for (const QString& table : tables) {
        const QString path = tableFile(folder, table);
        if (!QFileInfo(path).isFile())
            throw BackupError(BackupError::Kind::MissingFile,
                              kMissingFile + QStringLiteral("\n%1\n数据表 %2 没有备份文件，现有数据没有改动。")
                                                 .arg(path, table));
    }
    BackupLayouts::Restore layouts(folder);
    report(progress, 0, tables.size());
    try {
        Db::transaction([&] {
            int done = 0;
            for (const QString& table : tables) {
                const QString path = tableFile(folder, table);
                if (QFileInfo(path).size() > 0) // an empty file keeps the table as it is
                    loadTable(table, path);
                report(progress, ++done, tables.size());
            }
        });
    } catch (const DbError& e) {
        throw BackupError(BackupError::Kind::Database,
                          QStringLiteral("数据恢复失败，现有数据没有改动！\n") + e.text());
    }
    commitLayouts(layouts);
}

} // namespace BackupEngine
