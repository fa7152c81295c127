// The one settings API over sys_bmzd, on both engines.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "tests/support/testroot.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Every row of one key as "bm=nr|bz", sorted.
QStringList rowsOf(const QString& xm)
{
    QStringList out;
    QSqlQuery q = Db::exec(QStringLiteral("select bm, nr, bz from sys_bmzd where xm=:xm"), {{QStringLiteral("xm"), xm}});
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString();
    out.sort();
    return out;
}
} // namespace

class SettingsApi : public ::testing::TestWithParam<DbEngine> {};

TEST_P(SettingsApi, WriteInsertsOrUpdatesTheSameRowsAsBefore)
{
    TestRoot root(GetParam());
    root.createDataModule();
    Db::exec(QStringLiteral("delete from sys_bmzd where xm in ('netwait','fhbh','delay')"));
    Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values('delay','02','0','x')"));
    Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values('delay','05','0','y')"));

    struct Case {
        const char* name;
        std::function<void()> write;
        QString xm;
        QStringList rows;
    };
    const Case cases[] = {
        // A missing row is inserted with the key's code and remark "0"; a second write updates it.
        {"missing row by code", [] { Settings::write(SettingKey::NetLongWait, QStringLiteral("7")); },
         QStringLiteral("netwait"), {QStringLiteral("01=7|0")}},
        {"existing row by code", [] { Settings::write(SettingKey::NetLongWait, QStringLiteral("9")); },
         QStringLiteral("netwait"), {QStringLiteral("01=9|0")}},
        {"second code of the same key", [] { Settings::write(SettingKey::NetShortWait, QStringLiteral("3")); },
         QStringLiteral("netwait"), {QStringLiteral("01=9|0"), QStringLiteral("02=3|0")}},
        {"missing row by key", [] { Settings::write(SettingKey::HouseholdNo, QStringLiteral("25")); },
         QStringLiteral("fhbh"), {QStringLiteral("01=25|0")}},
        // A key read by xm alone updates every row of it, whatever its code; remarks stay.
        {"rows by key", [] { Settings::write(SettingKey::DelayFlag, QStringLiteral("1")); },
         QStringLiteral("delay"), {QStringLiteral("02=1|x"), QStringLiteral("05=1|y")}},
        // A row found before (its code) is written in place.
        {"row at a code", [] { Settings::write(SettingKey::DelayFlag, QStringLiteral("05"), QStringLiteral("0")); },
         QStringLiteral("delay"), {QStringLiteral("02=1|x"), QStringLiteral("05=0|y")}},
        {"family row", [] { Settings::write(SettingKey::KindTables, QStringLiteral("00009"), QStringLiteral("a|b")); },
         QStringLiteral("bdy"),
         {QStringLiteral("00009=a|b|0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        EXPECT_EQ(rowsOf(c.xm), c.rows);
    }

    // Reads: by code, by key (the first row by code), families by the kind code.
    EXPECT_EQ(Settings::value(SettingKey::NetShortWait), QStringLiteral("3"));
    const auto delay = Settings::row(SettingKey::DelayFlag);
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->code, QStringLiteral("02"));
    EXPECT_EQ(delay->value, QStringLiteral("1"));
    EXPECT_EQ(Settings::find(SettingKey::KindTables, QStringLiteral("00009")), std::optional<QString>(QStringLiteral("a|b")));
    EXPECT_FALSE(Settings::find(SettingKey::KindTables, QStringLiteral("00008")));
    Db::exec(QStringLiteral("delete from sys_bmzd where xm='lh'"));
    EXPECT_FALSE(Settings::find(SettingKey::KeptLh));
    EXPECT_EQ(Settings::value(SettingKey::KeptLh, QStringLiteral("fallback")), QStringLiteral("fallback"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsApi, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });
