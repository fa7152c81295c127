// Times the detail query and the sales list over N invoices (default 100000) with two lines
// each, for one month and for one year, next to the bare SQL of the same statements on the
// same data, and next to the per-row look-ups the calculated fields would otherwise need.
//   reports_bench [invoices]
#include "core/datamodule.h"
#include "core/db/database.h"
#include "reports/invoicedetail.h"
#include "reports/saleslist.h"
#include "tests/support/testroot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <functional>

namespace {
const QString kTaxpayer = QStringLiteral("110101999999999");
const QString kCode = QStringLiteral("01100000000000012345");

void fill(int invoices)
{
    QSqlDatabase db = Db::connection();
    Db::transaction([&] {
        for (int i = 1; i <= 20; ++i)
            Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(:h,:m,:n)"),
                     {{QStringLiteral("h"), i}, {QStringLiteral("m"), QStringLiteral("分户%1").arg(i)},
                      {QStringLiteral("n"), kTaxpayer}});
        for (int i = 1; i <= 20; ++i)
            Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc) values(:b,:m)"),
                     {{QStringLiteral("b"), i}, {QStringLiteral("m"), QStringLiteral("部类%1").arg(i)}});
        for (int i = 1; i <= 500; ++i)
            Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,blh) values(:i,:m,:p,:b)"),
                     {{QStringLiteral("i"), i}, {QStringLiteral("m"), QStringLiteral("商品%1").arg(i)},
                      {QStringLiteral("p"), QStringLiteral("sp%1").arg(i)}, {QStringLiteral("b"), i % 20 + 1}});
        QSqlQuery zb(db), ty(db), it(db);
        zb.prepare(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,kpr,fpbz,jqbh,nsrmc,fhbh,jqsj,fpmc) "
                                  "values(?,?,?,?,'12345678901234567890',?,?,'张三',?,'112233445566',?,?,?,'通用机打发票')"));
        ty.prepare(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr,kpje) values(?,?,?,?,?,'张三',?)"));
        it.prepare(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) values(?,?,?,?,'1',1,?,?,?)"));
        const QDate start(2025, 1, 1);
        for (int n = 1; n <= invoices; ++n) {
            const QDate day = start.addDays(qint64(n) * 365 / (invoices + 1));
            const QString payer = QStringLiteral("客户%1").arg(n % 300);
            const QString flag = n % 50 == 0 ? QStringLiteral("2") : n % 97 == 0 ? QStringLiteral("3") : QStringLiteral("1");
            zb.addBindValue(kTaxpayer); zb.addBindValue(kCode); zb.addBindValue(n); zb.addBindValue(day);
            zb.addBindValue(payer); zb.addBindValue(QStringLiteral("30.0000")); zb.addBindValue(flag);
            zb.addBindValue(payer); zb.addBindValue(n % 7 == 0 ? n % 20 + 1 : 0);
            zb.addBindValue(day.startOfDay().addSecs(36000));
            if (!zb.exec())
                throw DbError(zb.lastError().text());
            ty.addBindValue(kTaxpayer); ty.addBindValue(n); ty.addBindValue(kCode);
            ty.addBindValue(day.startOfDay().addSecs(36000)); ty.addBindValue(payer); ty.addBindValue(QStringLiteral("30.0000"));
            if (!ty.exec())
                throw DbError(ty.lastError().text());
            for (int line = 1; line <= 2; ++line) {
                it.addBindValue(line); it.addBindValue(kTaxpayer); it.addBindValue(kCode); it.addBindValue(n);
                it.addBindValue(QStringLiteral("15.0000")); it.addBindValue(QStringLiteral("15.0000"));
                it.addBindValue(QStringLiteral("商品%1").arg((n * 2 + line) % 500 + 1));
                if (!it.exec())
                    throw DbError(it.lastError().text());
            }
        }
    });
    Db::exec(QStringLiteral("analyze"));
}

double ms(const std::function<void()>& f, int runs = 3)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

int walk(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q(Db::connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (auto i = params.begin(); i != params.end(); ++i)
        q.bindValue(QLatin1Char(':') + i.key(), i.value());
    if (!q.exec())
        throw DbError(q.lastError().text());
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            q.value(c);
        ++rows;
    }
    return rows;
}

// What a window does before the user sees it: the query, its totals and the first screen.
template <typename Model>
void firstScreen(Model& m)
{
    for (int r = 0; r < std::min(40, m.rowCount()); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            m.index(r, c).data();
}

void report(const char* what, const char* range, int rows, double time)
{
    std::printf("%-46s %-5s %7d rows %9.1f ms\n", what, range, rows, time);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 100000;
    TestSupport::TestRoot root;
    root.startProgramState();
    QElapsedTimer t;
    t.start();
    fill(invoices);
    if (qEnvironmentVariableIsSet("REPORTS_BENCH_KEEP"))
        QFile::copy(Db::settings().path, qEnvironmentVariable("REPORTS_BENCH_KEEP"));
    std::printf("filled %d invoices, %d lines in %.1f s (SQLite)\n", invoices, invoices * 2, t.elapsed() / 1000.0);

    struct Range { const char* name; QDate from, to; };
    const Range ranges[] = {{"month", QDate(2025, 6, 1), QDate(2025, 6, 30)}, {"year", QDate(2025, 1, 1), QDate(2025, 12, 31)}};
    for (const Range& range : ranges) {
        const QVariantMap p{{QStringLiteral("nsrdjh"), kTaxpayer}, {QStringLiteral("qsrq"), range.from},
                            {QStringLiteral("zzrq"), range.to}, {QStringLiteral("fpbz"), QStringLiteral("%")},
                            {QStringLiteral("fkdwmc"), QStringLiteral("%")}};
        int rows = 0;
        double bare = ms([&] {
            rows = walk(QStringLiteral("select * from fp_zb where nsrdjh=:nsrdjh and kprq between :qsrq and :zzrq  "
                                       "and fpbz like :fpbz and fkhm like :fkdwmc order by fpdm,fphm"), p);
        });
        report("detail: bare SQL, every row read", range.name, rows, bare);

        InvoiceDetail::Criteria c;
        c.from = range.from;
        c.to = range.to;
        InvoiceDetail::Totals totals;
        double open = ms([&] {
            InvoiceDetail::Model m;
            totals = InvoiceDetail::run(&m, c, kTaxpayer);
            firstScreen(m);
        });
        report("detail: window open (query, totals, 1st screen)", range.name, totals.count, open);
        double all = ms([&] {
            InvoiceDetail::Model m;
            InvoiceDetail::run(&m, c, kTaxpayer);
            m.fetchAll();
            for (int r = 0; r < m.rowCount(); ++r)
                for (int col = 0; col < InvoiceDetail::GridColumns; ++col)
                    m.index(r, col).data();
        });
        report("detail: every row fetched and formatted", range.name, totals.count, all);

        const QVariantMap sp{{QStringLiteral("nsrdjh"), kTaxpayer}, {QStringLiteral("fkhm"), QStringLiteral("%%")},
                             {QStringLiteral("xmmc"), QStringLiteral("%")}, {QStringLiteral("qsrq"), range.from},
                             {QStringLiteral("zzrq"), range.to.addDays(1)}};
        bare = ms([&] {
            rows = walk(QStringLiteral("select * from fp_xsfp a,fp_items b where a.nsrdjh=:nsrdjh and a.nsrdjh=b.nsrdjh "
                                       "and a.fpdm=b.fpdm and a.fphm=b.fphm and a.fkhm like :fkhm and b.xmmc like :xmmc "
                                       "and a.kprq>=:qsrq and a.kprq<:zzrq and je>0 order by a.fphm"), sp);
        });
        report("sales: bare SQL, every row read", range.name, rows, bare);
        SalesList::Criteria s;
        s.byDate = true;
        s.from = range.from;
        s.to = range.to;
        SalesList::Totals st;
        open = ms([&] {
            SalesList::Model m;
            st = SalesList::run(&m, s, kTaxpayer);
            firstScreen(m);
        });
        report("sales: window open (query, total, 1st screen)", range.name, st.count, open);
        all = ms([&] {
            SalesList::Model m;
            SalesList::run(&m, s, kTaxpayer);
            m.fetchAll();
            for (int r = 0; r < m.rowCount(); ++r)
                for (int col = 0; col < SalesList::GridColumns; ++col)
                    m.index(r, col).data();
        });
        report("sales: every row fetched and formatted", range.name, st.count, all);
        if (range.from.month() == range.to.month()) {
            // The calculated fields by statements per row, as a comparison.
            double perRow = ms([&] {
                QSqlQuery q(Db::connection());
                q.setForwardOnly(true);
                q.prepare(QStringLiteral("select * from fp_xsfp a,fp_items b where a.nsrdjh=:nsrdjh and a.nsrdjh=b.nsrdjh "
                                         "and a.fpdm=b.fpdm and a.fphm=b.fphm and a.fkhm like :fkhm and b.xmmc like :xmmc "
                                         "and a.kprq>=:qsrq and a.kprq<:zzrq and je>0 order by a.fphm"));
                for (auto i = sp.begin(); i != sp.end(); ++i)
                    q.bindValue(QLatin1Char(':') + i.key(), i.value());
                q.exec();
                while (q.next()) {
                    Db::scalar(QStringLiteral("select jyxmzwmc from fp_qyyphd where szsmsyh=:sm"), {{QStringLiteral("sm"), q.value(QStringLiteral("sm"))}});
                    const QVariant blh = Db::scalar(QStringLiteral("select blh from qy_blmx where plumc=:p"), {{QStringLiteral("p"), q.value(QStringLiteral("xmmc"))}});
                    Db::scalar(QStringLiteral("select blmc from qy_blwh where blh=:b"), {{QStringLiteral("b"), blh}});
                    Db::scalar(QStringLiteral("select fpbz from fp_zb where nsrdjh=:n and fpdm=:d and fphm=:h"),
                               {{QStringLiteral("n"), kTaxpayer}, {QStringLiteral("d"), q.value(QStringLiteral("fpdm"))},
                                {QStringLiteral("h"), q.value(QStringLiteral("fphm"))}});
                }
            }, 1);
            report("sales: per-row look-ups instead (comparison)", range.name, rows, perRow);
        }
    }
    return 0;
}
