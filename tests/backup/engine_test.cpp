/*
 * Tests the backup engine end to end against a seeded BackupFixture: round trips in both formats,
 * the exact layout and value formatting of text files, refusal of damaged text or database
 * sources, and how backup folders are named and filled. Most tests follow one order: seed, back up
 * to a folder, change the data with scramble, then restore or try to, and compare snapshot() with
 * a copy taken earlier. A refused restore must leave that snapshot exactly as it was. The local
 * helpers read and write backup files directly and query a copied database file through sqlite
 * itself, apart from the program's connection.
 */
#include "tests/backup/backupdata.h"

#include <QLocale>
#include <QTextStream>

#include <sqlite3.h>

using namespace BackupEngine;

namespace {

// Splits on '\n' and drops one trailing empty element, so a file ending in a newline gives exactly
// its lines and an empty file gives an empty list. A failed open is only recorded by EXPECT_TRUE;
// the test goes on with whatever readAll returns.
QStringList readLines(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Mirror of readLines: joins with '\n' and adds a final newline, the way backup text files end.
// ASSERT_TRUE in a void helper only returns from this function, not from the test.
void writeLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// Opens the file read-only through sqlite3 directly, independent of Db::connection(), and returns
// the first column of the first row. It returns -1 when the statement does not prepare or yields
// no row, which covers a file that is not a database.
qint64 sqliteCount(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Parameterised over formatCases(); the fixture fx, snapshot() and the format/engine parameter
// come from FormatCaseTest.
class RoundTrip : public FormatCaseTest {};

} // namespace

// A backup and a restore from it give back every row, value and stored type,
// whatever happened in between; the default locale does not change the files.
TEST_P(RoundTrip, RestoreGivesBackIdenticalTables)
{
    // German formats decimals with a comma, so a backup or restore that used the default locale
    // would write or read different numbers and break the comparison below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const Snapshot before = snapshot();
    // The seed holds four tables and four invoices in fp_zb; the later checks depend on these
    // counts.
    ASSERT_EQ(before.size(), 4);
    ASSERT_EQ(before.value(QStringLiteral("fp_zb")).size(), 4);

    const QString folder = folderForDate(fx.root(), QDate::currentDate());
    ensureFolder(folder);
    QList<qint64> totals;
    // Each call must report done <= total; the recorded totals show that the progress callback was
    // called at least once.
    auto progress = [&](qint64 done, qint64 total) {
        EXPECT_LE(done, total);
        totals << total;
    };
    if (GetParam().format == BackupFormat::Database)
        backupDatabase(folder, progress);
    else
        backupText(folder, progress);
    EXPECT_FALSE(totals.isEmpty());

    // Scrambling must change the data, otherwise an equal snapshot after restore would prove
    // nothing.
    BackupFixture::scramble();
    ASSERT_NE(snapshot(), before);

    if (GetParam().format == BackupFormat::Database)
        restoreDatabase(folder, progress);
    else
        restoreText(folder, progress);
    // Reset here so later tests run with the C locale again.
    QLocale::setDefault(QLocale::c());

    ASSERT_TRUE(Db::isOpen());
    EXPECT_EQ(snapshot(), before);

    // New rows continue after the restored auto numbers.
    Db::exec(QStringLiteral("insert into qy_blmx (spbh, spmc) values ('100', '新')"));
    // The restored ids run from 1 to 4, so a new row with an id above 4 shows that automatic
    // numbering resumed after the restored maximum instead of starting over.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from qy_blmx where spbh='100' and id > 4")).toInt(), 1);
}

// One instance per format case, named by formatCaseName.
INSTANTIATE_TEST_SUITE_P(Backup, RoundTrip, testing::ValuesIn(formatCases()), formatCaseName);

// The text files: one line per row, every field followed by a tab, escapes for
// tabs and line breaks, ISO dates and "." decimals.
TEST(TextBackup, FileLayout)
{
    // Text layout is checked on SQLite only; the seed gives dm_khxx three rows and fp_zb four.
    BackupFixture fx;
    fx.setUp(Engine::SQLite);
    fx.seed();
    // A non-C default locale during the backup shows that dates and decimals are written
    // independently of it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    backupText(fx.dir.path());
    QLocale::setDefault(QLocale::c());

    for (const char* t : {"fp_zb", "dm_khxx", "qy_blmx", "sys_bmzd"})
        EXPECT_TRUE(QFile::exists(fx.dir.filePath(QLatin1String(t) + QStringLiteral(".txt")))) << t;
    const QStringList customers = readLines(fx.dir.filePath(QStringLiteral("dm_khxx.txt")));
    ASSERT_EQ(customers.size(), 3);
    // Each of the four fields ends in a tab, so a trailing empty string shows as two tabs in a
    // row, and an embedded tab is written as backslash plus t.
    EXPECT_EQ(customers[0], QStringLiteral("张三商行\t北京市\\t海淀区\t010-1234\t\t"));
    // An empty string writes nothing between its tabs, while NULL is written as \N, so the two
    // stay distinct.
    EXPECT_EQ(customers[1], QStringLiteral("李四\t\t\\N\t\\N\t"));
    EXPECT_EQ(customers[2], QStringLiteral("王五\t多行\\n地址\t \t6222 0000\t"));
    const QStringList invoices = readLines(fx.dir.filePath(QStringLiteral("fp_zb.txt")));
    ASSERT_EQ(invoices.size(), 4);
    // Dates are written as yyyy-MM-dd, and 1234.56 uses a dot although the German locale was
    // active.
    EXPECT_TRUE(invoices[0].startsWith(QStringLiteral("1\t110101000000001\t1\t111000000000\t2024-01-05")));
    EXPECT_TRUE(invoices[0].contains(QStringLiteral("\t1234.56\t"))) << invoices[0].toStdString();
    // A stored text that begins with a backslash and N is written with its backslash doubled, so
    // it cannot be mistaken for the NULL marker; carriage return, line feed and tab inside the
    // value are escaped as well.
    EXPECT_TRUE(invoices[3].endsWith(QStringLiteral("\t\\\\N\t回车\\r\\n结尾\\t\t")));
    fx.tearDown();
}

TEST(TextFormat, Values)
{
    // Each case pairs a value with its exact text. An untyped null and a typed null both give \N.
    // -9007199254740993 cannot be held in a double, so it must be printed as an integer. 0.1 + 0.2
    // needs 17 significant digits to read back as the same double. 1e6 has no exponent, true gives
    // 1, and milliseconds appear only when they are not zero.
    struct { QVariant value; QString text; } cases[] = {
        {QVariant(), QStringLiteral("\\N")},
        {QVariant(QMetaType::fromType<int>()), QStringLiteral("\\N")},
        {QString(""), QString("")},
        {QStringLiteral("a\tb\nc\rd\\e"), QStringLiteral("a\\tb\\nc\\rd\\\\e")},
        {qlonglong(-9007199254740993), QStringLiteral("-9007199254740993")},
        {0.1 + 0.2, QStringLiteral("0.30000000000000004")},
        {1e6, QStringLiteral("1000000")},
        {-12.5, QStringLiteral("-12.5")},
        {true, QStringLiteral("1")},
        {QDate(2024, 2, 29), QStringLiteral("2024-02-29")},
        {QDateTime(QDate(2024, 1, 5), QTime(7, 8, 9)), QStringLiteral("2024-01-05 07:08:09")},
        {QDateTime(QDate(2024, 1, 5), QTime(7, 8, 9, 120)), QStringLiteral("2024-01-05 07:08:09.120")},
        {QTime(23, 59, 0), QStringLiteral("23:59:00")},
    };
    // French also uses a decimal comma, so this checks that formatValue ignores the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::French));
    for (const auto& c : cases)
        EXPECT_EQ(TextFormat::formatValue(c.value), c.text) << c.text.toStdString();
    QLocale::setDefault(QLocale::c());

    QString out;
    // unescape must reject a lone trailing backslash, an unknown escape such as \q, and \N
    // followed by anything else.
    for (const QString& bad : {QStringLiteral("\\"), QStringLiteral("a\\q"), QStringLiteral("\\N\\")})
        EXPECT_FALSE(TextFormat::unescape(bad, &out)) << bad.toStdString();
    // The input already holds a literal backslash-t and a trailing backslash next to a real tab
    // and newline; escape then unescape must return it unchanged.
    ASSERT_TRUE(TextFormat::unescape(TextFormat::escape(QStringLiteral("x\\t\t\\\n")), &out));
    EXPECT_EQ(out, QStringLiteral("x\\t\t\\\n"));
}

// A text restore from a broken folder changes nothing and names the problem.
namespace {
// One damage scenario: the damage callback edits a fresh backup folder, kind is the expected
// BackupError kind, and every string in mentions must appear in the error text.
struct BrokenCase {
    const char* name;
    std::function<void(const QString& folder)> damage;
    BackupError::Kind kind;
    QStringList mentions;
};

// Rewrites one 0-based line of a file through edit; it asserts that the line exists first.
void replaceLine(const QString& file, int index, const std::function<QString(QString)>& edit)
{
    QStringList lines = readLines(file);
    ASSERT_GT(lines.size(), index);
    lines[index] = edit(lines[index]);
    writeLines(file, lines);
}

// Runs each test on both engines. fx.setUp returns false when the PostgreSQL test database is not
// configured, and GTEST_SKIP in SetUp skips the test body.
class BrokenText : public testing::TestWithParam<Engine> {
protected:
    BackupFixture fx;
    void SetUp() override
    {
        if (!fx.setUp(GetParam()))
            GTEST_SKIP() << "INVDESK_TEST_PG not set";
        fx.seed();
    }
    void TearDown() override { fx.tearDown(); }
};
} // namespace

TEST_P(BrokenText, LeavesDatabaseAsItWas)
{
    // Damaging the last table in restore order means a restore that was not all-or-nothing would
    // already have replaced the other tables when it failed.
    const QStringList tables = Dialect::tables();
    // Damage the table restored last, so that the others were already replaced.
    const QString last = tables.last();
    auto file = [&](const QString& folder) { return QDir(folder).filePath(last + QStringLiteral(".txt")); };
    // Returns an editor that replaces one tab-separated field. Because each line ends in a tab,
    // split yields an extra empty last element, and join puts the trailing tab back.
    auto setField = [](int field, const QString& text) {
        return [=](QString line) {
            QStringList parts = line.split(QLatin1Char('\t'));
            parts[field] = text;
            return parts.join(QLatin1Char('\t'));
        };
    };
    const QList<BrokenCase> cases = {
        {"missing file", [&](const QString& f) { QFile::remove(file(f)); },
         BackupError::Kind::MissingFile, {QStringLiteral("文件不存在！"), last}},
        {"too few fields", [&](const QString& f) { replaceLine(file(f), 1, [](QString l) { return l.section(QLatin1Char('\t'), 1); }); },
         BackupError::Kind::BadData, {last, QStringLiteral("第 2 行"), QStringLiteral("字段个数")}},
        {"bad escape", [&](const QString& f) { replaceLine(file(f), 0, setField(1, QStringLiteral("x\\q"))); },
         BackupError::Kind::BadData, {last, QStringLiteral("第 1 行"), QStringLiteral("转义")}},
        {"no line end tab", [&](const QString& f) { replaceLine(file(f), 1, [](QString l) { l.chop(1); return l; }); },
         BackupError::Kind::BadData, {last, QStringLiteral("第 2 行")}},
        {"bad UTF-8", [&](const QString& f) {
             QFile out(file(f));
             ASSERT_TRUE(out.open(QIODevice::Append));
             out.write("\xff\xfe\t\n");
         }, BackupError::Kind::BadData, {last, QStringLiteral("UTF-8")}},
    };
    // Each case takes a new backup of the seeded data, scrambles, damages the copy, and then
    // requires a BackupError of the right kind with a snapshot equal to the scrambled state.
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary folder per case, removed at the end of the iteration, so damage never
        // carries over to the next case.
        QTemporaryDir folder;
        backupText(folder.path());
        BackupFixture::scramble();
        const Snapshot current = snapshot();
        c.damage(folder.path());
        try {
            restoreText(folder.path());
            // Reached only when restoreText returned normally, which counts as a failure.
            ADD_FAILURE() << "restore accepted a broken folder";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            for (const QString& m : c.mentions)
                EXPECT_TRUE(e.text().contains(m)) << e.text().toStdString() << " lacks " << m.toStdString();
        }
        EXPECT_EQ(snapshot(), current);
        // Back to the seeded state for the next case.
        Db::exec(QStringLiteral("delete from fp_zb"));
        Db::exec(QStringLiteral("delete from dm_khxx"));
        Db::exec(QStringLiteral("delete from qy_blmx"));
        Db::exec(QStringLiteral("delete from sys_bmzd"));
        fx.seed();
    }
}

// Values that do not convert, by column type (the line of each is named).
TEST_P(BrokenText, ValueThatDoesNotConvert)
{
    // Each case names a table, a 0-based field, the text written there and the word that the error
    // must contain for that column type. "1,5" uses a decimal comma, "05.01.2024 10:00" is not
    // ISO, 2024-02-30 does not exist and "ja" is not a boolean.
    struct { const char* table; int field; const char* value; const char* what; } cases[] = {
        {"fp_zb", 2, "12a", "整数"},
        {"fp_zb", 5, "1,5", "数值"},
        {"fp_zb", 4, "05.01.2024 10:00", "日期时间"},
        {"qy_blmx", 5, "2024-02-30", "日期"},
        {"qy_blmx", 6, "ja", "逻辑值"},
    };
    // A single backup and scramble serve all cases; each case damages its own copy, so exactly one
    // bad value is present at a time.
    QTemporaryDir folder;
    backupText(folder.path());
    BackupFixture::scramble();
    const Snapshot current = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        QTemporaryDir copy;
        // Copies only the top-level files of the backup, which hold the table text files.
        for (const QString& f : QDir(folder.path()).entryList(QDir::Files))
            QFile::copy(QDir(folder.path()).filePath(f), QDir(copy.path()).filePath(f));
        replaceLine(QDir(copy.path()).filePath(QLatin1String(c.table) + QStringLiteral(".txt")), 1, [&](QString l) {
            QStringList parts = l.split(QLatin1Char('\t'));
            parts[c.field] = QString::fromUtf8(c.value);
            return parts.join(QLatin1Char('\t'));
        });
        try {
            restoreText(copy.path());
            ADD_FAILURE() << "restore accepted " << c.value;
        } catch (const BackupError& e) {
            EXPECT_EQ(e.kind(), BackupError::Kind::BadData);
            EXPECT_TRUE(e.text().contains(QLatin1String(c.table))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("第 2 行"))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.what))) << e.text().toStdString();
        }
        // Every refusal must leave the scrambled data untouched.
        EXPECT_EQ(snapshot(), current);
    }
}

// An empty file keeps the table's current rows.
TEST_P(BrokenText, EmptyFileKeepsTable)
{
    // The backup holds three customers; one more is added afterwards and the customer file is then
    // truncated to zero bytes.
    QTemporaryDir folder;
    backupText(folder.path());
    Db::exec(QStringLiteral("insert into dm_khxx (khmc) values ('新客户')"));
    QFile f(QDir(folder.path()).filePath(QStringLiteral("dm_khxx.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    restoreText(folder.path());
    // Four rows, the three seeded ones plus the new one, show that an empty file kept the table
    // instead of clearing it.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from dm_khxx")).toInt(), 4);
}

// The parameter name becomes the instance suffix, SQLite or PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backup, BrokenText, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const testing::TestParamInfo<Engine>& i) {
                             return std::string(i.param == Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

// A database-format restore refuses anything that is not a database of this
// program; the current file is not touched and the connection stays usable.
TEST(DatabaseRestore, RefusesForeignOrDamagedSource)
{
    // 3000 extra invoices in one transaction make the database file large enough for the "damaged
    // page" case to hit a page in the middle of the data.
    BackupFixture fx;
    fx.setUp(Engine::SQLite);
    fx.seed();
    Db::transaction([&] {
        for (int i = 0; i < 3000; ++i) // enough pages to damage one in the middle
            fx.addInvoice(100 + i, QStringLiteral("1.0000"), QStringLiteral("填充数据填充数据填充数据"), QString());
    });
    QTemporaryDir good;
    backupDatabase(good.path());

    // make creates the candidate source file at the given path; the "missing" case creates
    // nothing. Each case names the expected kind and a text the error must contain. The foreign
    // database has sys_bmzd but lacks fp_zb, so the message has to name the missing table. The
    // damaged copy starts as a valid backup with 4096 bytes overwritten at half its size.
    struct { const char* name; std::function<void(const QString&)> make; BackupError::Kind kind; const char* says; } cases[] = {
        {"missing", [](const QString&) {}, BackupError::Kind::MissingFile, "文件不存在！"},
        {"not a database", [](const QString& f) {
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(QByteArray(8192, 'x'));
         }, BackupError::Kind::BadSource, "不是本软件的数据库"},
        {"another program's database", [](const QString& f) {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(f).constData(), &db);
             sqlite3_exec(db, "create table sys_bmzd(xm text); create table other(x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }, BackupError::Kind::BadSource, "fp_zb"},
        {"damaged page", [&](const QString& f) {
             QFile::copy(QDir(good.path()).filePath(kDatabaseFile), f);
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::ReadWrite));
             out.seek(out.size() / 2);
             out.write(QByteArray(4096, '\xA5'));
         }, BackupError::Kind::BadSource, "不是本软件的数据库"},
    };
    // Hash and snapshot are taken once; every refused restore must leave the current file's bytes,
    // its data and the open connection exactly as they were.
    const QByteArray hash = fileHash(fx.dbPath());
    const Snapshot current = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        c.make(QDir(folder.path()).filePath(kDatabaseFile));
        try {
            restoreDatabase(folder.path());
            ADD_FAILURE() << "restore accepted the source";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
        }
        EXPECT_TRUE(Db::isOpen());
        EXPECT_EQ(fileHash(fx.dbPath()), hash);
        EXPECT_EQ(snapshot(), current);
        // The Data folder must hold only zurad.db afterwards, so a refused restore leaves no other
        // file beside the current database.
        EXPECT_EQ(QDir(fx.dir.filePath(QStringLiteral("Data"))).entryList(QDir::Files),
                  QStringList{QStringLiteral("zurad.db")});
    }
    fx.tearDown();
}

// The copy is a consistent snapshot of committed data, taken while the
// connection is open and even while it holds an unfinished transaction.
TEST(DatabaseBackup, SnapshotOfCommittedDataWhileConnectionOpen)
{
    BackupFixture fx;
    fx.setUp(Engine::SQLite);
    fx.seed();
    QTemporaryDir folder;
    // An open transaction with invoice 77 not yet committed while the copy is taken.
    ASSERT_TRUE(Db::connection().transaction());
    fx.addInvoice(77, QStringLiteral("7.0000"), QStringLiteral("未提交"), QString());
    // backupDatabase returns the path of the copy it wrote.
    const QString copy = backupDatabase(folder.path());
    Db::connection().rollback();
    EXPECT_EQ(copy, QDir(folder.path()).filePath(QStringLiteral("zurad.db")));
    EXPECT_NO_THROW(checkDatabaseSource(copy));
    // The copy holds the four committed seeded invoices and not invoice 77, even though the backup
    // ran inside the open transaction.
    EXPECT_EQ(sqliteCount(copy, "select count(*) from fp_zb"), 4);
    EXPECT_EQ(sqliteCount(copy, "select count(*) from fp_zb where fphm = 77"), 0);
    // The copy must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(copy) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    fx.tearDown();
}

// Two backups on one day in the same format overwrite each other.
TEST(Backup, SameDayOverwrites)
{
    BackupFixture fx;
    fx.setUp(Engine::SQLite);
    fx.seed();
    // A fixed date gives the folder name yyyyMMdd under the root, here 20240309.
    const QDate day(2024, 3, 9);
    const QString folder = folderForDate(fx.root(), day);
    EXPECT_EQ(folder, fx.root() + QStringLiteral("/20240309"));
    for (int round = 0; round < 2; ++round) {
        // ensureFolder is called again on the second round when both folders exist already, so an
        // existing folder must not be an error.
        ensureFolder(fx.root());
        ensureFolder(folder);
        backupDatabase(folder);
        backupText(folder);
        fx.addInvoice(10 + round, QStringLiteral("3.0000"), QStringLiteral("第二次"), QString());
    }
    // Second backup saw 5 invoices.
    EXPECT_EQ(QDir(fx.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("20240309")});
    // The seed's four invoices plus invoice 10 from the first round; invoice 11 was added after
    // the second backup and is absent.
    EXPECT_EQ(sqliteCount(QDir(folder).filePath(kDatabaseFile), "select count(*) from fp_zb"), 5);
    EXPECT_EQ(readLines(QDir(folder).filePath(QStringLiteral("fp_zb.txt"))).size(), 5);
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    // Sorted, the folder holds one database file and four text files and nothing else, so the
    // second round replaced files instead of adding new ones.
    EXPECT_EQ(files, (QStringList{"dm_khxx.txt", "fp_zb.txt", "qy_blmx.txt", "sys_bmzd.txt", "zurad.db"}));
    fx.tearDown();
}

// A regular file stands where a parent directory would have to be, so no folder can be created
// below it.
TEST(Backup, FolderThatCannotBeCreated)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    try {
        ensureFolder(blocker + QStringLiteral("/20240101"));
        ADD_FAILURE();
    } catch (const BackupError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("不能建立备份目录!"));
    }
    // A path that already exists as a regular file is also refused.
    EXPECT_THROW(ensureFolder(blocker), BackupError);
}

// A damaged current database that no longer opens can be replaced from a
// database-format backup; text backups refuse to run without a connection.
TEST(DatabaseRestore, ReplacesDamagedCurrentDatabase)
{
    // The database backup is taken while the current database is still healthy.
    BackupFixture fx;
    fx.setUp(Engine::SQLite);
    fx.seed();
    const Snapshot before = snapshot();
    QTemporaryDir folder;
    backupDatabase(folder.path());
    // Without a connection, both text operations must throw.
    Db::close();
    EXPECT_THROW(backupText(folder.path()), BackupError);
    EXPECT_THROW(restoreText(folder.path()), BackupError);
    {
        // Overwriting the current file with 4096 zero bytes leaves it unopenable, yet the database
        // restore below must still replace it and reopen the connection.
        QFile f(fx.dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, '\0'));
    }
    restoreDatabase(folder.path());
    ASSERT_TRUE(Db::isOpen());
    EXPECT_EQ(snapshot(), before);
    // The restored file is not readable by group or others.
    EXPECT_EQ(QFile::permissions(fx.dbPath()) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    fx.tearDown();
}

// Every kind of stored value is written as formatValue writes what the
// database returns for it, and a restore stores the same value with the same
// storage type. Text that the quick checks do not take (exponents, other date
// forms, full-width digits) gets the general conversion and its messages.
TEST(TextBackup, StoredValuesOfEveryKind)
{
    // t_vals spans the declared types whose SQLite storage types differ. Row 2 writes strings into
    // the date and time columns, and row 3 writes typed nulls of every kind.
    BackupFixture fx;
    fx.setUp(Engine::SQLite);
    ddl(QStringLiteral("create table t_vals (i INTEGER, n NUMERIC(19,4), r DOUBLE PRECISION, s VARCHAR(50), "
                       "d DATE, dt TIMESTAMP, t TIME, b BLOB, f BOOLEAN)"));
    const QList<QVariantList> rows{
        {qlonglong(0), 0.1, 1e20, QStringLiteral("a\\b\tc"), QDate(2024, 2, 29), QDateTime(QDate(2024, 1, 5), QTime(8, 0)), QTime(23, 59, 58), QByteArray("\x00\xff", 2), 1},
        {qlonglong(-9223372036854775807LL), 1234.5678, -0.000125, QStringLiteral(""), QStringLiteral("2024-01-05 10:20:30"), QStringLiteral("2024-01-05T10:20:30.123"), QStringLiteral("08:00"), QByteArray("\x01", 1), 0},
        {QVariant(QMetaType::fromType<qlonglong>()), qlonglong(12), 123456789.125, QStringLiteral("\\N 换行\n回车\r"), QVariant(QMetaType::fromType<QDate>()), QVariant(QMetaType::fromType<QDateTime>()), QVariant(QMetaType::fromType<QTime>()), QVariant(QMetaType::fromType<QByteArray>()), QVariant(QMetaType::fromType<int>())},
    };
    for (const QVariantList& r : rows) {
        QSqlQuery q(Db::connection());
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into t_vals values (?,?,?,?,?,?,?,?,?)")));
        for (const QVariant& v : r)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The expected file lines are built by formatting, field by field, what a query returns, with
    // high precision so numeric values are not turned into doubles first; each field is followed
    // by a tab.
    QStringList expected;
    {
        QSqlQuery q(Db::connection());
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        ASSERT_TRUE(q.exec(QStringLiteral("select * from t_vals")));
        while (q.next()) {
            QString line;
            for (int i = 0; i < q.record().count(); ++i)
                line += TextFormat::formatValue(q.value(i)) + QLatin1Char('\t');
            expected << line;
        }
    }
    const Snapshot before = snapshot();
    backupText(fx.dir.path());
    EXPECT_EQ(readLines(fx.dir.filePath(QStringLiteral("t_vals.txt"))), expected);

    // After emptying t_vals, the restore must rebuild every value and storage type; the other
    // tables are restored from their files too.
    Db::exec(QStringLiteral("delete from t_vals"));
    restoreText(fx.dir.path());
    EXPECT_EQ(snapshot(), before);

    // Field texts written by hand or by another program.
    struct Parse { const char* column; QString text; const char* type; QString value; };
    // " +17 " is trimmed and stored as 17; blank text becomes NULL; on the NUMERIC column "5." and
    // "1e3" become the integers 5 and 1000, while 99999999999999999999 exceeds the 64-bit range
    // and becomes the real 1e20. Full-width digits are refused, as is a time without two-digit
    // fields and a 29 February in 2023.
    const Parse cases[] = {
        {"i", QStringLiteral(" +17 "), "integer", QStringLiteral("17")},
        {"i", QStringLiteral("  "), "null", QString()},
        {"n", QStringLiteral("5."), "integer", QStringLiteral("5")}, // numeric affinity keeps whole numbers as integers
        {"n", QStringLiteral(".5"), "real", QStringLiteral("0.5")},
        {"n", QStringLiteral("-12"), "integer", QStringLiteral("-12")},
        {"n", QStringLiteral("1e3"), "integer", QStringLiteral("1000")},
        {"r", QStringLiteral("2.5e-3"), "real", QStringLiteral("0.0025")},
        {"n", QStringLiteral("99999999999999999999"), "real", QStringLiteral("1.0e+20")},
        {"d", QStringLiteral("2024-03-01"), "text", QStringLiteral("2024-03-01")},
        {"d", QStringLiteral("2024-03-01 08:00:00"), "text", QStringLiteral("2024-03-01 08:00:00")},
        {"dt", QStringLiteral("2024-03-01T08:00:00+08:00"), "text", QStringLiteral("2024-03-01T08:00:00+08:00")},
        {"t", QStringLiteral("7:5"), "error", QStringLiteral("字段 t 的值“7:5”不是时间(HH:mm:ss)")},
        {"d", QStringLiteral("2023-02-29"), "error", QStringLiteral("字段 d 的值“2023-02-29”不是日期(yyyy-MM-dd)")},
        {"i", QStringLiteral("１２"), "error", QStringLiteral("字段 i 的值“１２”不是整数")},
        {"n", QStringLiteral("1,5"), "error", QStringLiteral("字段 n 的值“1,5”不是数值")},
        {"s", QStringLiteral("bad\\x"), "error", QStringLiteral("字段 s 含有错误的转义字符")},
        {"f", QStringLiteral("true"), "integer", QStringLiteral("1")},
    };
    const QStringList columns{"i", "n", "r", "s", "d", "dt", "t", "b", "f"};
    for (const Parse& c : cases) {
        // Every field is \N except the one under test; the file gets a single line ending in a
        // tab, and the other tables' files stay as the backup wrote them.
        QStringList fields(columns.size(), QStringLiteral("\\N"));
        fields[columns.indexOf(QLatin1String(c.column))] = c.text;
        writeLines(fx.dir.filePath(QStringLiteral("t_vals.txt")), {fields.join(QLatin1Char('\t')) + QLatin1Char('\t')});
        if (QLatin1String(c.type) == QLatin1String("error")) {
            try {
                restoreText(fx.dir.path());
                ADD_FAILURE() << c.column << " " << c.text.toStdString() << ": no error";
            } catch (const BackupError& e) {
                // Only the tail is compared, because the message also carries text before the
                // field description.
                EXPECT_TRUE(e.text().endsWith(c.value)) << e.text().toStdString();
            }
            continue;
        }
        ASSERT_NO_THROW(restoreText(fx.dir.path())) << c.text.toStdString();
        // typeof() shows the storage class that SQLite chose for the restored value.
        QSqlQuery q = Db::exec(QStringLiteral("select typeof(%1), %1 from t_vals").arg(QLatin1String(c.column)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QLatin1String(c.type)) << c.column << " " << c.text.toStdString();
        // Reals are compared as doubles, since text such as 1.0e+20 would not match the stored
        // value's string form.
        if (QLatin1String(c.type) == QLatin1String("real"))
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.value.toDouble()) << c.text.toStdString();
        else
            EXPECT_EQ(q.value(1).toString(), c.value) << c.column << " " << c.text.toStdString();
    }
    fx.tearDown();
}
