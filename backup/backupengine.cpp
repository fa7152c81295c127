#include "backup/backupengine.h"

#include "core/localconfig.h"
#include "core/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace BackupEngine {

namespace {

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
    sqlite3_backup* b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!b)
        throw BackupError(BackupError::Kind::Database,
                          QStringLiteral("数据库复制失败: %1").arg(QString::fromUtf8(sqlite3_errmsg(to.get()))));
    int rc = SQLITE_OK;
    int busyWaits = 0;
    while (true) {
        rc = sqlite3_backup_step(b, 256);
        const int total = sqlite3_backup_pagecount(b);
        report(progress, total - sqlite3_backup_remaining(b), total);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK)
            continue;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && busyWaits < 200) {
            ++busyWaits;
            QThread::msleep(50);
            continue;
        }
        break;
    }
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
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmp);
        throw BackupError(BackupError::Kind::Io, QStringLiteral("不能写入文件 %1: %2").arg(target, why));
    }
    syncFile(QFileInfo(target).absolutePath());
}

// Snapshot of src written to target through a temporary file; target is
// replaced only when the copy is complete.
void snapshotTo(const QString& src, const QString& target, const BackupProgress& progress)
{
    const QString tmp = tempNameBeside(target);
    try {
        sqliteSnapshot(src, tmp, progress);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner);
    replaceFile(tmp, target);
}

// ---------------------------------------------------------------- columns

enum class Kind { Integer, Decimal, Real, Bool, Date, Time, DateTime, Text, Blob };

struct Column {
    QString name;
    Kind kind = Kind::Text;
    QMetaType meta;
    bool autoId = false;
};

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
                cols[i].kind = sqliteKind(q.value(2).toString());
                if (q.value(5).toInt() > 0) {
                    ++pkCount;
                    pkIndex = i;
                    pkType = q.value(2).toString().trimmed().toUpper();
                }
            }
            ++i;
        }
        if (pkCount == 1 && pkType == QLatin1String("INTEGER"))
            cols[pkIndex].autoId = true; // rowid alias
    } else {
        for (Column& c : cols) {
            if (c.kind != Kind::Integer)
                continue;
            const QVariant seq = Db::scalar(QStringLiteral("select pg_get_serial_sequence(:t, :c)"),
                                            {{QStringLiteral("t"), Dialect::quoteIdentifier(table)},
                                             {QStringLiteral("c"), c.name}});
            c.autoId = !seq.isNull() && !seq.toString().isEmpty();
        }
    }
    return cols;
}

// ---------------------------------------------------------------- values

const QRegularExpression& numberPattern()
{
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
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto m = re.match(s);
    return m.hasMatch() && QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

bool validTime(const QString& s)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{2}):(\\d{2})(:(\\d{2})(\\.\\d{1,9})?)?(Z|[+-]\\d{2}(:?\\d{2})?)?$"));
    const auto m = re.match(s);
    return m.hasMatch() && m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60
        && m.captured(4).toInt() < 60;
}

bool validDateTime(const QString& s)
{
    if (s.size() <= 10)
        return validDate(s);
    const QChar sep = s.at(10);
    return (sep == QLatin1Char(' ') || sep == QLatin1Char('T')) && validDate(s.left(10)) && validTime(s.mid(11));
}

// The database value of one field text; error says why it does not convert.
QVariant parseField(const QString& raw, const Column& col, bool sqlite, QString* error)
{
    if (raw == QLatin1String("\\N"))
        return QVariant(col.meta);
    QString text;
    if (!TextFormat::unescape(raw, &text)) {
        *error = QStringLiteral("字段 %1 含有错误的转义字符").arg(col.name);
        return {};
    }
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
        const qlonglong v = s.toLongLong(&ok);
        return ok ? QVariant(v) : fail(QStringLiteral("整数"));
    }
    case Kind::Decimal:
    case Kind::Real:
        if (!numberPattern().match(s).hasMatch())
            return fail(QStringLiteral("数值"));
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
        if (sqlite && numberPattern().match(s).hasMatch())
            return integerPattern().match(s).hasMatch() ? QVariant(s.toLongLong()) : QVariant(s.toDouble());
        return fail(col.kind == Kind::Date ? QStringLiteral("日期(yyyy-MM-dd)")
                    : col.kind == Kind::Time ? QStringLiteral("时间(HH:mm:ss)")
                                             : QStringLiteral("日期时间(yyyy-MM-dd HH:mm:ss)"));
    }
    case Kind::Blob: {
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
    DbSettings s = Db::settings();
    if (s.path.isEmpty())
        s = LocalConfig::database();
    return s;
}

QString tableFile(const QString& folder, const QString& table)
{
    if (table.isEmpty() || table.contains(QLatin1Char('/')) || table == QLatin1String(".")
        || table == QLatin1String(".."))
        throw BackupError(BackupError::Kind::Io, QStringLiteral("数据表名 %1 不能用作文件名").arg(table));
    return QDir(folder).filePath(table + QStringLiteral(".txt"));
}

QString restoreFailure(const QString& table, qint64 line, const QString& why)
{
    QString text = QStringLiteral("数据恢复失败，现有数据没有改动！\n数据表 %1").arg(table);
    if (line > 0)
        text += QStringLiteral(" 第 %1 行").arg(line);
    return text + QStringLiteral("：") + why;
}

// Deletes the rows of table and loads file into it; runs inside the caller's transaction.
void loadTable(const QString& table, const QString& file)
{
    const std::vector<Column> cols = columnsOf(table);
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
    insert.finish();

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
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex());
    default:
        return escape(value.toString());
    }
}

} // namespace TextFormat

// ---------------------------------------------------------------- folders

QString folderForDate(const QString& root, const QDate& date)
{
    return QDir(root).filePath(date.toString(QStringLiteral("yyyyMMdd")));
}

void ensureFolder(const QString& path)
{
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
    return QStringLiteral("PostgreSQL: %1@%2:%3/%4").arg(s.user, s.host).arg(s.port).arg(s.name);
}

// ---------------------------------------------------------------- backup

QString backupDatabase(const QString& folder, const BackupProgress& progress)
{
    QString reason;
    if (!databaseFormatAvailable(&reason))
        throw BackupError(BackupError::Kind::Database, reason);
    const QString target = QDir(folder).filePath(kDatabaseFile);
    snapshotTo(currentSettings().path, target, progress);
    return target;
}

void backupText(const QString& folder, const BackupProgress& progress)
{
    requireOpen();
    const QStringList tables = Dialect::tables();
    report(progress, 0, tables.size());
    int done = 0;
    for (const QString& table : tables) {
        const QString path = tableFile(folder, table);
        QSqlQuery q(Db::connection());
        q.setForwardOnly(true);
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
            if (buffer.size() > 256 * 1024) {
                out.write(buffer.toUtf8());
                buffer.clear();
            }
        }
        if (q.lastError().isValid())
            throw BackupError(BackupError::Kind::Database,
                              QStringLiteral("读取数据表 %1 失败: %2").arg(table, q.lastError().text()));
        out.write(buffer.toUtf8());
        if (!out.commit())
            throw BackupError(BackupError::Kind::Io,
                              QStringLiteral("不能写入文件 %1: %2").arg(path, out.errorString()));
        report(progress, ++done, tables.size());
    }
}

// ---------------------------------------------------------------- restore

void checkDatabaseSource(const QString& file)
{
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
    if (problems != QStringList{QStringLiteral("ok")})
        throw refuse(QStringLiteral("完整性检查没有通过: ") + problems.mid(0, 3).join(QStringLiteral("; ")));
    QStringList tables;
    if (sqlite3_prepare_v2(db.get(), "select lower(name) from sqlite_master where type='table'", -1, &st,
                           nullptr) != SQLITE_OK)
        throw refuse(QString::fromUtf8(sqlite3_errmsg(db.get())));
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const char* needed : {"sys_bmzd", "fp_zb"})
        if (!tables.contains(QLatin1String(needed)))
            throw refuse(QStringLiteral("缺少数据表 %1").arg(QLatin1String(needed)));
}

void restoreDatabase(const QString& folder, const BackupProgress& progress)
{
    QString reason;
    if (!databaseFormatAvailable(&reason))
        throw BackupError(BackupError::Kind::Database, reason);
    const QString source = QDir(folder).filePath(kDatabaseFile);
    checkDatabaseSource(source);

    const DbSettings settings = currentSettings();
    const QString target = settings.path;
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        throw BackupError(BackupError::Kind::BadSource,
                          QStringLiteral("恢复文件就是当前数据库文件，数据没有恢复！\n") + source);

    // Complete copy first; the current database is untouched until the rename.
    const QString tmp = tempNameBeside(target);
    try {
        sqliteSnapshot(source, tmp, progress);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner);

    Db::close();
    try {
        // Journals of the old file must not be applied to the new one.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(target + QLatin1String(suffix));
        replaceFile(tmp, target);
    } catch (...) {
        QFile::remove(tmp);
        try { Db::open(settings); } catch (const DbError&) {}
        throw;
    }
    try {
        Db::open(settings);
    } catch (const DbError& e) {
        throw BackupError(BackupError::Kind::Database,
                          QStringLiteral("数据已恢复，但数据库不能重新打开: ") + e.text());
    }
}

void restoreText(const QString& folder, const BackupProgress& progress)
{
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
}

} // namespace BackupEngine
