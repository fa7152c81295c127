// The main list over an fp_zb of 1,000,000 invoices in three years (SQLite,
// delivered schema and the upgrade's indexes), side by side with the sqlite3
// command line printing the same query's whole result on the same data.
// For each case: the list's first screen (Model::start), the whole list
// streamed through the event loop as the window gets it, the whole list read
// at once, and the plain QSqlQuery read of every column the list did before;
// wall-clock times, and the processor time of the first screen and of the
// streamed list, which a busy machine does not stretch.
//   app_main_bench [--rows=N] [--rounds=N]
#include "app/main/invoicelist.h"
#include "core/db/database.h"
#include "core/db/upgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <time.h>

namespace {
// Every generated row and every query uses this one taxpayer number, so the `nsrdjh` filter
// matches all rows.
const QString kId = QStringLiteral("110101999999999");
const QDate kFirstDay(2021, 1, 1);
// Dates are spread over 1095 days from 2021-01-01, which covers 2021 through 2023.
constexpr int kDays = 3 * 365;

// Returns an empty string when the file cannot be opened.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One statement; values stored as the program binds them (QDate "yyyy-MM-dd",
// QDateTime "yyyy-MM-ddTHH:mm:ss.zzz", amounts with numeric affinity).
void fill(qint64 rows)
{
    QElapsedTimer t;
    t.start();
    // A single transaction, so all generated rows are committed together.
    Db::transaction([&] {
        // The recursive CTE counts `i` from 0 to `rows-1`. Invoice number `fphm` is `i+1`. The
        // date offset is `i*days/rows` in integer arithmetic: with 1,000,000 rows, i=500,000 gives
        // 547 days, so the date is 2022-07-02. Flag `fpbz` is '2' when i%50=0, otherwise '3' when
        // i%97=0, otherwise '1'; i=4850 is a multiple of both and gets '2'. `jqsj` is that date
        // plus 28800 to 64799 seconds, i.e. 08:00:00 to 17:59:59. `fhbh` runs 0 to 3.
        Db::exec(QStringLiteral(
                     "with recursive n(i) as (select 0 union all select i+1 from n where i<:last) "
                     "insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,fkfsbh,kpr,skr,fpbz,yfphm,jqbh,nsrmc,fhbh,jqsj,fpmc) "
                     "select :id, '01100000000000012345', i+1, date(:first, '+'||(i*:days/:rows)||' days'), "
                     "printf('%020d', i*7919 % 100000000000), '客户'||(i%5000)||'有限公司', "
                     "(i%10000)||'.'||printf('%02d', i%100), '现金', '李四', '张三', "
                     "case when i%50=0 then '2' when i%97=0 then '3' else '1' end, "
                     "case when i%50=0 then i end, '112233445566', '北京测试商贸有限公司', i%4, "
                     "strftime('%Y-%m-%dT%H:%M:%S.000', date(:first, '+'||(i*:days/:rows)||' days'), "
                     "'+'||(28800 + i%36000)||' seconds'), '北京市国家税务局通用机打发票' from n"),
                 {{QStringLiteral("last"), rows - 1},
                  {QStringLiteral("id"), kId},
                  {QStringLiteral("first"), kFirstDay.toString(Qt::ISODate)},
                  {QStringLiteral("days"), kDays},
                  {QStringLiteral("rows"), rows}});
    });
    // Only branches 1 and 2 get a `sys_fh` row; rows with `fhbh` 0 or 3 have none.
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(1,'一分户',:n)"), {{QStringLiteral("n"), kId}});
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(2,'二分户',:n)"), {{QStringLiteral("n"), kId}});
    std::fprintf(stderr, "filled fp_zb with %lld rows in %.1f s\n", static_cast<long long>(rows), t.elapsed() / 1000.0);
}

// Processor time of this process: the figure that a busy machine does not stretch.
double cpuMs()
{
    // Whole seconds plus nanoseconds, both converted to milliseconds.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall-clock milliseconds, taken from the nanosecond count for sub-millisecond precision.
double timed(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// One benchmark row: the name printed first, the criteria given to the list, and the literal SQL
// handed to sqlite3.
struct Case {
    const char* name;
    InvoiceList::Criteria criteria;
    QString cliSql; // the list's SQL with the values written in
};

// The same SQL text the list runs, values written in as the driver binds them.
QString cliSql(const InvoiceList::Criteria& c)
{
    // The same `LIKE` pattern the list uses for this type index.
    const QString pattern = InvoiceList::flagPattern(c.typeIndex);
    // Dates are written in ISO form, which matches the stored "yyyy-MM-dd" text, so string
    // comparison orders them as dates.
    if (c.mode == InvoiceList::Mode::ByDate)
        return QStringLiteral("select * from fp_zb where nsrdjh='%1' and kprq>='%2' and kprq<='%3' and fpbz like '%4' "
                              "order by jqsj DESC")
            .arg(kId, c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate), pattern);
    // Number bounds are written as integers because `fphm` was generated as `i+1`; "00500001"
    // becomes 500001.
    return QStringLiteral("select * from fp_zb where nsrdjh='%1' and fphm between %2 and %3  and fpbz like '%4' "
                          "order by jqsj DESC")
        .arg(kId)
        .arg(c.firstNo.toLongLong())
        .arg(c.lastNo.toLongLong())
        .arg(pattern);
}

// Every column of every row through QSqlQuery, as the list read before.
qint64 plainRead(const InvoiceList::Criteria& c)
{
    // Forward-only, so the driver need not keep rows that have already been read.
    QSqlQuery q(Db::connection());
    q.setForwardOnly(true);
    q.prepare(c.mode == InvoiceList::Mode::ByDate
                  ? QStringLiteral("select * from fp_zb where nsrdjh=:nsrdjh and kprq>=:qsrq and kprq<=:zzrq and fpbz "
                                   "like :fpbz order by jqsj DESC")
                  : QStringLiteral("select * from fp_zb where nsrdjh=:nsrdjh and fphm between :qshm and :zzhm  and "
                                   "fpbz like :fpbz order by jqsj DESC"));
    q.bindValue(QStringLiteral(":nsrdjh"), kId);
    if (c.mode == InvoiceList::Mode::ByDate) {
        q.bindValue(QStringLiteral(":qsrq"), c.from);
        q.bindValue(QStringLiteral(":zzrq"), c.to);
    } else {
        q.bindValue(QStringLiteral(":qshm"), c.firstNo.toLongLong());
        q.bindValue(QStringLiteral(":zzhm"), c.lastNo.toLongLong());
    }
    q.bindValue(QStringLiteral(":fpbz"), InvoiceList::flagPattern(c.typeIndex));
    if (!q.exec())
        throw DbError(q.lastError().text());
    qint64 n = 0;
    const int columns = q.record().count();
    while (q.next()) {
        // Each value is fetched and dropped, so the cost of reading every column is part of the
        // time.
        for (int i = 0; i < columns; ++i)
            q.value(i);
        ++n;
    }
    return n;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Defaults of 1,000,000 rows and 3 rounds; the options below override them.
    qint64 rows = 1000000;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoll(argv[i] + 7);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    // The database lives in a temporary directory that is removed when `dir` is destroyed.
    QTemporaryDir dir;
    DbSettings s;
    s.path = dir.path() + QStringLiteral("/zurad.db");
    try {
        Db::open(s);
        // The schema is loaded before `fill`, since the insert needs the `fp_zb` and `sys_fh`
        // tables.
        Db::runScript(readAll(QStringLiteral(INVDESK_SOURCE_DATA_DIR) + QStringLiteral("/schema.sql")));
        fill(rows);
        // Only the upgrade step with this name is run, after the table is full, so its printed
        // time is the index build on all rows.
        for (const Upgrade::Step& step : Upgrade::steps())
            if (step.name == QLatin1String("main list order index"))
                std::fprintf(stderr, "order index built in %.1f s\n", timed([&] {
                    QStringList warnings;
                    step.run(warnings);
                }) / 1000.0);

        std::vector<Case> cases;
        // Builds a date-range case, leaving the mode at the `Criteria` default.
        auto byDate = [](const char* name, QDate from, QDate to, int type) {
            Case c{name, {}, {}};
            c.criteria.from = from;
            c.criteria.to = to;
            c.criteria.typeIndex = type;
            return c;
        };
        cases.push_back(byDate("one year", QDate(2022, 1, 1), QDate(2022, 12, 31), 0));
        cases.push_back(byDate("one year, refunds only", QDate(2022, 1, 1), QDate(2022, 12, 31), 2));
        cases.push_back(byDate("one month", QDate(2022, 6, 1), QDate(2022, 6, 30), 0));
        cases.push_back(byDate("oldest month", QDate(2021, 1, 1), QDate(2021, 1, 31), 0));
        Case numbers{"1,000 numbers", {}, {}};
        numbers.criteria.mode = InvoiceList::Mode::ByNumber;
        // "00500001" to "00501000" covers `fphm` 500001 through 501000, which is 1,000 rows.
        numbers.criteria.firstNo = QStringLiteral("00500001");
        numbers.criteria.lastNo = QStringLiteral("00501000");
        cases.push_back(numbers);

        std::printf("fp_zb: %lld invoices; best of %d rounds; times in ms\n", static_cast<long long>(rows), rounds);
        std::printf("%-24s %8s %8s %9s %9s %9s %9s %9s %9s %9s %9s\n", "case", "rows", "sqlite3", "first", "streamed",
                    "all", "before", "stream/cli", "all/cli", "first cpu", "strm cpu");
        for (Case& c : cases) {
            c.cliSql = cliSql(c.criteria);
            // Every time starts at 1e18, so the first round always replaces it, and each later
            // round keeps the minimum: the best of all rounds.
            double cli = 1e18, first = 1e18, streamed = 1e18, all = 1e18, before = 1e18, firstCpu = 1e18,
                   streamedCpu = 1e18;
            qint64 count = 0;
            bool ordered = false;
            for (int r = 0; r < rounds; ++r) {
                // The sqlite3 output goes to the null device, so the time covers running and
                // printing the query but not storing its output. Failure to finish or a nonzero
                // exit ends the run with a `DbError`.
                cli = std::min(cli, timed([&] {
                    QProcess p;
                    p.setStandardOutputFile(QProcess::nullDevice());
                    p.start(QStringLiteral("sqlite3"), {s.path, c.cliSql});
                    if (!p.waitForFinished(-1) || p.exitCode() != 0)
                        throw DbError(QStringLiteral("sqlite3 failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
                }));

                // The window's way: first screen from start(), the rest from the event loop.
                {
                    InvoiceList::Model model;
                    QEventLoop loop;
                    // Connected before `start()`. `loading()` is then checked so that the event
                    // loop runs only if loading is still under way after `start()` returns.
                    QObject::connect(&model, &InvoiceList::Model::loaded, &loop, &QEventLoop::quit);
                    QElapsedTimer t;
                    const double cpu0 = cpuMs();
                    t.start();
                    model.start(c.criteria, kId);
                    first = std::min(first, t.nsecsElapsed() / 1e6);
                    // The processor time of the first screen is measured from the same starting
                    // point as its wall time.
                    firstCpu = std::min(firstCpu, cpuMs() - cpu0);
                    if (model.loading())
                        loop.exec();
                    streamed = std::min(streamed, t.nsecsElapsed() / 1e6);
                    streamedCpu = std::min(streamedCpu, cpuMs() - cpu0);
                    // The streamed row count becomes the reference that the other two reading
                    // methods must match.
                    count = model.rowCount();
                }
                all = std::min(all, timed([&] {
                    InvoiceList::Model model;
                    model.start(c.criteria, kId);
                    // Reads the whole result at once without the event loop, and compares the row
                    // count against the streamed one.
                    model.fetchAll();
                    if (model.rowCount() != count)
                        throw DbError(QStringLiteral("row counts differ"));
                }));
                {
                    InvoiceList::Cursor cursor(c.criteria, kId);
                    // Its result is used only to label the printed row "index order" or "sorted".
                    ordered = cursor.orderedScan();
                }
                before = std::min(before, timed([&] {
                    if (plainRead(c.criteria) != count)
                        throw DbError(QStringLiteral("row counts differ"));
                }));
            }
            // The two ratios are this program's time over the sqlite3 time; for example, 300 ms
            // streamed against 200 ms for sqlite3 prints 1.50.
            std::printf("%-24s %8lld %8.0f %9.1f %9.0f %9.0f %9.0f %9.2f %9.2f %9.1f %9.0f  %s\n", c.name,
                        static_cast<long long>(count), cli, first, streamed, all, before, streamed / cli, all / cli,
                        firstCpu, streamedCpu, ordered ? "index order" : "sorted");
        }
    } catch (const DbError& e) {
        // Any database error, including a sqlite3 failure or a row-count mismatch, ends the run
        // with exit code 1.
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    Db::close();
    return 0;
}
