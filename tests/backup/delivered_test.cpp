// Backup and restore of the program's own database (delivered schema, upgrade,
// views) rather than a hand-made one: what a user's backup really holds.
#include "tests/backup/backupdata.h"
#include "tests/support/testroot.h"

#include "core/widgets/scripteddialogs.h"

using namespace TestSupport;

namespace {
// Fills the delivered tables: two invoices, with flags "0" and "1", each written to fp_zb, fp_ty
// and fp_itemsnew with a tab or a newline in the payer. It also adds one customer holding both
// boolean values from Dialect::boolValue, and one goods row with negative stock.
void fillDeliveredDatabase()
{
    const QVariantMap invoice{{QStringLiteral("n"), QStringLiteral("91110108MA01DEMO8X")},
                              {QStringLiteral("d"), QStringLiteral("00000000144031900111")}};
    // Copies the shared taxpayer and code and adds the number, flag, amount and a time whose
    // seconds equal the invoice number.
    auto withNo = [&](int no, const QString& flag, const QString& amount) {
        QVariantMap p = invoice;
        p.insert(QStringLiteral("h"), no);
        p.insert(QStringLiteral("f"), flag);
        p.insert(QStringLiteral("j"), amount);
        p.insert(QStringLiteral("t"), QDateTime(QDate(2026, 12, 1), QTime(9, 30, no)));
        return p;
    };
    for (const auto& [no, flag, amount] : {std::tuple{1, "0", "1234.5600"}, std::tuple{2, "1", "12.5000"}}) {
        Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,kpje,fpbz,fkhm,jqsj) "
                                "values(:n,:d,:h,:t,:j,:f,'北京某某公司\t分部',:t)"),
                 withNo(no, QString::fromLatin1(flag), QString::fromLatin1(amount)));
        Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpje) values(:n,:h,:d,:t,'付款方\n第二行',:j)"),
                 withNo(no, QString::fromLatin1(flag), QString::fromLatin1(amount)));
        Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc,gg,dw) "
                                "values(1,:n,:d,:h,'2',1,'617.28',:j,'办公用品','A4','')"),
                 withNo(no, QString::fromLatin1(flag), QString::fromLatin1(amount)));
    }
    Db::exec(QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc,pyjm,gysbz,xssbz,bz) values(1,'91110108MA01DEMO8X','张三商行','ZSSH',:t,:f,'')"),
             {{QStringLiteral("t"), Dialect::boolValue(true)}, {QStringLiteral("f"), Dialect::boolValue(false)}});
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,price,kc,blh) values(7,'打印纸','25.5000','-3.2500',1)"));
}
} // namespace

// Runs once for each engine in engines().
class DeliveredDatabase : public ::testing::TestWithParam<DbEngine> {};

TEST_P(DeliveredDatabase, TextBackupAndRestoreGiveBackEveryRow)
{
    ScopedScriptedDialogs dialogs;
    TestRoot root(GetParam());
    // Builds the program's own database in the root: delivered schema, upgrade and views.
    root.startProgramState();
    fillDeliveredDatabase();
    const Snapshot before = snapshot();

    const QString folder = root.root() + QStringLiteral("/backup");
    BackupEngine::ensureFolder(folder);
    BackupEngine::backupText(folder);

    // Damages three tables, one of them the user table that the program state created, so the
    // restore must put back more than the rows filled here.
    Db::exec(QStringLiteral("delete from fp_zb"));
    Db::exec(QStringLiteral("update dm_khxx set khmc='改了'"));
    Db::exec(QStringLiteral("delete from t_user"));
    BackupEngine::restoreText(folder);
    // Every table, including those filled by startProgramState, must equal the snapshot taken
    // before the backup.
    EXPECT_EQ(snapshot(), before);
    // The sales views still work on the restored tables.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_items")).toInt(), 2);
}

TEST(DeliveredDatabase, DatabaseFormatRoundTrip)
{
    // The database format is tested on SQLite only.
    TestRoot root(DbEngine::SQLite);
    root.startProgramState();
    fillDeliveredDatabase();
    const Snapshot before = snapshot();
    const QString folder = root.root() + QStringLiteral("/backup");
    BackupEngine::ensureFolder(folder);
    BackupEngine::backupDatabase(folder);
    Db::exec(QStringLiteral("delete from fp_itemsnew"));
    BackupEngine::restoreDatabase(folder);
    EXPECT_EQ(snapshot(), before);
}

// Each instance is named after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, DeliveredDatabase, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });
