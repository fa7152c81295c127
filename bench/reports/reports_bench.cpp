// Times the query windows over N invoices (default 100000) with two lines each, for one month
// and for one year, side by side with the bare SQL of the same statements on the same data:
// the first screen as the user sees it (the click, the query, the grid painted), the totals
// complete in the status bar, the bare statement's first 40 rows and all its rows, and the
// per-row look-ups the sales list's calculated fields would otherwise need.
//   reports_bench [invoices]
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "reports/tfrmfpmxcx.h"
#include "reports/tfrmfpmxprn.h"
#include "reports/tfrmqjjycx.h"
#include "reports/tfrmreportpreview.h"
#include "reports/tfrmxsqd.h"
#include "tests/support/testroot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>

#include <cstdio>
#include <functional>

namespace {
// The one taxpayer written on every row, and set on the data module in main.
const QString kTaxpayer = QStringLiteral("110101999999999");
const QString kCode = QStringLiteral("01100000000000012345");

// In one transaction, writes 20 households, 20 categories and 500 goods. Then, per invoice, it
// writes one fp_zb row, one fp_ty row and two fp_itemsnew lines. SQLite's analyze then refreshes
// planner statistics for the timed statements.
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
        // Good i goes to category i % 20 + 1: good 1 to category 2, good 20 to category 1.
        for (int i = 1; i <= 500; ++i)
            Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,blh) values(:i,:m,:p,:b)"),
                     {{QStringLiteral("i"), i}, {QStringLiteral("m"), QStringLiteral("商品%1").arg(i)},
                      {QStringLiteral("p"), QStringLiteral("sp%1").arg(i)}, {QStringLiteral("b"), i % 20 + 1}});
        // Three statements prepared once and reused. Positional values must be added in
        // placeholder order on every row.
        QSqlQuery zb(db), ty(db), it(db);
        zb.prepare(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,kpr,fpbz,jqbh,nsrmc,fhbh,jqsj,fpmc) "
                                  "values(?,?,?,?,'12345678901234567890',?,?,'张三',?,'112233445566',?,?,?,'通用机打发票')"));
        ty.prepare(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr,kpje) values(?,?,?,?,?,'张三',?)"));
        it.prepare(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) values(?,?,?,?,'1',1,?,?,?)"));
        const QDate start(2025, 1, 1);
        for (int n = 1; n <= invoices; ++n) {
            // Spreads the invoices over 2025 at offset n*365/(invoices+1); qint64 keeps the
            // product from overflowing int for very large counts. With 100000 invoices, invoice 1
            // falls on 1 January, 50000 on 2 July (offset 182) and the last on 31 December (offset
            // 364).
            const QDate day = start.addDays(qint64(n) * 365 / (invoices + 1));
            // 300 payers, 客户0..客户299, used both as payer and as taxpayer name.
            const QString payer = QStringLiteral("客户%1").arg(n % 300);
            // Every 50th invoice is flagged 2, every other 97th is flagged 3, and the rest 1.
            // Invoice 4850 is a multiple of both and gets 2, because the 50 test comes first.
            const QString flag = n % 50 == 0 ? QStringLiteral("2") : n % 97 == 0 ? QStringLiteral("3") : QStringLiteral("1");
            zb.addBindValue(kTaxpayer); zb.addBindValue(kCode); zb.addBindValue(n); zb.addBindValue(day);
            zb.addBindValue(payer); zb.addBindValue(QStringLiteral("30.0000")); zb.addBindValue(flag);
            // Every 7th invoice gets household n % 20 + 1 (invoice 7 gets 8), and the others get
            // 0.
            zb.addBindValue(payer); zb.addBindValue(n % 7 == 0 ? n % 20 + 1 : 0);
            // The invoice datetime is 10:00 on that day, 36000 seconds after midnight.
            zb.addBindValue(day.startOfDay().addSecs(36000));
            if (!zb.exec())
                throw DbError(zb.lastError().text());
            ty.addBindValue(kTaxpayer); ty.addBindValue(n); ty.addBindValue(kCode);
            ty.addBindValue(day.startOfDay().addSecs(36000)); ty.addBindValue(payer); ty.addBindValue(QStringLiteral("30.0000"));
            if (!ty.exec())
                throw DbError(ty.lastError().text());
            // Two lines of 15 each, matching the 30 on the header. The item name index (n*2+line)
            // % 500 + 1 names existing goods: invoice 1 gets 商品4 and 商品5.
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

// Best of `runs`.
double ms(const std::function<void()>& f, int runs = 3)
{
    // Returns the smallest time over `runs` calls; the 1e18 start is replaced by the first run.
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The bare statement: its first `limit` rows (all when 0), every value read.
int walk(const QString& sql, const QVariantMap& params, int limit = 0)
{
    QSqlQuery q(Db::connection());
    // Forward-only, so rows are stepped through without being kept. Every column is read through
    // value() so reading is part of the cost.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (auto i = params.begin(); i != params.end(); ++i)
        q.bindValue(QLatin1Char(':') + i.key(), i.value());
    if (!q.exec())
        throw DbError(q.lastError().text());
    int rows = 0;
    const int columns = q.record().count();
    // The limit is checked before next(), so with a limit of 40 a 41st row is never fetched.
    while ((limit == 0 || rows < limit) && q.next()) {
        for (int c = 0; c < columns; ++c)
            q.value(c);
        ++rows;
    }
    return rows;
}

// Processes events until `done` or 60 s.
void until(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    // Each pass processes at most 5 ms of events. After 60 s it returns whether or not `done`
    // holds, so a figure near 60 s means the condition never came.
    while (!done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures {
    double firstScreen = 0; // click to the grid painted
    double complete = 0;    // click to the totals in the status bar
};

// One timed run of a window's query: `click` runs it, `grid` is painted, `totalsShown` tells
// when the totals are shown.
Figures timeWindow(QTableView* grid, const std::function<void()>& click,
                   const std::function<bool()>& totalsShown)
{
    Figures f;
    QElapsedTimer t;
    t.start();
    // grab() renders the viewport at once, so firstScreen includes painting the grid, not just the
    // query.
    click();
    grid->viewport()->grab();
    f.firstScreen = double(t.nsecsElapsed()) / 1e6;
    // complete runs from the same start as firstScreen, so it is never below firstScreen.
    until(totalsShown);
    f.complete = double(t.nsecsElapsed()) / 1e6;
    return f;
}

Figures best(const std::function<Figures()>& run, int runs = 3)
{
    // Both minima are kept apart, so the best first screen and the best completion may come from
    // different runs.
    Figures b{1e18, 1e18};
    for (int i = 0; i < runs; ++i) {
        const Figures f = run();
        b.firstScreen = std::min(b.firstScreen, f.firstScreen);
        b.complete = std::min(b.complete, f.complete);
    }
    return b;
}

QString panelText(QStatusBar* bar, int i)
{
    // The status bar's panels are found by object name stbHjPanel<i>; a missing one reads as
    // empty.
    auto* l = bar->findChild<QLabel*>(QStringLiteral("stbHjPanel%1").arg(i));
    return l ? l->text() : QString();
}

void line(const char* what, const char* range, int rows, double time)
{
    std::printf("%-50s %-5s %7d rows %9.1f ms\n", what, range, rows, time);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 100000;
    TestSupport::TestRoot root;
    TDataModule1& dm = root.startProgramState();
    // The windows built below read their taxpayer from here.
    dm.TaxpayerId = kTaxpayer;
    ScopedScriptedDialogs dialogs;
    QElapsedTimer t;
    t.start();
    fill(invoices);
    // REPORTS_BENCH_KEEP names a path to copy the filled database to, before any window runs.
    // QFile::copy leaves an existing file at that path untouched.
    if (qEnvironmentVariableIsSet("REPORTS_BENCH_KEEP"))
        QFile::copy(Db::settings().path, qEnvironmentVariable("REPORTS_BENCH_KEEP"));
    std::printf("filled %d invoices, %d lines in %.1f s (SQLite)\n", invoices, invoices * 2, t.elapsed() / 1000.0);

    struct Range { const char* name; QDate from, to; };
    const Range ranges[] = {{"month", QDate(2025, 6, 1), QDate(2025, 6, 30)}, {"year", QDate(2025, 1, 1), QDate(2025, 12, 31)}};
    for (const Range& range : ranges) {
        std::printf("\n");
        // ---- detail query (TfrmFpmxcx)
        const QVariantMap p{{QStringLiteral("nsrdjh"), kTaxpayer}, {QStringLiteral("qsrq"), range.from},
                            {QStringLiteral("zzrq"), range.to}, {QStringLiteral("fpbz"), QStringLiteral("%")},
                            {QStringLiteral("fkdwmc"), QStringLiteral("%")}};
        const QString detailSql = QStringLiteral(
            "select * from fp_zb where nsrdjh=:nsrdjh and kprq between :qsrq and :zzrq  "
            "and fpbz like :fpbz and fkhm like :fkdwmc order by fpdm,fphm");
        int rows = 0;
        // The first-40 line always prints 40 as its row count.
        line("detail: bare SQL, first 40 rows", range.name, 40, ms([&] { walk(detailSql, p, 40); }));
        // rows takes the full count here and is reused by the window lines and as the roll list's
        // highest number.
        line("detail: bare SQL, every row", range.name, rows, ms([&] { rows = walk(detailSql, p); }));
        {
            TfrmFpmxcx w;
            w.show();
            const Figures d = best([&] {
                w.rbKprq->click();
                w.dtpQsrq->setDate(range.from);
                w.dtpZzrq->setDate(range.to);
                // fp_qjjycx is emptied before each run, so completion is detected by the run
                // putting a row back into it.
                Db::exec(QStringLiteral("delete from fp_qjjycx"));
                return timeWindow(w.dbgFpmx, [&] { w.tlbbFindClick(); },
                                  [&] { return Db::scalar(QStringLiteral("select count(*) from fp_qjjycx")).toInt() > 0; });
            });
            line("detail window: first screen", range.name, rows, d.firstScreen);
            line("detail window: totals complete", range.name, rows, d.complete);
            // The usage summary of that result (TFrmQjjyCx).
            const double summary = ms([&] {
                TFrmQjjyCx s;
                s.show();
                s.DBGrid1->viewport()->grab();
            });
            line("usage summary window: first screen", range.name, 1, summary);
            // The detail report's preview (TfrmReportPreview) over the whole result.
            const double preview = ms([&] {
                // A single run over the model the detail window holds after its last query.
                const Report::BandedReport r = InvoiceDetail::detailReport(w.model(), QStringLiteral("发票明细数据报表"));
                TfrmReportPreview p(r);
                p.show();
                p.preview->grab();
            }, 1);
            line("detail report preview: first page shown", range.name, rows, preview);
        }
        // ---- the roll's list (TfrmFpmxprn) over as many numbers as the range has invoices
        {
            // Invoice numbers equal n, so numbers 1..rows cover as many invoices as the range
            // held, starting at the first.
            const QVariantMap rp{{QStringLiteral("qshm"), 1}, {QStringLiteral("zzhm"), rows}};
            const QString rangeSql =
                QStringLiteral("select * from fp_zb where fphm between :qshm and :zzhm  order by fpdm,fphm");
            line("roll list: bare SQL, first 40 rows", range.name, 40, ms([&] { walk(rangeSql, rp, 40); }));
            line("roll list: bare SQL, every row", range.name, rows, ms([&] { walk(rangeSql, rp); }));
            // These are set before any roll window is created.
            dm.ReportFirstNo = QStringLiteral("00000001");
            dm.ReportLastNo = QString::number(rows);
            const Figures d = best([&] {
                Figures f;
                QElapsedTimer c;
                c.start();
                // A new window per run, deleted once its totals appear, so the first screen
                // includes construction.
                auto* w = new TfrmFpmxprn;
                w->show();
                w->dbgFpmx->viewport()->grab();
                f.firstScreen = double(c.nsecsElapsed()) / 1e6;
                // Completion is taken as the moment panel 1 no longer shows the zero count text.
                until([&] { return panelText(w->stbHj, 1) != QStringLiteral("正常份数:0"); });
                f.complete = double(c.nsecsElapsed()) / 1e6;
                delete w;
                return f;
            });
            line("roll list window: first screen", range.name, rows, d.firstScreen);
            line("roll list window: totals complete", range.name, rows, d.complete);
        }

        // ---- sales list (TfrmXsqd)
        const QVariantMap sp{{QStringLiteral("nsrdjh"), kTaxpayer}, {QStringLiteral("fkhm"), QStringLiteral("%%")},
                             {QStringLiteral("xmmc"), QStringLiteral("%")}, {QStringLiteral("qsrq"), range.from},
                             {QStringLiteral("zzrq"), range.to.addDays(1)}};
        const QString salesSql = QStringLiteral(
            "select * from fp_xsfp a,fp_items b where a.nsrdjh=:nsrdjh and a.nsrdjh=b.nsrdjh "
            "and a.fpdm=b.fpdm and a.fphm=b.fphm and a.fkhm like :fkhm and b.xmmc like :xmmc "
            "and a.kprq>=:qsrq and a.kprq<:zzrq and je>0 order by a.fphm");
        line("sales: bare SQL, first 40 rows", range.name, 40, ms([&] { walk(salesSql, sp, 40); }));
        // rows now takes the sales count for the lines that follow.
        line("sales: bare SQL, every row", range.name, rows, ms([&] { rows = walk(salesSql, sp); }));
        {
            TfrmXsqd w;
            w.show();
            w.cbxKprq->click();
            w.dtpQsrq->setDate(range.from);
            w.dtpZzrq->setDate(range.to);
            const Figures d = best([&] {
                // The status bar is cleared before each run, so the non-empty test waits for this
                // run's total.
                w.stbResult->clear();
                return timeWindow(w.dbgResult, [&] { w.tlbbCxClick(); },
                                  [&] { return !w.stbResult->text().isEmpty(); });
            });
            line("sales window: first screen", range.name, rows, d.firstScreen);
            line("sales window: total complete", range.name, rows, d.complete);
        }
        // Only the month range runs this; the year range spans January to December.
        if (range.from.month() == range.to.month()) {
            // The calculated fields by statements per row, as a comparison.
            const double perRow = ms([&] {
                QSqlQuery q(Db::connection());
                q.setForwardOnly(true);
                q.prepare(salesSql);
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
            line("sales: per-row look-ups instead (comparison)", range.name, rows, perRow);
        }
    }
    return 0;
}
