/*
 * Tests the main window's action rule table from three sides: which action names a given set of
 * condition bits enables, whether the table itself is well formed, and how conditions() turns the
 * shared TDataModule1 fields into bits. enabledFor runs every table entry's rule against one mask.
 * Each case compares that result with an expected set built by uniting the name groups declared
 * above, so a changed rule shows up as a named missing or extra action.
 */
#include "tests/support/mainfixture.h"

#include "app/main/actionrules.h"

#include <QSet>

using namespace MainActions;

namespace {
const QSet<QString> kAlways{"atGgmm", "atDysz", "atopen", "atChangeuser", "atFpmxcx"};
const QSet<QString> kStaffOnly{"atCzygl", "atSjbf", "atSjhf", "atXtsz"};
const QSet<QString> kInventory{"atBlwh", "atBlmx", "atJhd", "atJhdcx", "atXsqdcx", "atKcpd"};
const QSet<QString> kNetwork{"atSqgmfpWS", "atFpjbWS", "atSjSbWS", "atSbmxsjWS", "atJkxxWS"};
const QSet<QString> kOnlineOnly{"atDisconnect", "atJqzj", "atjqccsj", "atJqsjcx", "atGzzt"};
const QSet<QString> kOnlineInit{"atZckp", "atTpkj", "atFpch", "atFpsjhd", "atYhxx", "atSzsm", "atFpxx", "atBb", "atRjy",
                                "atSbcx", "atDjfphz", "atJnsjcx"};
const QSet<QString> kStaffOnlineInit{"atNsrxxsz", "atFhgx", "atYhgx", "atSbzq", "atSbjz", "atFpff", "atHcsj",
                                     "atHcsjsj", "atBssx", "atMxcs"};

QSet<QString> enabledFor(unsigned conds)
{
    QSet<QString> out;
    for (const ActionDef& s : table())
        if (s.rule.allows(conds))
            out.insert(s.name);
    return out;
}

struct Case {
    const char* label;
    unsigned conds;
    QSet<QString> expected;
};
} // namespace

TEST(ActionRules, TableOfConditions)
{
    // atLogin is expected only while offline and atcsh only while online and uninitialised.
    // Neither appears once the device is initialised.
    const QSet<QString> offline = kAlways + QSet<QString>{"atLogin"};
    const QSet<QString> onlineUninit = kAlways + kOnlineOnly + QSet<QString>{"atcsh"};
    const QSet<QString> onlineInitCashier = kAlways + kOnlineOnly + kOnlineInit;
    const QSet<QString> staffInit = onlineInitCashier + kStaffOnly + kStaffOnlineInit +
                                    QSet<QString>{"atKhwh", "atKpxm", "atJqsj"};
    const std::vector<Case> cases = {
        {"offline cashier", 0, offline},
        {"offline staff", S, offline + kStaffOnly},
        {"offline with households", H, offline + QSet<QString>{"atSzfhbh"}},
        {"offline staff with households", S | H, offline + kStaffOnly + QSet<QString>{"atSzfhbh", "atFhgl"}},
        {"offline inventory template", J, offline + kInventory},
        {"offline network medium", N, offline + kNetwork},
        {"online uninitialised cashier", O, onlineUninit},
        {"online uninitialised staff", O | S, onlineUninit + kStaffOnly + QSet<QString>{"atJqsj"}},
        {"online initialised cashier", O | I, onlineInitCashier},
        {"online initialised staff, card medium", S | O | I, staffInit + QSet<QString>{"atSbsj", "atJkxx"}},
        {"online initialised staff, network medium", S | O | I | N, staffInit + kNetwork},
    };
    for (const Case& c : cases) {
        const QSet<QString> got = enabledFor(c.conds);
        // Both set differences go into the message, so a failure names every missing and every
        // extra action instead of reporting a bare mismatch.
        const QSet<QString> missing = c.expected - got, extra = got - c.expected;
        EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
            << c.label << ": missing " << QStringList(missing.values()).join(',').toStdString() << " extra "
            << QStringList(extra.values()).join(',').toStdString();
    }
}

TEST(ActionRules, EveryActionIsInTheTableOnceWithItsCaption)
{
    QSet<QString> names;
    for (const ActionDef& s : table()) {
        // The duplicate check runs before the insert, so a name listed twice fails here rather
        // than only lowering the count checked below.
        EXPECT_FALSE(names.contains(s.name)) << s.name.toStdString();
        names.insert(s.name);
        EXPECT_FALSE(s.caption.isEmpty());
        EXPECT_TRUE(menus().contains(s.menu)) << s.name.toStdString();
    }
    // 56 distinct names. A missing or added table entry changes this count.
    EXPECT_EQ(names.size(), 56);
    EXPECT_EQ(find(QStringLiteral("atChangeuser"))->caption, QStringLiteral("注销登录"));
    EXPECT_EQ(find(QStringLiteral("atJqsjcx"))->menu, QStringLiteral("数据查询"));
    EXPECT_EQ(find(QStringLiteral("atJqsj"))->menu, QStringLiteral("设置"));
    EXPECT_TRUE(find(QStringLiteral("atJkxxWS"))->hiddenInMenu);
}

TEST_F(MainFixture, ConditionsFollowTheSharedState)
{
    TDataModule1& dm = *dm_;
    dm.OperatorRole = QStringLiteral("收款员");
    dm.DeviceOnline = false;
    dm.DeviceInitialised = false;
    dm.HouseholdCount = 0;
    dm.InventoryEnabled = 2;
    dm.DeclareMedia = QStringLiteral("1");
    // Cashier role, no device, no households, inventory 2 and media "1": none of these sets a bit.
    EXPECT_EQ(conditions(dm), 0u);

    dm.OperatorRole = kTechnicalRole;
    dm.DeviceOnline = true;
    dm.DeviceInitialised = true;
    dm.HouseholdCount = 3;
    dm.InventoryEnabled = 1;
    dm.DeclareMedia = QStringLiteral("2");
    // Every field at its enabling value sets all six bits.
    EXPECT_EQ(conditions(dm), S | O | I | H | J | N);

    dm.InventoryEnabled = 0; // only 1 enables inventory; 2 means no template
    dm.DeclareMedia = QStringLiteral("0");
    dm.OperatorRole = QStringLiteral("主管或业务经理");
    EXPECT_EQ(conditions(dm), O | I | H);
}
