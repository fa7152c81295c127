/*
 * Defines the ordered list of upgrade steps run at each start and the runner that executes them.
 * Each step checks the database before it acts, so a second run over an upgraded database changes
 * nothing. It checks Dialect's table and column lists, counts rows, or uses IF NOT EXISTS.
 * Settings rows are inserted by the steps' own statements, with the xm, bm and initial value taken
 * from the Settings table definitions. runSteps runs each step inside Db::transaction and collects
 * the warnings the steps append. On the first failure it logs the failure and throws StepError,
 * which carries the warnings gathered so far.
 */
#include "core/db/upgrade.h"

#include "core/dataroot.h"
#include "core/db/database.h"
#include "core/db/passwordhash.h"
#include "core/db/settingkeys.h"
#include "core/logging.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <tuple>

namespace Upgrade {

namespace {
// Returns the first column of the first result row as an int; every caller passes a count(*) query
// and compares the result with 0.
int countRows(const QString& sql, const QVariantMap& params)
{
    return Db::scalar(sql, params).toInt();
}

// Every row inserted here gets bz "0", the same remark Settings::write gives a new row.
void insertSetting(const QString& xm, const QString& bm, const QString& nr)
{
    Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values(:xm,:bm,:nr,:bz)"),
             {{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}, {QStringLiteral("nr"), nr},
              {QStringLiteral("bz"), QStringLiteral("0")}});
}

// Removes both template files from the registry. When the default template setting reads 61071,
// the default row with bm '01' is pointed at 00000.xml. This step comes first in the list, and
// templateRegistry later adds 00000.xml back if it is missing.
void retireTemplate61071()
{
    Db::exec(QStringLiteral("delete from sys_template where template in ('61071.xml','61072.xml')"));
    if (Settings::value(SettingKey::DefaultTemplate) == QLatin1String("61071"))
        Db::exec(QStringLiteral("update sys_bmzd set nr='00000.xml' where xm='default' and bm='01'"));
}

// Counted by key only.
void networkSettings()
{
    // A row with the key's xm under any bm counts as present, so an existing row keeps its code
    // and value. Only an xm with no rows at all gets the defined code and initial value.
    for (SettingKey key : {SettingKey::ServerUrl, SettingKey::FrameSize, SettingKey::NetTimeout,
                           SettingKey::RealTimeInvoicing, SettingKey::DelayFlag, SettingKey::SerialTimeout}) {
        const SettingDef& d = Settings::def(key);
        if (countRows(QStringLiteral("select count(*) as cnt from sys_bmzd  where xm=:xm"), {{QStringLiteral("xm"), d.xm}}) == 0)
            insertSetting(d.xm, d.bm, d.initial);
    }
}

// Engines that cannot change a column type keep it.
void widenDeclareMedium()
{
    // Where Dialect reports that a column type cannot be changed, the step does nothing and the
    // column keeps its old width.
    if (Dialect::canAlterColumnType())
        Db::exec(Dialect::alterColumnType(QStringLiteral("dj_nsrxx"), QStringLiteral("sbfs"), QStringLiteral("varchar(10)")));
}

void invoiceKinds()
{
    // Each tuple is (xm, bm, nr). An fpdm row names an invoice kind; a bdy row gives the kind's
    // header and line tables joined by '|'.
    const QList<std::tuple<QString, QString, QString>> kinds = {
        {QStringLiteral("fpdm"), QStringLiteral("00000"), QStringLiteral("北京市国家税务局通用机打发票")},
        {QStringLiteral("fpdm"), QStringLiteral("00001"), QStringLiteral("北京市国家税务局通用机打发票(收购凭证)")},
        {QStringLiteral("bdy"), QStringLiteral("00000"), QStringLiteral("fp_ty|fp_itemsnew")},
        {QStringLiteral("bdy"), QStringLiteral("00001"), QStringLiteral("fp_ty|fp_itemsnew")},
        {QStringLiteral("bdy"), QStringLiteral("00002"), QStringLiteral("fp_ty|fp_itemsnew")}};
    for (const auto& [xm, bm, nr] : kinds) {
        const QVariantMap key{{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}};
        // Unlike networkSettings, presence is checked per (xm, bm), so each kind code gets its own
        // row, and an existing row's value is never overwritten.
        if (countRows(QStringLiteral("select count(*) as cnt from sys_bmzd  where xm=:xm and bm=:bm"), key) == 0)
            insertSetting(xm, bm, nr);
    }
}

void templateRegistry()
{
    const QList<QPair<QString, QString>> templates = {
        {QStringLiteral("00002.xml"), QStringLiteral("北京市国家税务局通用机打发票(供暖)")},
        {QStringLiteral("00000.xml"), QStringLiteral("北京市国家税务局通用机打发票")},
        {QStringLiteral("00001.xml"), QStringLiteral("北京市国家税务局通用机打发票(收购凭证)")}};
    // A registry row is identified by its file name alone, so a file already listed keeps its
    // stored name and bz. New rows get the dialect's true value in bz.
    for (const auto& [file, name] : templates) {
        if (countRows(QStringLiteral("select count(*) as cnt from sys_template  where template=:template"),
                      {{QStringLiteral("template"), file}}) == 0)
            Db::exec(QStringLiteral("insert into sys_template(template,templatename,bz) values(:template,:templatename,:bz)"),
                     {{QStringLiteral("template"), file}, {QStringLiteral("templatename"), name},
                      {QStringLiteral("bz"), Dialect::boolValue(true)}});
    }
}

void copyPreviousLinesSwitch()
{
    const SettingDef& d = Settings::def(SettingKey::CopyPreviousItems);
    // Presence is tested by fetching a matching row. When no row comes back, the switch is
    // inserted with its initial value and bz "0".
    QSqlQuery q = Db::exec(QStringLiteral("select * from sys_bmzd where xm=:xm and bm=:bm"),
                           {{QStringLiteral("xm"), d.xm}, {QStringLiteral("bm"), d.bm}});
    if (!q.next())
        Db::exec(QStringLiteral("insert into sys_bmzd values(:xm,:bm,:nr,:bz)"),
                 {{QStringLiteral("xm"), d.xm}, {QStringLiteral("bm"), d.bm},
                  {QStringLiteral("nr"), d.initial}, {QStringLiteral("bz"), QStringLiteral("0")}});
}

void generalInvoiceTables()
{
    // The table list is read once, and both checks below use that same list.
    const QStringList tables = Dialect::tables();
    if (!tables.contains(QStringLiteral("fp_ty"))) {
        Db::exec(QStringLiteral("CREATE TABLE fp_ty (nsrdjh VARCHAR(20), fphm INTEGER, fpdm VARCHAR(50), kprq %1, "
                                "jqbh VARCHAR(20), skm VARCHAR(20), fkhm VARCHAR(200), kpr VARCHAR(10), "
                                "skdw VARCHAR(200), jdhm VARCHAR(8), hylb VARCHAR(50), fkfsbh VARCHAR(50), "
                                "skfsbh VARCHAR(50), kpje %2)")
                     .arg(Dialect::mapType(QStringLiteral("DATETIME")), Dialect::mapType(QStringLiteral("CURRENCY"))));
        // The index is created only together with the table, so a table that already exists gets
        // no new index here.
        Db::exec(QStringLiteral("CREATE INDEX fp_ty_x ON fp_ty (nsrdjh, fphm, fpdm)"));
    }
    if (!tables.contains(QStringLiteral("fp_itemsnew"))) {
        Db::exec(QStringLiteral("CREATE TABLE fp_itemsnew (id INTEGER, nsrdjh VARCHAR(20), fpdm VARCHAR(20), "
                                "fphm INTEGER, sl VARCHAR(10), sm INTEGER, dj %1, je %1, xmmc VARCHAR(50), "
                                "gg VARCHAR(50), dw VARCHAR(50))")
                     .arg(Dialect::mapType(QStringLiteral("CURRENCY"))));
        // The index is unique over (id, nsrdjh, fpdm, fphm), so two lines with the same id on one
        // invoice are rejected.
        Db::exec(QStringLiteral("CREATE UNIQUE INDEX primarykey ON fp_itemsnew (id, nsrdjh, fpdm, fphm)"));
    }
}

// The sales list finds invoices by date and their lines by invoice.
void salesListIndexes()
{
    // IF NOT EXISTS lets this step run again with no effect. The tables exist by now because
    // generalInvoiceTables comes earlier in the list.
    Db::exec(QStringLiteral("CREATE INDEX IF NOT EXISTS fp_ty_rq ON fp_ty (nsrdjh, kprq)"));
    Db::exec(QStringLiteral("CREATE INDEX IF NOT EXISTS fp_itemsnew_hm ON fp_itemsnew (nsrdjh, fpdm, fphm)"));
}

void addColumn(const QString& table, const QString& column, const QString& type)
{
    // The column is added only when Dialect's column list lacks that exact name; the comparison is
    // case-sensitive.
    if (!Dialect::columns(table).contains(column))
        Db::exec(QStringLiteral("alter table %1 add %2 %3").arg(table, column, type));
}

void laterColumns()
{
    addColumn(QStringLiteral("fp_qjjycx"), QStringLiteral("fphmq"), QStringLiteral("varchar(50)"));
    addColumn(QStringLiteral("fp_qjjycx"), QStringLiteral("fphmz"), QStringLiteral("varchar(50)"));
    addColumn(QStringLiteral("dm_kpxm"), QStringLiteral("gg"), QStringLiteral("varchar(50)"));
    addColumn(QStringLiteral("fp_ty"), QStringLiteral("badjh"), QStringLiteral("varchar(20)"));
    addColumn(QStringLiteral("dj_nsrxx"), QStringLiteral("jqbh"), QStringLiteral("varchar(20)"));
}

// The CREATE VIEW statement of each view in the delivered views.sql, by view name.
QMap<QString, QString> deliveredViews()
{
    // A missing file gives an empty map, so salesViews creates nothing. A file that exists but
    // cannot be opened throws, which fails the step.
    QMap<QString, QString> views;
    const QString file = DataRoot::defaultsDir() + QStringLiteral("/views.sql");
    if (!QFileInfo::exists(file))
        return views;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取 %1").arg(file));
    // Captures the view name from a statement that begins with CREATE VIEW, in any letter case.
    // flush drops any other statement.
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+VIEW\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString statement;
    // Strips a trailing ';' and stores the statement under the lower-cased view name. A later
    // statement for the same name replaces the earlier one.
    const auto flush = [&] {
        QString sql = statement.trimmed();
        statement.clear();
        if (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        const auto m = head.match(sql);
        if (m.hasMatch())
            views.insert(m.captured(1).toLower(), sql);
    };
    // Lines are gathered until one ends with ';'. Whole-line '--' comments are skipped, and other
    // lines are kept raw. For example, 'CREATE VIEW v_a AS' followed by 'select 1;' becomes one
    // entry, v_a, holding both lines.
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("--")))
            continue;
        statement += raw + QLatin1Char('\n');
        if (line.endsWith(QLatin1Char(';')))
            flush();
    }
    // Stores a last statement that has no ';'. An empty remainder matches no view and is dropped.
    flush();
    return views;
}

// Views of the sales list over the general invoice tables. Each missing view
// is created on its own; a table holding a view's name is left alone and
// reported, and the rest of the start goes on.
void salesViews(QStringList& warnings)
{
    // Existing view names are compared with the lower-cased names from views.sql. The table list
    // is fetched only when some view is missing.
    const QStringList views = Dialect::views();
    QStringList tables;
    const QMap<QString, QString> delivered = deliveredViews();
    for (auto it = delivered.cbegin(); it != delivered.cend(); ++it) {
        const QString& name = it.key();
        if (views.contains(name))
            continue;
        if (tables.isEmpty())
            tables = Dialect::tables();
        // CREATE VIEW is not run over a name that a table holds. The text is logged and returned
        // as a warning, and the loop goes on to the other views.
        if (tables.contains(name)) {
            const QString text = viewBlockedText(name);
            Log::error(text);
            warnings << text;
            continue;
        }
        // Every statement runs in this step's transaction, so a throw here also undoes the views
        // created earlier in this run.
        Db::exec(it.value());
    }
}
// The main list reads a large result in jqsj order from this index; the
// columns it filters on come from the index, so rows outside the range cost
// no table read.
void mainListOrderIndex()
{
    // IF NOT EXISTS leaves any existing index of this name as it is, whatever its columns.
    Db::exec(QStringLiteral("CREATE INDEX IF NOT EXISTS fp_zb_sj ON fp_zb (nsrdjh, jqsj, kprq, fphm, fpbz)"));
}

// The detail query and the roll's list read a large result in (fpdm, fphm) order from these
// indexes; the first one also holds the columns the date and type conditions read, so rows
// outside the range cost no table read.
void reportOrderIndexes()
{
    // As in mainListOrderIndex, an existing index of either name is kept unchanged.
    Db::exec(QStringLiteral("CREATE INDEX IF NOT EXISTS fp_zb_mx ON fp_zb (nsrdjh, fpdm, fphm, kprq, fpbz)"));
    Db::exec(QStringLiteral("CREATE INDEX IF NOT EXISTS fp_zb_dmhm ON fp_zb (fpdm, fphm)"));
}

// Invoices stored from the device's own records after the database lost them.
void recoveredInvoices()
{
    // The step ends as soon as the table exists, without checking its columns. The primary key
    // allows one row per invoice of a taxpayer.
    if (Dialect::tables().contains(QStringLiteral("fp_recovered")))
        return;
    Db::exec(QStringLiteral("CREATE TABLE fp_recovered (nsrdjh VARCHAR(20) NOT NULL, fpdm VARCHAR(20) NOT NULL, "
                            "fphm INTEGER NOT NULL, hfsj %1, czy VARCHAR(20), bz VARCHAR(200), "
                            "PRIMARY KEY (nsrdjh, fpdm, fphm))")
                 .arg(Dialect::mapType(QStringLiteral("DATETIME"))));
}

// A step that has nothing to tell the user.
Step quiet(const QString& name, void (*run)())
{
    // The wrapper ignores the warnings list, so a quiet step can only succeed or throw.
    return {name, [run](QStringList&) { run(); }};
}
} // namespace

const std::vector<Step>& steps()
{
    // Built on the first call, in the order runSteps executes. generalInvoiceTables precedes
    // salesListIndexes, laterColumns (which adds a column to fp_ty) and salesViews, because all
    // three use those tables.
    static const std::vector<Step> list = {
        quiet(QStringLiteral("retire template 61071"), retireTemplate61071),
        quiet(QStringLiteral("network settings"), networkSettings),
        quiet(QStringLiteral("declare medium column width"), widenDeclareMedium),
        quiet(QStringLiteral("invoice kinds and their tables"), invoiceKinds),
        quiet(QStringLiteral("template registry"), templateRegistry),
        quiet(QStringLiteral("copy-previous-lines switch"), copyPreviousLinesSwitch),
        quiet(QStringLiteral("general invoice tables"), generalInvoiceTables),
        quiet(QStringLiteral("sales list indexes"), salesListIndexes),
        quiet(QStringLiteral("columns of later versions"), laterColumns),
        {QStringLiteral("sales list views"), salesViews},
        quiet(QStringLiteral("operator password hashes"), PasswordHash::upgradeStoredPasswords),
        quiet(QStringLiteral("main list order index"), mainListOrderIndex),
        quiet(QStringLiteral("recovered invoices"), recoveredInvoices),
        quiet(QStringLiteral("report order indexes"), reportOrderIndexes),
    };
    return list;
}

QString viewBlockedText(const QString& view)
{
    // The view name fills every %1, including the sample rename statement.
    return QStringLiteral("数据库中有一个名为 %1 的数据表，占用了销售清单所用视图 %1 的名称，视图无法建立，"
                          "销售清单查询不能使用。\n修复方法：先备份数据，再把该数据表改名"
                          "（例如 alter table %1 rename to %1_old）或删除，然后重新启动本软件，"
                          "视图 %1 将自动建立。")
        .arg(view);
}

// The DbError text is built by the same stepFailedText that runSteps logs, so the logged and
// thrown texts match.
StepError::StepError(const QString& step, const QString& cause, const QStringList& warnings)
    : DbError(stepFailedText(step, cause)), step_(step), cause_(cause), warnings_(warnings)
{
}

QString stepFailedText(const QString& step, const QString& cause)
{
    return QStringLiteral("数据库升级步骤“%1”失败: %2").arg(step, cause);
}

QStringList runSteps(const std::vector<Step>& list)
{
    QStringList warnings;
    for (const Step& step : list) {
        // Warnings are collected per step and added to the total only after the step succeeds, so
        // a failing step's warnings never reach StepError.
        QStringList found;
        try {
            Db::transaction([&] { step.run(found); });
        } catch (const DbError& e) {
            Log::error(stepFailedText(step.name, e.text()));
            throw StepError(step.name, e.text(), warnings);
        } catch (const std::exception& e) {
            const QString cause = QString::fromUtf8(e.what());
            Log::error(stepFailedText(step.name, cause));
            throw StepError(step.name, cause, warnings);
        }
        warnings << found;
    }
    return warnings;
}

// Runs the full list from steps().
QStringList runAll() { return runSteps(steps()); }

} // namespace Upgrade
