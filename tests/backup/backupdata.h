/*
 * Provides test data and fixtures for the backup engine. BackupFixture opens an empty database in
 * a test root for the chosen engine, points the backup root setting at a backups folder inside it,
 * and counts end requests. It creates four tables whose column types are mapped for that engine,
 * and seed() fills them with values that are hard to carry through a text dump: tabs, newlines, CR
 * LF, backslashes, a literal \N, surrounding spaces, empty text next to NULL, large and negative
 * currency amounts, a leap day, and a gap in the auto numbers. snapshot() turns the database into
 * sorted typed row texts, so the state after a restore can be compared with the state before it.
 * FormatCaseTest seeds this database for each engine and format pair, and skips when PostgreSQL is
 * unavailable.
 */
#pragma once
// A small database with invoices, customers, goods and settings in a fresh
// data root, on SQLite or (INVDESK_TEST_PG) in a fresh PostgreSQL database.
#include "backup/backupengine.h"
#include "core/dataroot.h"
#include "core/lifecycle.h"
#include "core/localconfig.h"
#include "core/db/database.h"
#include "tests/support/testroot.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <vector>
#include <gtest/gtest.h>


using Engine = DbEngine;

// Every table's rows as "type:value" texts, sorted, so that a change of value
// or of stored type shows.
using Snapshot = QMap<QString, QStringList>;

// Each table listed by Dialect::tables() is read with select *. Every cell becomes typeName:value,
// or "NULL" for a null, so a null and an empty string, or a number stored as text, give different
// snapshots.
inline Snapshot snapshot()
{
    Snapshot s;
    for (const QString& t : Dialect::tables()) {
        QSqlQuery q(Db::connection());
        // High precision delivers decimals as text rather than double, so an amount such as
        // 99999999.9999 is compared without rounding.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // EXPECT records a failed select but carries on, and that table then appears with no rows.
        EXPECT_TRUE(q.exec(QStringLiteral("select * from ") + Dialect::quoteIdentifier(t)));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                cells << (v.isNull() ? QStringLiteral("NULL")
                                     : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
            }
            rows << cells.join(QStringLiteral(" | "));
        }
        // Sorting makes the comparison independent of row order, while duplicate rows are still
        // counted.
        rows.sort();
        s.insert(t, rows);
    }
    return s;
}

inline QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // SHA-256 of the whole file. An unreadable file gives an empty array, so two unreadable files
    // compare equal.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Statements the server cannot prepare (DDL) run unprepared.
inline void ddl(const QString& sql)
{
    QSqlQuery q(Db::connection());
    // A failure is thrown as DbError carrying the driver's message, which stops the fixture setup.
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
}

class BackupFixture {
public:
    std::unique_ptr<TestSupport::TestRoot> testRoot;
    QDir dir; // the data root
    Engine engine = Engine::SQLite;
    // Incremented by the end handler that setUp installs, once for each end request.
    int ends = 0;

    QString root() const { return dir.filePath(QStringLiteral("backups")); }
    QString dbPath() const { return dir.filePath(QStringLiteral("Data/zurad.db")); }

    // Returns false when the engine is not available.
    bool setUp(Engine e)
    {
        engine = e;
        // Returning false before anything is created lets the caller skip, with nothing to tear
        // down.
        if (e == Engine::PostgreSQL && !TestSupport::postgresAvailable())
            return false;
        testRoot = std::make_unique<TestSupport::TestRoot>(e);
        dir = QDir(testRoot->root());
        // The backup root is set before the database opens, so later backups default to the
        // backups folder.
        LocalConfig::setValue(QStringLiteral("backup/root"), root());
        Lifecycle::setEndHandler([this](int) { ++ends; });
        Lifecycle::resetEndRequested();
        testRoot->openEmptyDatabase();
        createTables();
        return true;
    }

    void tearDown()
    {
        Lifecycle::setEndHandler(nullptr);
        testRoot.reset();
    }

    // Maps a generic type name, such as DATETIME or CURRENCY, to the current engine's own type.
    static QString type(const char* t) { return Dialect::mapType(QLatin1String(t)); }

    void createTables()
    {
        ddl(QStringLiteral("create table fp_zb (id %1, nsrdjh VARCHAR(20), fphm INTEGER, fpdm VARCHAR(50), "
                                "kprq %2, kpje %3, fkdw VARCHAR(200), bz VARCHAR(200))")
                     .arg(Dialect::autoIdColumn(), type("DATETIME"), type("CURRENCY")));
        ddl(QStringLiteral("create table dm_khxx (khmc VARCHAR(200), dz VARCHAR(200), dh VARCHAR(50), "
                                "yhzh VARCHAR(100))"));
        ddl(QStringLiteral("create table qy_blmx (id %1, spbh VARCHAR(20), spmc VARCHAR(100), dj %2, "
                                "sl DOUBLE PRECISION, jhrq DATE, yx BOOLEAN)")
                     .arg(Dialect::autoIdColumn(), type("CURRENCY")));
        ddl(QStringLiteral("create table sys_bmzd (xm VARCHAR(50), bm VARCHAR(50), nr VARCHAR(200), "
                                "bz VARCHAR(50))"));
    }

    // A null of QString type, so the bound parameter is a typed NULL text rather than an invalid
    // variant.
    static QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

    void addInvoice(int no, const QString& amount, const QVariant& payer, const QVariant& remark)
    {
        Db::exec(QStringLiteral("insert into fp_zb (nsrdjh, fphm, fpdm, kprq, kpje, fkdw, bz) "
                                "values (:n, :h, :d, :t, :j, :f, :b)"),
                 {{QStringLiteral("n"), QStringLiteral("110101000000001")},
                  {QStringLiteral("h"), no},
                  {QStringLiteral("d"), QStringLiteral("111000000000")},
                  {QStringLiteral("t"), QDateTime(QDate(2024, 1, 5), QTime(10, 20, no % 60))},
                  {QStringLiteral("j"), amount},
                  {QStringLiteral("f"), payer},
                  {QStringLiteral("b"), remark}});
    }

    void seed()
    {
        // A tab in the payer and a newline in the remark.
        addInvoice(1, QStringLiteral("1234.5600"), QStringLiteral("北京某某公司\t分部"), QStringLiteral("第一行\n第二行"));
        // The backslash followed by n must come back as those two characters and not as a newline;
        // the remark is empty, not NULL.
        addInvoice(2, QStringLiteral("0.0100"), QStringLiteral("C:\\path\\n 反斜杠"), QString(""));
        addInvoice(3, QStringLiteral("99999999.9999"), QStringLiteral("  前后空格  "), nullText());
        // A literal backslash-N, which must come back as text, and a remark ending in CR LF and a
        // tab.
        addInvoice(4, QStringLiteral("12.0000"), QStringLiteral("\\N"), QStringLiteral("回车\r\n结尾\t"));

        auto customer = [](const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d) {
            Db::exec(QStringLiteral("insert into dm_khxx values (:a, :b, :c, :d)"),
                     {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}, {QStringLiteral("c"), c},
                      {QStringLiteral("d"), d}});
        };
        customer(QStringLiteral("张三商行"), QStringLiteral("北京市\t海淀区"), QStringLiteral("010-1234"), QString(""));
        // An empty address next to a NULL phone and a NULL account.
        customer(QStringLiteral("李四"), QString(""), nullText(), nullText());
        customer(QStringLiteral("王五"), QStringLiteral("多行\n地址"), QStringLiteral(" "), QStringLiteral("6222 0000"));

        auto goods = [](const QString& no, const QString& name, const QString& price, const QVariant& qty,
                        const QVariant& date, bool valid) {
            Db::exec(QStringLiteral("insert into qy_blmx (spbh, spmc, dj, sl, jhrq, yx) "
                                    "values (:a, :b, :c, :d, :e, :f)"),
                     {{QStringLiteral("a"), no}, {QStringLiteral("b"), name}, {QStringLiteral("c"), price},
                      {QStringLiteral("d"), qty}, {QStringLiteral("e"), date},
                      {QStringLiteral("f"), Dialect::boolValue(valid)}});
        };
        goods(QStringLiteral("001"), QStringLiteral("打印纸"), QStringLiteral("25.5000"), 2.5, QDate(2023, 12, 31), true);
        // Row 002 has a null date; it is deleted below.
        goods(QStringLiteral("002"), QStringLiteral("墨盒"), QStringLiteral("0.3000"), 0.1 + 0.2, QVariant(QMetaType::fromType<QDate>()), false);
        // A negative price, a million as quantity and a leap day.
        goods(QStringLiteral("003"), QStringLiteral("订书机"), QStringLiteral("-3.2500"), 1e6, QDate(2000, 2, 29), true);
        // Gaps in the auto numbers must survive a restore.
        Db::exec(QStringLiteral("delete from qy_blmx where spbh='002'"));
        // Added after the delete, so its auto number comes after the gap left by 002, and a NULL
        // quantity.
        goods(QStringLiteral("004"), QStringLiteral("计算器"), QStringLiteral("88"), QVariant(QMetaType::fromType<double>()), QDate(2024, 2, 1), false);

        auto setting = [](const QString& xm, const QString& bm, const QString& nr, const QString& bz) {
            Db::exec(QStringLiteral("insert into sys_bmzd values (:a, :b, :c, :d)"),
                     {{QStringLiteral("a"), xm}, {QStringLiteral("b"), bm}, {QStringLiteral("c"), nr},
                      {QStringLiteral("d"), bz}});
        };
        setting(QStringLiteral("fpdm"), QStringLiteral("00000"), QStringLiteral("北京市国家税务局通用机打发票"), QStringLiteral("0"));
        setting(QStringLiteral("url"), QStringLiteral("01"), QStringLiteral("http://127.0.0.1:8090/skskkj"), QStringLiteral("0"));
        setting(QStringLiteral("kp"), QStringLiteral("01"), QStringLiteral("1"), QString(""));
        setting(QStringLiteral("bdy"), QStringLiteral("00000"), QStringLiteral("fp_ty|fp_itemsnew"), QString(""));
    }

    // Changes in every table, so that a restore has something to undo.
    static void scramble()
    {
        // Each of the four tables gets one change: a deleted row, a changed amount, changed
        // addresses, an extra goods row and a deleted setting.
        Db::exec(QStringLiteral("delete from fp_zb where fphm = 1"));
        Db::exec(QStringLiteral("update fp_zb set kpje = '5.0000' where fphm = 2"));
        Db::exec(QStringLiteral("update dm_khxx set dz = '改了'"));
        Db::exec(QStringLiteral("insert into qy_blmx (spbh, spmc) values ('099', '新商品')"));
        Db::exec(QStringLiteral("delete from sys_bmzd where xm = 'url'"));
    }
};

// A backup format on an engine: the cases every backup road runs over (PostgreSQL has the text
// format only).
struct FormatCase {
    Engine engine;
    BackupFormat format;
};

// Gives names such as the engine name followed by "_Text".
inline std::string formatCaseName(const testing::TestParamInfo<FormatCase>& info)
{
    return std::string(TestSupport::engineName(info.param.engine))
        + (info.param.format == BackupFormat::Database ? "_Database" : "_Text");
}

// Three cases: SQLite in both formats, and PostgreSQL in the text format.
inline std::vector<FormatCase> formatCases()
{
    return {{Engine::SQLite, BackupFormat::Database},
            {Engine::SQLite, BackupFormat::Text},
            {Engine::PostgreSQL, BackupFormat::Text}};
}

// The seeded database of BackupFixture on the case's engine; backups and restores in the
// case's format.
class FormatCaseTest : public testing::TestWithParam<FormatCase> {
protected:
    BackupFixture fx;
    void SetUp() override
    {
        // Skips when the engine is unavailable, before seeding.
        if (!fx.setUp(GetParam().engine))
            GTEST_SKIP() << "INVDESK_TEST_PG not set";
        fx.seed();
    }
    void TearDown() override { fx.tearDown(); }

    void backupTo(const QString& folder)
    {
        // The folder is created before either kind of backup writes into it.
        BackupEngine::ensureFolder(folder);
        if (GetParam().format == BackupFormat::Database)
            BackupEngine::backupDatabase(folder);
        else
            BackupEngine::backupText(folder);
    }
    void restoreFrom(const QString& folder)
    {
        if (GetParam().format == BackupFormat::Database)
            BackupEngine::restoreDatabase(folder);
        else
            BackupEngine::restoreText(folder);
    }
};
