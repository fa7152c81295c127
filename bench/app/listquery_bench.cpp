// Main list query over an fp_zb of 1,000,000 invoices (SQLite, delivered schema
// and indexes): date mode for one month and for one year, number mode for a
// range of 1,000 numbers. Run: app_main_bench [--rows=N] [benchmark options].
#include "core/datamodule.h"
#include "core/db/database.h"
#include "app/main/invoicelist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {
const QString kId = QStringLiteral("110101999999999");
const QDate kFirstDay(2021, 1, 1);
constexpr int kDays = 3 * 365;
qint64 g_rows = 1000000;

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void fill(qint64 rows)
{
    QElapsedTimer t;
    t.start();
    Db::transaction([&] {
        QSqlQuery q(Db::connection());
        q.prepare(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,fkfsbh,kpr,skr,fpbz,yfphm,"
                                 "jqbh,nsrmc,fhbh,jqsj,fpmc) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (qint64 i = 0; i < rows; ++i) {
            const QDate day = kFirstDay.addDays(i * kDays / rows);
            const int kind = i % 50 == 0 ? 2 : (i % 97 == 0 ? 3 : 1);
            int c = 0;
            q.bindValue(c++, kId);
            q.bindValue(c++, QStringLiteral("01100000000000012345"));
            q.bindValue(c++, i + 1);
            q.bindValue(c++, day);
            q.bindValue(c++, QStringLiteral("%1").arg(i * 7919 % 100000000000LL, 20, 10, QLatin1Char('0')));
            q.bindValue(c++, QStringLiteral("客户%1有限公司").arg(i % 5000));
            q.bindValue(c++, QStringLiteral("%1.%2").arg(i % 10000).arg(i % 100, 2, 10, QLatin1Char('0')));
            q.bindValue(c++, QStringLiteral("现金"));
            q.bindValue(c++, QStringLiteral("李四"));
            q.bindValue(c++, QStringLiteral("张三"));
            q.bindValue(c++, QString::number(kind));
            q.bindValue(c++, kind == 2 ? QVariant(i) : QVariant(QMetaType(QMetaType::Int)));
            q.bindValue(c++, QStringLiteral("112233445566"));
            q.bindValue(c++, QStringLiteral("北京测试商贸有限公司"));
            q.bindValue(c++, int(i % 4));
            q.bindValue(c++, QDateTime(day, QTime(8, 0).addSecs(int(i % 36000))));
            q.bindValue(c++, QStringLiteral("北京市国家税务局通用机打发票"));
            if (!q.exec())
                throw DbError(q.lastError().text());
        }
    });
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(1,'一分户',:n)"), {{QStringLiteral("n"), kId}});
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(2,'二分户',:n)"), {{QStringLiteral("n"), kId}});
    Db::exec(QStringLiteral("analyze"));
    std::fprintf(stderr, "filled fp_zb with %lld rows in %.1f s\n", static_cast<long long>(rows), t.elapsed() / 1000.0);
}

void runQuery(benchmark::State& state, const InvoiceList::Criteria& c)
{
    qint64 rows = 0;
    for (auto _ : state) {
        const QVector<InvoiceList::Row> list = InvoiceList::query(c, kId);
        rows = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["rows"] = double(rows);
}

void BM_ListByDateOneMonth(benchmark::State& state)
{
    InvoiceList::Criteria c;
    c.from = QDate(2022, 6, 1);
    c.to = QDate(2022, 6, 30);
    runQuery(state, c);
}

void BM_ListByDateOneYearRefundsOnly(benchmark::State& state)
{
    InvoiceList::Criteria c;
    c.from = QDate(2022, 1, 1);
    c.to = QDate(2022, 12, 31);
    c.typeIndex = 2;
    runQuery(state, c);
}

void BM_ListByDateOneYear(benchmark::State& state)
{
    InvoiceList::Criteria c;
    c.from = QDate(2022, 1, 1);
    c.to = QDate(2022, 12, 31);
    runQuery(state, c);
}

void BM_ListByNumber1000(benchmark::State& state)
{
    InvoiceList::Criteria c;
    c.mode = InvoiceList::Mode::ByNumber;
    c.firstNo = QStringLiteral("00500001");
    c.lastNo = QStringLiteral("00501000");
    runQuery(state, c);
}

BENCHMARK(BM_ListByDateOneMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByDateOneYearRefundsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByDateOneYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListByNumber1000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            g_rows = std::atoll(argv[i] + 7);
    QTemporaryDir dir;
    DbSettings s;
    s.path = dir.path() + QStringLiteral("/zurad.db");
    Db::open(s);
    const QString src = QStringLiteral(INVDESK_SOURCE_DATA_DIR);
    Db::runScript(readAll(src + QStringLiteral("/schema.sql")));
    fill(g_rows);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Db::close();
    return 0;
}
