/*
 * Holds the application-wide data module, published through the global DataModule1 pointer,
 * together with the start-up and upgrade work on the database. DataModuleCreate sets session
 * defaults, opens the configured database, fills it from the delivered schema and seed scripts
 * when it has no tables, and reads the serial port number from sys_bmzd; database failures there
 * are logged and shown rather than thrown. dbupdate brings an existing database forward in
 * numbered steps, most of which check for the row, table or column before inserting or altering.
 * templateupdate and changeTemplate rewrite attributes of the printing templates on disk.
 */
#include "datamodule.h"

#include "core/dataroot.h"
#include "core/localconfig.h"
#include "core/logging.h"
#include "db/database.h"
#include "dialogs/dialogservice.h"
#include "login/passwordhash.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTextStream>

// Global handle to the live module, set by the constructor and cleared by the destructor only
// while it still points at that instance.
TDataModule1* DataModule1 = nullptr;

namespace {
const QString kUpgradeUrl = QStringLiteral("http://127.0.0.1:8090/skskkj");

// Reads the whole file as UTF-8. A file that cannot be opened raises DbError, so callers that
// catch DbError report a missing script the same way as a database failure.
QString readText(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取 %1").arg(file));
    return QString::fromUtf8(f.readAll());
}

// A new SQLite file is created readable by its owner only.
void createPrivateFile(const QString& path)
{
    // Does nothing for an empty path, for a file that already exists (its permissions are left
    // alone), or when the parent directory does not exist; otherwise it creates an empty file and
    // restricts it to owner read and write.
    if (path.isEmpty() || QFileInfo::exists(path) || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Fills an empty database from the delivered schema and seed rows.
void createDeliveredDatabase()
{
    // Runs only when the database has no tables at all; a database with any table is not touched
    // here.
    if (!Dialect::tables().isEmpty())
        return;
    const QString dir = DataRoot::defaultsDir();
    // The schema runs before the seed rows so the inserts find their tables, and both scripts
    // share one Db::transaction.
    Db::transaction([&] {
        Db::runScript(readText(dir + QStringLiteral("/schema.sql")));
        Db::runScript(readText(dir + QStringLiteral("/seed.sql")));
    });
    Log::info(QStringLiteral("数据库已从发布的结构创建"));
}

int countRows(const QString& sql, const QVariantMap& params)
{
    // Callers pass a select count(*) query; a null or non-numeric result converts to 0, which
    // reads as no rows.
    return Db::scalar(sql, params).toInt();
}
} // namespace

TDataModule1::TDataModule1(QObject* parent) : QObject(parent)
{
    DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

// True only when OperatorRole equals kTechnicalRole exactly; any other role, including an empty
// one, gives false.
bool TDataModule1::isTechnicalStaff() const { return OperatorRole == kTechnicalRole; }

void TDataModule1::DataModuleCreate()
{
    // Session defaults are set before the database is opened, so they hold even when the
    // connection fails below.
    EditionCode = QStringLiteral("2");
    BuildTag = QStringLiteral("Build0711271100");
    PacketHeader = QByteArray::fromHex("0028010202000000");
    DeviceOnline = false;
    // FormMode starts at 9, the same value TfrmUser restores on close; TfrmUserAddOrEdit treats
    // any value other than 1 as add.
    FormMode = 9;
    DelayFlag = QStringLiteral("0");
    try {
        const DbSettings settings = LocalConfig::database();
        // For SQLite the file is created first, so it already exists with owner-only permissions
        // when Db::open runs.
        if (settings.engine() == DbEngine::SQLite)
            createPrivateFile(settings.path);
        Db::open(settings);
        // A failure while filling the database, including an unreadable script, lands in the
        // DbError handler below.
        createDeliveredDatabase();
        QSqlQuery q = Db::exec(QStringLiteral("select * from sys_bmzd where xm=:xm"),
                               {{QStringLiteral("xm"), QStringLiteral("com")}});
        if (q.next()) {
            const QString nr = q.value(QStringLiteral("nr")).toString().trimmed();
            // Takes the digits after the first COM, in any letter case. For example, nr 'COM3'
            // gives 3 and 'port com12' gives 12, while text without COM, or with non-digits after
            // it, gives 0. Without a matching row, ComPort keeps its previous value.
            const int at = nr.indexOf(QStringLiteral("COM"), 0, Qt::CaseInsensitive);
            ComPort = at >= 0 ? nr.mid(at + 3).toInt() : 0;
        }
    } catch (const DbError& e) {
        Log::error(QStringLiteral("数据库连接失败!") + e.text());
        DialogService::instance().message(nullptr, Dialogs::kTitle,
                                          QStringLiteral("数据库连接失败!错误原因:\r\n") + e.text(),
                                          DialogIcon::Error, {DialogButton::Ok});
    }
}

void TDataModule1::DataModuleDestroy()
{
    Db::close();
    Log::shutdown();
}

void TDataModule1::dbupdate()
{
    // 1, 2: retired template.
    Db::exec(QStringLiteral("delete from sys_template where template in ('61071.xml','61072.xml')"));
    // The default template is switched to 00000.xml only while it still names 61071, and the
    // update touches only the row with bm '01'.
    if (Db::scalar(QStringLiteral("select nr from sys_bmzd where xm='default'")).toString() == QLatin1String("61071"))
        Db::exec(QStringLiteral("update sys_bmzd set nr='00000.xml' where xm='default' and bm='01'"));

    // 3: network settings, counted by key only.
    const QList<QPair<QString, QString>> netDefaults = {
        {QStringLiteral("url"), kUpgradeUrl},   {QStringLiteral("size"), QStringLiteral("65535")},
        {QStringLiteral("timeout"), QStringLiteral("0")}, {QStringLiteral("real"), QStringLiteral("0")},
        {QStringLiteral("delay"), QStringLiteral("0")},   {QStringLiteral("serial"), QStringLiteral("30")}};
    // Presence is checked by xm alone, so an existing row under any bm blocks the insert; new rows
    // get bm '01' and bz '0'.
    for (const auto& [xm, nr] : netDefaults) {
        if (countRows(QStringLiteral("select count(*) as cnt from sys_bmzd  where xm=:xm"), {{QStringLiteral("xm"), xm}}) == 0)
            Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values(:xm,:bm,:nr,:bz)"),
                     {{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), QStringLiteral("01")},
                      {QStringLiteral("nr"), nr}, {QStringLiteral("bz"), QStringLiteral("0")}});
    }

    // 4: engines that cannot change a column type keep it.
    if (Dialect::canAlterColumnType())
        Db::exec(Dialect::alterColumnType(QStringLiteral("dj_nsrxx"), QStringLiteral("sbfs"), QStringLiteral("varchar(10)")));

    // 5: invoice kinds and their tables.
    const QList<std::tuple<QString, QString, QString>> kinds = {
        {QStringLiteral("fpdm"), QStringLiteral("00000"), QStringLiteral("北京市国家税务局通用机打发票")},
        {QStringLiteral("fpdm"), QStringLiteral("00001"), QStringLiteral("北京市国家税务局通用机打发票(收购凭证)")},
        {QStringLiteral("bdy"), QStringLiteral("00000"), QStringLiteral("fp_ty|fp_itemsnew")},
        {QStringLiteral("bdy"), QStringLiteral("00001"), QStringLiteral("fp_ty|fp_itemsnew")},
        {QStringLiteral("bdy"), QStringLiteral("00002"), QStringLiteral("fp_ty|fp_itemsnew")}};
    // Keyed by xm and bm together: fpdm rows name the invoice kinds, and bdy rows hold
    // pipe-separated table names, the same two tables created further down.
    for (const auto& [xm, bm, nr] : kinds) {
        const QVariantMap key{{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}};
        if (countRows(QStringLiteral("select count(*) as cnt from sys_bmzd  where xm=:xm and bm=:bm"), key) == 0)
            Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values(:xm,:bm,:nr,:bz)"),
                     {{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}, {QStringLiteral("nr"), nr},
                      {QStringLiteral("bz"), QStringLiteral("0")}});
    }

    // 6: template registry.
    const QList<QPair<QString, QString>> templates = {
        {QStringLiteral("00002.xml"), QStringLiteral("北京市国家税务局通用机打发票(供暖)")},
        {QStringLiteral("00000.xml"), QStringLiteral("北京市国家税务局通用机打发票")},
        {QStringLiteral("00001.xml"), QStringLiteral("北京市国家税务局通用机打发票(收购凭证)")}};
    for (const auto& [file, name] : templates) {
        // A template already registered under the same file name is kept as it is. New entries
        // take bz from Dialect::boolValue(true), so the stored form of true follows the engine.
        if (countRows(QStringLiteral("select count(*) as cnt from sys_template  where template=:template"),
                      {{QStringLiteral("template"), file}}) == 0)
            Db::exec(QStringLiteral("insert into sys_template(template,templatename,bz) values(:template,:templatename,:bz)"),
                     {{QStringLiteral("template"), file}, {QStringLiteral("templatename"), name},
                      {QStringLiteral("bz"), Dialect::boolValue(true)}});
    }

    // 7: copy-previous-lines switch.
    {
        // This insert lists no columns, so it relies on sys_bmzd having exactly the four columns
        // xm, bm, nr and bz, in that order.
        QSqlQuery q = Db::exec(QStringLiteral("select * from sys_bmzd where xm=:xm and bm=:bm"),
                               {{QStringLiteral("xm"), QStringLiteral("xt")}, {QStringLiteral("bm"), QStringLiteral("07")}});
        if (!q.next())
            Db::exec(QStringLiteral("insert into sys_bmzd values(:xm,:bm,:nr,:bz)"),
                     {{QStringLiteral("xm"), QStringLiteral("xt")}, {QStringLiteral("bm"), QStringLiteral("07")},
                      {QStringLiteral("nr"), QStringLiteral("0")}, {QStringLiteral("bz"), QStringLiteral("0")}});
    }

    // 8: general invoice tables.
    const QStringList tables = Dialect::tables();
    // The table list is read once, before both checks. kprq and kpje get the engine's own types
    // for DATETIME and CURRENCY through Dialect::mapType.
    if (!tables.contains(QStringLiteral("fp_ty"))) {
        Db::exec(QStringLiteral("CREATE TABLE fp_ty (nsrdjh VARCHAR(20), fphm INTEGER, fpdm VARCHAR(50), kprq %1, "
                                "jqbh VARCHAR(20), skm VARCHAR(20), fkhm VARCHAR(200), kpr VARCHAR(10), "
                                "skdw VARCHAR(200), jdhm VARCHAR(8), hylb VARCHAR(50), fkfsbh VARCHAR(50), "
                                "skfsbh VARCHAR(50), kpje %2)")
                     .arg(Dialect::mapType(QStringLiteral("DATETIME")), Dialect::mapType(QStringLiteral("CURRENCY"))));
        Db::exec(QStringLiteral("CREATE INDEX fp_ty_x ON fp_ty (nsrdjh, fphm, fpdm)"));
    }
    if (!tables.contains(QStringLiteral("fp_itemsnew"))) {
        Db::exec(QStringLiteral("CREATE TABLE fp_itemsnew (id INTEGER, nsrdjh VARCHAR(20), fpdm VARCHAR(20), "
                                "fphm INTEGER, sl VARCHAR(10), sm INTEGER, dj %1, je %1, xmmc VARCHAR(50), "
                                "gg VARCHAR(50), dw VARCHAR(50))")
                     .arg(Dialect::mapType(QStringLiteral("CURRENCY"))));
        // The unique index makes (id, nsrdjh, fpdm, fphm) a key, so a second item line with the
        // same four values is refused.
        Db::exec(QStringLiteral("CREATE UNIQUE INDEX primarykey ON fp_itemsnew (id, nsrdjh, fpdm, fphm)"));
    }

    // 9-11: columns added by later versions.
    const QStringList qjjycx = Dialect::columns(QStringLiteral("fp_qjjycx"));
    const QStringList kpxm = Dialect::columns(QStringLiteral("dm_kpxm"));
    if (!qjjycx.contains(QStringLiteral("fphmq")))
        Db::exec(QStringLiteral("alter table fp_qjjycx add fphmq varchar(50)"));
    if (!qjjycx.contains(QStringLiteral("fphmz")))
        Db::exec(QStringLiteral("alter table fp_qjjycx add fphmz varchar(50)"));
    if (!kpxm.contains(QStringLiteral("gg")))
        Db::exec(QStringLiteral("alter table dm_kpxm add gg varchar(50)"));
    if (!Dialect::columns(QStringLiteral("fp_ty")).contains(QStringLiteral("badjh")))
        Db::exec(QStringLiteral("alter table fp_ty add badjh varchar(20)"));
    if (!Dialect::columns(QStringLiteral("dj_nsrxx")).contains(QStringLiteral("jqbh")))
        Db::exec(QStringLiteral("alter table dj_nsrxx add jqbh varchar(20)"));

    // Views of the sales list over the general invoice tables.
    const QStringList views = Dialect::views();
    // The script runs when either view is missing, and is skipped without a message if views.sql
    // is not delivered.
    if (!views.contains(QStringLiteral("fp_xsfp")) || !views.contains(QStringLiteral("fp_items"))) {
        const QString file = DataRoot::defaultsDir() + QStringLiteral("/views.sql");
        if (QFileInfo::exists(file))
            Db::runScript(readText(file));
    }

    // Operator passwords are kept as salted hashes.
    PasswordHash::upgradeStoredPasswords();
}

void TDataModule1::templateupdate()
{
    // Two templates times four quantity fields makes eight calls. Each call reads, edits and
    // rewrites one whole file, so 00001.xml and 00000.xml are each written four times. Errors
    // thrown by changeTemplate are not caught here.
    for (const QString& file : {QStringLiteral("00001"), QStringLiteral("00000")})
        for (const QString& field : {QStringLiteral("数量1"), QStringLiteral("数量2"), QStringLiteral("数量3"), QStringLiteral("数量4")})
            changeTemplate(file, field, QStringLiteral("7"), QStringLiteral("DotMax"));
}

void TDataModule1::changeTemplate(const QString& file, const QString& fieldName, const QString& value,
                                  const QString& attribute)
{
    // The name is completed under Template/kpfile with .xml, so '00000' becomes
    // Template/kpfile/00000.xml under DataRoot.
    const QString path = DataRoot::path(QStringLiteral("Template/kpfile/") + file + QStringLiteral(".xml"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("模板文件不存在: %1").arg(path).toStdString());
    QDomDocument doc;
    // The file is closed before the parse result is checked, so it is released both before the
    // throw and before the rewrite below.
    const auto parsed = doc.setContent(&f);
    f.close();
    if (!parsed)
        throw std::runtime_error(QStringLiteral("模板文件格式错误: %1").arg(path).toStdString());
    // Only direct children of the root are searched. Only the first element whose Name equals
    // fieldName and that already carries the attribute is changed; an element without the
    // attribute never gains it.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!e.hasAttribute(QStringLiteral("Name")) || e.attribute(QStringLiteral("Name")) != fieldName ||
            !e.hasAttribute(attribute))
            continue;
        e.setAttribute(attribute, value);
        break;
    }
    // The file is rewritten even when nothing matched. Truncate drops the old content, and
    // doc.save writes UTF-8 with an indent of 2 and an encoding declaration taken from the stream.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("无法保存模板文件: %1").arg(path).toStdString());
    QTextStream ts(&out);
    ts.setEncoding(QStringConverter::Utf8);
    doc.save(ts, 2, QDomNode::EncodingFromTextStream);
}
