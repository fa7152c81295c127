/*
 * Exercises the startup database upgrade on each engine. A first start must build the schema, seed
 * settings and templates, and store the admin password as a hash; further runs must leave every
 * table and view unchanged. Older databases get their settings migrated; lost or blocked views are
 * recreated or reported through the returned warnings rather than dialogs. Upgrade::runSteps runs
 * each step in its own transaction, so a failing step is reported by name and leaves nothing
 * behind. Nested Db::transaction calls are checked to undo only the failing inner part. The
 * helpers snapshot, indexExists and nr read the database directly for these checks.
 */
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "core/db/passwordhash.h"
#include "core/db/upgrade.h"
#include "print/templatefixup.h"
#include "tests/support/testroot.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Every table's columns and rows, as text, in a stable order.
QStringList snapshot()
{
    QStringList out;
    QStringList tables = Dialect::tables();
    // Tables are sorted so that two snapshots list them in the same order whatever order the
    // catalog returns.
    tables.sort();
    for (const QString& t : tables) {
        out << QStringLiteral("table %1: %2").arg(t, Dialect::columns(t).join(QLatin1Char(',')));
        // The name is quoted through the dialect, because table names come straight from the
        // catalog.
        QSqlQuery q = Db::exec(QStringLiteral("select * from %1").arg(Dialect::quoteIdentifier(t)));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        // select * has no order by, so rows are sorted to make the comparison independent of
        // storage order.
        rows.sort();
        out << rows;
    }
    QStringList views = Dialect::views();
    views.sort();
    // Views are recorded by name only; their rows come from tables that are already in the
    // snapshot.
    out << QStringLiteral("views: ") + views.join(QLatin1Char(','));
    return out;
}

bool indexExists(const QString& name)
{
    // Each engine keeps index names in its own catalog: sqlite_master for SQLite, pg_indexes
    // otherwise.
    const QString sql = Db::engine() == DbEngine::SQLite
        ? QStringLiteral("select count(*) from sqlite_master where type='index' and name=:n")
        : QStringLiteral("select count(*) from pg_indexes where indexname=:n");
    // Exactly one match is required, so an index name that appears twice also counts as absent.
    return Db::scalar(sql, {{QStringLiteral("n"), name}}).toInt() == 1;
}

QString nr(const QString& xm, const QString& bm)
{
    return Db::scalar(QStringLiteral("select nr from sys_bmzd where xm=:xm and bm=:bm"),
                      {{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}}).toString();
}
} // namespace

class DbUpgrade : public ::testing::TestWithParam<DbEngine> {};

TEST_P(DbUpgrade, FirstStartCreatesEverythingAndSecondChangesNothing)
{
    // The scripted dialogs record every dialog shown during the test, so shown stays empty only if
    // nothing was displayed.
    ScopedScriptedDialogs dialogs;
    TestRoot root(GetParam());
    root.createDataModule();
    ASSERT_TRUE(dialogs->shown.isEmpty()) << dialogs->lastText().toStdString();
    TemplateFixup::templateupdate();
    // dbupdate returns its warnings instead of showing them; a fresh database must produce none.
    EXPECT_EQ(root.dataModule()->dbupdate(), QStringList());
    ASSERT_TRUE(dialogs->shown.isEmpty()) << dialogs->lastText().toStdString();

    const QStringList tables = Dialect::tables();
    for (const char* t : {"fp_ty", "fp_itemsnew", "fp_zb", "sys_bmzd", "t_user", "dm_khxx", "qy_blmx"})
        EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;
    EXPECT_TRUE(Dialect::views().contains(QStringLiteral("fp_xsfp")));
    EXPECT_TRUE(Dialect::views().contains(QStringLiteral("fp_items")));
    EXPECT_TRUE(indexExists(QStringLiteral("fp_ty_x")));
    EXPECT_TRUE(indexExists(QStringLiteral("primarykey")));
    EXPECT_TRUE(Dialect::columns(QStringLiteral("fp_ty")).contains(QStringLiteral("badjh")));
    EXPECT_TRUE(Dialect::columns(QStringLiteral("fp_qjjycx")).contains(QStringLiteral("fphmq")));
    EXPECT_TRUE(Dialect::columns(QStringLiteral("fp_qjjycx")).contains(QStringLiteral("fphmz")));
    EXPECT_TRUE(Dialect::columns(QStringLiteral("dm_kpxm")).contains(QStringLiteral("gg")));
    EXPECT_TRUE(Dialect::columns(QStringLiteral("dj_nsrxx")).contains(QStringLiteral("jqbh")));

    EXPECT_EQ(nr(QStringLiteral("url"), QStringLiteral("01")), QStringLiteral("http://127.0.0.1:8090/skskkj"));
    EXPECT_EQ(nr(QStringLiteral("serial"), QStringLiteral("01")), QStringLiteral("30"));
    EXPECT_EQ(nr(QStringLiteral("bdy"), QStringLiteral("00002")), QStringLiteral("fp_ty|fp_itemsnew"));
    EXPECT_EQ(nr(QStringLiteral("xt"), QStringLiteral("07")), QStringLiteral("0"));
    // A first start seeds exactly three templates.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from sys_template")).toInt(), 3);

    // The admin account "00" must end up with a hash that verifies against the default password
    // 000000.
    const QString stored = Db::scalar(QStringLiteral("select u_password from t_user where u_id='00'")).toString();
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_TRUE(PasswordHash::verify(stored, QStringLiteral("000000")));

    // Two further upgrades must reproduce the snapshot exactly, which proves every step skips work
    // that is already done.
    const QStringList before = snapshot();
    root.dataModule()->dbupdate();
    root.dataModule()->dbupdate();
    EXPECT_EQ(snapshot(), before);
}

TEST_P(DbUpgrade, SettingsRulesOfAnOlderDatabase)
{
    ScopedScriptedDialogs dialogs;
    TestRoot root(GetParam());
    TDataModule1& dm = root.createDataModule();
    // An older database: retired default, a url row under another sub-key,
    // a retired template, a plain-text password, COM12.
    Db::exec(QStringLiteral("update sys_bmzd set nr='61071' where xm='default'"));
    // A second url row under code 02; after the upgrade only one url row may remain.
    Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values('url','02','http://tax.example/skskkj','0')"));
    // The boolean bz literal depends on the engine: 1 for SQLite, true otherwise.
    Db::exec(QStringLiteral("insert into sys_template(template,templatename,bz) values('61071.xml','old',%1)")
                 .arg(Db::engine() == DbEngine::SQLite ? QStringLiteral("1") : QStringLiteral("true")));
    Db::exec(QStringLiteral("update sys_bmzd set nr='COM12' where xm='com'"));
    // Where the engine allows it, the password column is narrowed, and the hash written by
    // dbupdate must still verify afterwards.
    if (Dialect::canAlterColumnType()) // the password column of an older database
        Db::exec(Dialect::alterColumnType(QStringLiteral("t_user"), QStringLiteral("u_password"), QStringLiteral("varchar(10)")));
    dm.dbupdate();
    EXPECT_TRUE(PasswordHash::verify(Db::scalar(QStringLiteral("select u_password from t_user where u_id='00'")).toString(),
                                     QStringLiteral("000000")));

    // The retired default 61071 is replaced by 00000.xml, and the retired template row is deleted.
    EXPECT_EQ(nr(QStringLiteral("default"), QStringLiteral("01")), QStringLiteral("00000.xml"));
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from sys_bmzd where xm='url'")).toInt(), 1);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from sys_template where template='61071.xml'")).toInt(), 0);

    // A second module re-reads the settings, so ComPort shows what the stored COM12 now parses to:
    // port 12.
    TDataModule1 again;
    again.DataModuleCreate();
    EXPECT_EQ(again.ComPort.load(), 12);
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

// Only the bare value 61071 counts as retired; 61071.xml differs and is kept as it is.
TEST_P(DbUpgrade, DefaultOtherThan61071IsKept)
{
    TestRoot root(GetParam());
    TDataModule1& dm = root.createDataModule();
    Db::exec(QStringLiteral("update sys_bmzd set nr='61071.xml' where xm='default'"));
    dm.dbupdate();
    EXPECT_EQ(nr(QStringLiteral("default"), QStringLiteral("01")), QStringLiteral("61071.xml"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DbUpgrade, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });

// One view lost (a half-finished upgrade, an older restored database) or its
// name taken by a table: the upgrade creates what is missing on its own and
// reports a blocking table once, and goes on with the start.
struct ViewCase {
    // Case name used as the suffix of the generated test name.
    const char* name;
    QStringList dropViews;
    QString tableInstead; // a table created under this view's name
    // Views that must appear in exactly one warning each, in warning order; an empty list expects
    // no warnings.
    QStringList errorsNaming;
};

// Every view case runs on every engine.
class UpgradeViews : public ::testing::TestWithParam<std::tuple<DbEngine, ViewCase>> {};

TEST_P(UpgradeViews, MissingViewsAreCreatedOneByOne)
{
    const auto& [engine, c] = GetParam();
    ScopedScriptedDialogs dialogs;
    TestRoot root(engine);
    TDataModule1& dm = root.startProgramState();
    // One invoice header and one line item, so the recreated views can be read back by fphm 7.
    Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kpje) values('110101999999999',7,'011000',12.5)"));
    Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,xmmc,je) values(1,'110101999999999','011000',7,'茶',12.5)"));
    for (const QString& v : c.dropViews)
        Db::exec(QStringLiteral("drop view ") + v);
    if (!c.tableInstead.isEmpty()) {
        // A table holding a view's name, with a row "kept" that proves the upgrade neither drops
        // nor overwrites it.
        Db::exec(QStringLiteral("create table %1 (note varchar(20))").arg(c.tableInstead));
        Db::exec(QStringLiteral("insert into %1 values('kept')").arg(c.tableInstead));
    }
    // Clearing the recorder drops anything shown while the scene was set up, so only the upgrade's
    // own dialogs are counted.
    dialogs->clear();

    // The warnings go back to the caller (the login window shows them); the upgrade shows nothing.
    QStringList warnings;
    ASSERT_NO_THROW(warnings = dm.dbupdate());
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join('|').toStdString();
    // ASSERT stops before warnings[i] could be read out of range.
    ASSERT_EQ(warnings.size(), c.errorsNaming.size()) << warnings.join('|').toStdString();
    for (int i = 0; i < c.errorsNaming.size(); ++i) {
        const QString& text = warnings[i];
        // Each warning names the blocking table and the view in Chinese and offers an alter table
        // ... rename to statement.
        EXPECT_TRUE(text.contains(QStringLiteral("数据表")) && text.contains(QStringLiteral("视图 ") + c.errorsNaming[i]))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("alter table %1 rename to").arg(c.errorsNaming[i]))) << text.toStdString();
    }
    for (const char* view : {"fp_xsfp", "fp_items"}) {
        if (c.tableInstead == QLatin1String(view)) {
            EXPECT_FALSE(Dialect::views().contains(QLatin1String(view)));
            // The blocking table is still a table, not a view, and its row survives.
            EXPECT_EQ(Db::scalar(QStringLiteral("select note from %1").arg(QLatin1String(view))).toString(),
                      QStringLiteral("kept"));
        } else {
            EXPECT_TRUE(Dialect::views().contains(QLatin1String(view))) << view;
        }
    }
    if (c.tableInstead != QLatin1String("fp_items")) {
        // Data checks run only through views that exist; fp_items reads the line stored in
        // fp_itemsnew.
        EXPECT_EQ(Db::scalar(QStringLiteral("select xmmc from fp_items where fphm=7")).toString(), QStringLiteral("茶"));
    }
    if (c.tableInstead != QLatin1String("fp_xsfp")) {
        // fp_xsfp exposes the header's nsrdjh under the column nsrsbh.
        EXPECT_EQ(Db::scalar(QStringLiteral("select nsrsbh from fp_xsfp where fphm=7")).toString(),
                  QStringLiteral("110101999999999"));
    }
    // The steps after the views still ran.
    EXPECT_TRUE(PasswordHash::isHash(Db::scalar(QStringLiteral("select u_password from t_user where u_id='00'")).toString()));

    // A second start behaves the same: nothing more to create, the same single report.
    ASSERT_NO_THROW(warnings = dm.dbupdate());
    // A repeated upgrade reports the same blocking tables again, one warning each.
    EXPECT_EQ(warnings.size(), c.errorsNaming.size());
}

// Dropped views expect no warnings, while a table in a view's place expects one warning naming
// that view.
const ViewCase kViewCases[] = {
    {"SalesViewDropped", {QStringLiteral("fp_xsfp")}, {}, {}},
    {"LinesViewDropped", {QStringLiteral("fp_items")}, {}, {}},
    {"BothDropped", {QStringLiteral("fp_xsfp"), QStringLiteral("fp_items")}, {}, {}},
    {"SalesViewReplacedByTable", {QStringLiteral("fp_xsfp")}, QStringLiteral("fp_xsfp"), {QStringLiteral("fp_xsfp")}},
    {"LinesViewReplacedByTable", {QStringLiteral("fp_items")}, QStringLiteral("fp_items"), {QStringLiteral("fp_items")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeViews, ::testing::Combine(::testing::ValuesIn(engines()), ::testing::ValuesIn(kViewCases)),
                         [](const auto& info) {
                             // Test names join the engine name and the case name with an
                             // underscore.
                             return std::string(engineName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

// Each step runs in its own transaction: a failing step is named, leaves nothing of itself,
// the steps before it stay done and the steps after it do not run.
class UpgradeSteps : public ::testing::TestWithParam<DbEngine> {};

TEST_P(UpgradeSteps, FailingStepIsNamedAndLeavesNothingHalfDone)
{
    TestRoot root(GetParam());
    root.createDataModule();
    Db::exec(QStringLiteral("create table step_probe (step varchar(20))"));
    // Each step writes its name to step_probe, so the table shows which steps committed.
    const auto mark = [](const char* step) {
        Db::exec(QStringLiteral("insert into step_probe values(:s)"), {{QStringLiteral("s"), QLatin1String(step)}});
    };
    const std::vector<Upgrade::Step> steps = {
        {QStringLiteral("first"), [&](QStringList& w) { mark("first"); w << QStringLiteral("warning of first"); }},
        {QStringLiteral("second"),
         [&](QStringList&) {
             // The second step writes its marker and creates a table, then fails on a missing
             // table; all three must be rolled back together.
             mark("second");
             Db::exec(QStringLiteral("create table step_second (x integer)"));
             Db::exec(QStringLiteral("insert into no_such_table values(1)"));
         }},
        {QStringLiteral("third"), [&](QStringList&) { mark("third"); }},
    };
    try {
        // runSteps must throw on the second step, so reaching the next line means the failure went
        // unreported.
        Upgrade::runSteps(steps);
        FAIL() << "the failing step was not reported";
    } catch (const Upgrade::StepError& e) {
        EXPECT_EQ(e.step(), QStringLiteral("second"));
        EXPECT_FALSE(e.cause().isEmpty());
        EXPECT_EQ(e.text(), Upgrade::stepFailedText(QStringLiteral("second"), e.cause()));
        EXPECT_TRUE(e.text().contains(QStringLiteral("“second”"))) << e.text().toStdString();
        // The warnings gathered before the failure travel with the error.
        EXPECT_EQ(e.warnings(), QStringList{QStringLiteral("warning of first")});
    }
    QStringList ran;
    QSqlQuery q = Db::exec(QStringLiteral("select step from step_probe"));
    while (q.next())
        ran << q.value(0).toString();
    // Only "first" is left: the marker of the second step was rolled back, and the third step
    // never ran.
    EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
    // The table created inside the failed step is gone too, so even the schema change in that step
    // was undone.
    EXPECT_FALSE(Dialect::tables().contains(QStringLiteral("step_second")));
}

// A real step that fails half-way: "general invoice tables" creates fp_ty and fp_itemsnew, and
// the index of fp_itemsnew cannot be made. Without a transaction the tables stayed and a later
// start skipped them, so the index was never made.
TEST_P(UpgradeSteps, GeneralTablesStepFailingOnItsIndexIsUndoneAndRedoneLater)
{
    TestRoot root(GetParam());
    TDataModule1& dm = root.createDataModule();
    // Precondition: createDataModule alone does not create the general invoice tables.
    ASSERT_FALSE(Dialect::tables().contains(QStringLiteral("fp_itemsnew")));
    Db::exec(QStringLiteral("create table blocker (x integer)"));
    // An index already named primarykey on another table makes that name unavailable to the
    // general tables step, so the step fails partway.
    Db::exec(QStringLiteral("create index primarykey on blocker (x)"));
    // The retired template row lets the test show that an earlier step still committed.
    Db::exec(QStringLiteral("insert into sys_template(template,templatename,bz) values('61071.xml','old',%1)")
                 .arg(Db::engine() == DbEngine::SQLite ? QStringLiteral("1") : QStringLiteral("true")));

    try {
        dm.dbupdate();
        FAIL() << "the upgrade did not fail";
    } catch (const Upgrade::StepError& e) {
        EXPECT_EQ(e.step(), QStringLiteral("general invoice tables"));
        EXPECT_TRUE(e.text().contains(QStringLiteral("general invoice tables"))) << e.text().toStdString();
    }
    const QStringList tables = Dialect::tables();
    // The whole step is undone: neither of its tables nor the fp_ty_x index remains.
    EXPECT_FALSE(tables.contains(QStringLiteral("fp_ty")));
    EXPECT_FALSE(tables.contains(QStringLiteral("fp_itemsnew")));
    EXPECT_FALSE(indexExists(QStringLiteral("fp_ty_x")));
    // The steps before it stay done, the ones after it did not run.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from sys_template where template='61071.xml'")).toInt(), 0);
    // The bdy 00000 setting comes from a step before the failing one and stays.
    EXPECT_EQ(nr(QStringLiteral("bdy"), QStringLiteral("00000")), QStringLiteral("fp_ty|fp_itemsnew"));
    // fp_recovered belongs to a later step, which never ran.
    EXPECT_FALSE(tables.contains(QStringLiteral("fp_recovered")));

    // Once the name is free, the next start makes the tables with their indexes.
    Db::exec(QStringLiteral("drop index primarykey"));
    // After the blocker is removed, the next start redoes the undone step and every step after it,
    // without warnings.
    EXPECT_EQ(dm.dbupdate(), QStringList());
    EXPECT_TRUE(indexExists(QStringLiteral("primarykey")));
    EXPECT_TRUE(indexExists(QStringLiteral("fp_ty_x")));
    EXPECT_TRUE(Dialect::tables().contains(QStringLiteral("fp_recovered")));
    EXPECT_TRUE(Dialect::views().contains(QStringLiteral("fp_items")));
}

// Db::transaction inside another one: the inner part is undone alone when it fails and the
// caller goes on; the outer commit keeps the rest.
TEST_P(UpgradeSteps, NestedTransactionUndoesOnlyTheInnerPart)
{
    TestRoot root(GetParam());
    root.createDataModule();
    Db::exec(QStringLiteral("create table nest_probe (x integer)"));
    const auto put = [](int x) { Db::exec(QStringLiteral("insert into nest_probe values(:x)"), {{QStringLiteral("x"), x}}); };
    // put(1) in the outer transaction must survive the inner failure that follows.
    Db::transaction([&] {
        put(1);
        // The inner failure rethrows DbError and undoes only put(2); the outer transaction stays
        // open.
        EXPECT_THROW(Db::transaction([&] {
                         put(2);
                         Db::exec(QStringLiteral("insert into no_such_table values(1)"));
                     }),
                     DbError);
        // A later inner transaction still works after the failed one, so 3 is kept.
        Db::transaction([&] { put(3); });
    });
    QList<int> rows;
    QSqlQuery q = Db::exec(QStringLiteral("select x from nest_probe order by x"));
    while (q.next())
        rows << q.value(0).toInt();
    EXPECT_EQ(rows, (QList<int>{1, 3}));

    // An outer failure undoes the inner parts too.
    EXPECT_THROW(Db::transaction([&] {
                     Db::transaction([&] { put(4); });
                     throw DbError(QStringLiteral("outer"));
                 }),
                 DbError);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from nest_probe where x=4")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeSteps, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });
