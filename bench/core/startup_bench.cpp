// Start-up figures: time from process start to the login window on a new data
// root and on an existing one, and the upgrade time on a database that holds
// N invoices in fp_zb (first start after the rows were loaded, and every later
// start). Usage: app_startup_bench [invoices=100000]
#include "core/dataroot.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "app/startup/startup.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void loadInvoices(int count)
{
    Db::transaction([&] {
        QSqlQuery q(Db::connection());
        q.prepare(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,kpr,fpbz,jqbh,nsrmc,fhbh,jqsj,fpmc) "
                                 "values(:nsrdjh,:fpdm,:fphm,:kprq,:skm,:fkhm,:kpje,:kpr,:fpbz,:jqbh,:nsrmc,0,:jqsj,:fpmc)"));
        const QDate start(2026, 1, 1);
        for (int i = 1; i <= count; ++i) {
            q.bindValue(QStringLiteral(":nsrdjh"), QStringLiteral("110101123456789"));
            q.bindValue(QStringLiteral(":fpdm"), QStringLiteral("144031900111"));
            q.bindValue(QStringLiteral(":fphm"), i);
            q.bindValue(QStringLiteral(":kprq"), start.addDays(i % 365));
            q.bindValue(QStringLiteral(":skm"), QStringLiteral("12345678901234567890"));
            q.bindValue(QStringLiteral(":fkhm"), QStringLiteral("北京某某有限公司"));
            q.bindValue(QStringLiteral(":kpje"), QStringLiteral("%1.50").arg(i % 1000));
            q.bindValue(QStringLiteral(":kpr"), QStringLiteral("00"));
            q.bindValue(QStringLiteral(":fpbz"), QStringLiteral("0"));
            q.bindValue(QStringLiteral(":jqbh"), QStringLiteral("000000000001"));
            q.bindValue(QStringLiteral(":nsrmc"), QStringLiteral("演示纳税人"));
            q.bindValue(QStringLiteral(":jqsj"), QDateTime(start.addDays(i % 365), QTime(10, 0)));
            q.bindValue(QStringLiteral(":fpmc"), QStringLiteral("北京市国家税务局通用机打发票"));
            if (!q.exec())
                throw DbError(q.lastError().text());
        }
    });
}
} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 100000;
    ScopedScriptedDialogs dialogs;
    QTemporaryDir dir;

    // New data root: files copied, database created, upgraded, login shown.
    {
        StartupResult r = startProgram({QStringLiteral("invdesk"), QStringLiteral("--home"), dir.path()});
        std::printf("start-up to login window, new data root:      %8.1f ms\n", ms(sinceStart));
        r.login.reset();
        Db::close();
    }
    // Same data root again: the every-day start.
    {
        QElapsedTimer t;
        t.start();
        StartupResult r = startProgram({QStringLiteral("invdesk"), QStringLiteral("--home"), dir.path()});
        std::printf("start-up to login window, existing data root: %8.1f ms\n", ms(t));
        r.login.reset();
        Db::close();
    }

    // Upgrade on a database with many invoices: the delivered database plus
    // the rows, then the first upgrade (creates tables) and a later one.
    QTemporaryDir big;
    DataRoot::prepare(big.path());
    DataRoot::setCurrent(big.path());
    TDataModule1 dm;
    dm.DataModuleCreate();
    QElapsedTimer t;
    t.start();
    loadInvoices(invoices);
    std::printf("loading %d invoices into fp_zb:            %8.1f ms\n", invoices, ms(t));
    t.restart();
    dm.dbupdate();
    std::printf("first upgrade with %d invoices:            %8.1f ms\n", invoices, ms(t));
    t.restart();
    dm.dbupdate();
    std::printf("later upgrade with %d invoices:            %8.1f ms\n", invoices, ms(t));
    Db::close();
    return dialogs->shown.isEmpty() ? 0 : 1;
}
