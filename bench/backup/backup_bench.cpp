// Times backup and restore in both formats on a database of N invoices
// (default 100000, two lines each) and compares the text format side by side
// with the sqlite3 command line on the same data: the text backup with
// `sqlite3 .dump`, the text restore with loading that dump into a new file.
// Each is run twice, interleaved; the better time of each counts.
//   backup_bench [invoices] [work folder]
#include "backup/backupengine.h"
#include "core/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs one statement on the shared connection and turns a failed exec into a DbError with the
// driver's message, so a bad schema stops the run instead of timing empty tables.
void ddl(const QString& sql)
{
    QSqlQuery q(Db::connection());
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
}

// Creates four tables and fills them in one transaction: 40 rows in sys_bmzd, 1,000 in dm_khxx,
// and for each invoice one fp_zb row plus two fp_itemsnew rows, so N invoices give 3N + 1,040
// rows. Every value comes from the loop index alone, so runs with the same N write identical data.
void fill(int invoices)
{
    ddl("create table sys_bmzd (xm VARCHAR(50), bm VARCHAR(50), nr VARCHAR(200), bz VARCHAR(50))");
    ddl("create table dm_khxx (khmc VARCHAR(200), dz VARCHAR(200), dh VARCHAR(50), khyh VARCHAR(100), "
        "yhzh VARCHAR(100))");
    ddl("create table fp_zb (nsrdjh VARCHAR(20), fpdm VARCHAR(50), fphm INTEGER, kprq DATETIME, "
        "jqbh VARCHAR(20), skm VARCHAR(20), fkdw VARCHAR(200), skdw VARCHAR(200), kpr VARCHAR(10), "
        "hylb VARCHAR(50), kpje NUMERIC(19,4), fpbz VARCHAR(1), bz VARCHAR(200))");
    ddl("create table fp_itemsnew (id INTEGER, nsrdjh VARCHAR(20), fpdm VARCHAR(20), fphm INTEGER, "
        "sl VARCHAR(10), sm INTEGER, dj NUMERIC(19,4), je NUMERIC(19,4), xmmc VARCHAR(50), gg VARCHAR(50), "
        "dw VARCHAR(50))");
    Db::transaction([&] {
        for (int i = 0; i < 40; ++i)
            Db::exec("insert into sys_bmzd values (:a, :b, :c, '0')",
                     {{"a", QStringLiteral("key%1").arg(i)}, {"b", "01"}, {"c", QStringLiteral("设置值%1").arg(i)}});
        // Each customer address holds a tab and every tenth invoice remark holds a newline, so
        // both backup formats must carry these characters through.
        for (int i = 0; i < 1000; ++i)
            Db::exec("insert into dm_khxx values (:a, :b, '010-88888888', '中国银行北京分行', '6222000011112222')",
                     {{"a", QStringLiteral("客户%1有限公司").arg(i)}, {"b", QStringLiteral("北京市海淀区\t%1号").arg(i)}});
        // Prepared once, outside the loop; addBindValue fills the ? placeholders by position, so
        // the bind calls below must stay in column order: fphm, kprq, skm, fkdw, kpje, bz.
        QSqlQuery inv(Db::connection());
        inv.prepare("insert into fp_zb values ('110101000000001', '111000000000', ?, ?, '000000000001', "
                    "?, ?, 'Brenvik测试企业', '张三', '商业', ?, '1', ?)");
        // The same positional rule applies here: id, fphm, sm, dj, je, xmmc. The id column repeats
        // the line number 1 or 2, so it is not unique across invoices.
        QSqlQuery line(Db::connection());
        line.prepare("insert into fp_itemsnew values (?, '110101000000001', '111000000000', ?, '3%', ?, ?, ?, "
                     "?, '规格A', '个')");
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 1; i <= invoices; ++i) {
            // Amount in cents, always between 100 and 1,000,099. For i = 1 it is 100 + 7919 =
            // 8019, which is written below as "80.19".
            const qint64 cents = 100 + (i * 7919) % 1000000;
            inv.addBindValue(i);
            inv.addBindValue(start.addSecs(i * 37));
            // The value is below 10^14 and is left-padded with zeros to 20 digits. For i = 1 that
            // gives fourteen zeros followed by 104729.
            inv.addBindValue(QStringLiteral("%1").arg(i * 104729LL % 100000000000000LL, 20, 10, QLatin1Char('0')));
            inv.addBindValue(QStringLiteral("客户%1有限公司").arg(i % 1000));
            inv.addBindValue(QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')));
            // Only invoices whose number is a multiple of 10 get the two-line remark; the rest
            // bind an empty QString.
            inv.addBindValue(i % 10 ? QVariant(QString()) : QVariant(QStringLiteral("备注\n第二行")));
            if (!inv.exec())
                throw DbError(inv.lastError().text());
            for (int l = 1; l <= 2; ++l) {
                line.addBindValue(l);
                line.addBindValue(i);
                line.addBindValue(l);
                line.addBindValue(QStringLiteral("%1.50").arg(cents / 200));
                line.addBindValue(QStringLiteral("%1.00").arg(cents / 200 * l));
                line.addBindValue(QStringLiteral("商品%1").arg((i + l) % 500));
                if (!line.exec())
                    throw DbError(line.lastError().text());
            }
        }
    });
}

// Returns the wall-clock seconds of one call. If fn throws, no time is returned and the exception
// reaches main's handlers.
double timed(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

// Sums only the files lying directly in folder that match the wildcard filter; subfolders are not
// counted.
qint64 folderSize(const QString& folder, const QString& filter)
{
    qint64 n = 0;
    for (const QFileInfo& fi : QDir(folder).entryInfoList({filter}, QDir::Files))
        n += fi.size();
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // toInt yields 0 for text it cannot parse, and the check below rejects 0 with the usage
    // message.
    const int invoices = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // QTemporaryDir replaces XXXXXX with a unique suffix and deletes the folder, including the
    // databases and the dump, when tmp goes out of scope.
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/backup-bench-XXXXXX"));
    if (!tmp.isValid() || invoices <= 0) {
        std::fprintf(stderr, "usage: backup_bench [invoices] [work folder]\n");
        return 2;
    }
    try {
        DbSettings s;
        // Db::open must come before fill, because fill uses Db::connection.
        s.path = tmp.filePath(QStringLiteral("zurad.db"));
        Db::open(s);
        std::printf("filling %d invoices (%d lines)...\n", invoices, invoices * 2);
        std::fflush(stdout);
        const double fillTime = timed([&] { fill(invoices); });
        std::printf("database: %.1f MB, filled in %.2f s\n\n",
                    QFileInfo(s.path).size() / 1048576.0, fillTime);

        const QString dbFolder = tmp.filePath(QStringLiteral("db"));
        const QString textFolder = tmp.filePath(QStringLiteral("text"));
        QDir().mkpath(dbFolder);
        QDir().mkpath(textFolder);
        const QString dumpFile = tmp.filePath(QStringLiteral("dump.sql"));
        const QString loaded = tmp.filePath(QStringLiteral("loaded.db"));

        // Runs the sqlite3 found on the PATH with args, reads stdin from the file in when one is
        // given, and sends stdout to out or discards it. It waits without timeout and throws a
        // DbError carrying sqlite3's stderr on a crash or non-zero exit.
        auto sqlite3 = [](const QStringList& args, const QString& in, const QString& out) {
            QProcess p;
            if (!in.isEmpty())
                p.setStandardInputFile(in);
            p.setStandardOutputFile(out.isEmpty() ? QProcess::nullDevice() : out);
            p.start(QStringLiteral("sqlite3"), args);
            if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                throw DbError(QStringLiteral("sqlite3 %1 failed: %2")
                                  .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError())));
        };
        // Seeded high so the first round's times always replace these values; each operation keeps
        // the lower of its two timings.
        double dump = 1e9, load = 1e9, textBackup = 1e9, textRestore = 1e9;
        for (int round = 0; round < 2; ++round) {
            dump = std::min(dump, timed([&] { sqlite3({s.path, QStringLiteral(".dump")}, {}, dumpFile); }));
            textBackup = std::min(textBackup, timed([&] { BackupEngine::backupText(textFolder); }));
            // Loading needs an empty target file; without this step the second round would feed
            // the dump into the tables the first round created.
            QFile::remove(loaded);
            load = std::min(load, timed([&] { sqlite3({loaded}, dumpFile, {}); }));
            textRestore = std::min(textRestore, timed([&] { BackupEngine::restoreText(textFolder); }));
        }
        // The database format is timed once, not as the better of two runs.
        const double dbBackup = timed([&] { BackupEngine::backupDatabase(dbFolder); });
        const double dbRestore = timed([&] { BackupEngine::restoreDatabase(dbFolder); });
        // Counts invoices in the open database after the last restore; any count other than N ends
        // the run with exit code 1.
        const qint64 rows = Db::scalar(QStringLiteral("select count(*) from fp_zb")).toLongLong();
        if (rows != invoices)
            throw DbError(QStringLiteral("restored %1 invoices, expected %2").arg(rows).arg(invoices));

        std::printf("%-34s %9s %9s %10s\n", "operation", "seconds", "ratio", "output MB");
        // Ratio is secs divided by the baseline, so a 0.50 s text backup against a 0.25 s dump
        // prints 2.00. The two sqlite3 rows use themselves as base and always print 1.00.
        auto row = [&](const char* name, double secs, const char* against, double base, qint64 bytes) {
            std::printf("%-34s %9.3f %9.2f %10.1f   (x %s)\n", name, secs, secs / base, bytes / 1048576.0, against);
        };
        row("sqlite3 zurad.db .dump", dump, "itself", dump, QFileInfo(dumpFile).size());
        row("sqlite3 new.db < dump", load, "itself", load, QFileInfo(loaded).size());
        row("backup, text format", textBackup, ".dump", dump, folderSize(textFolder, QStringLiteral("*.txt")));
        // The text restore writes into the open database rather than into a separate output, so no
        // size is reported.
        row("restore, text format", textRestore, "loading the dump", load, 0);
        // The filter is an exact file name, so only the zurad.db copy in the backup folder is
        // counted.
        row("backup, database format", dbBackup, ".dump", dump, folderSize(dbFolder, QStringLiteral("zurad.db")));
        row("restore, database format", dbRestore, "loading the dump", load, QFileInfo(s.path).size());
        Db::close();
    } catch (const BackupError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    return 0;
}
