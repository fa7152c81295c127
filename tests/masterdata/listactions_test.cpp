// The steps the master-data lists share: the row guards and the confirmed removal.
#include "masterdata/listactions.h"
#include "tests/masterdata/fixture.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Masterdata;

// Uses the master-data fixture only for its scripted dialogs, which record the texts and supply
// the answers.
class ListActions_ : public MasterdataFixture {};

// Each guard returns its flag and shows a message only when there is no row. The edit message
// comes before the delete message because of the call order.
TEST_F(ListActions_, RowGuardsSayWhyOnlyWithoutARow)
{
    QWidget parent;
    EXPECT_TRUE(hasRowToEdit(&parent, true));
    EXPECT_TRUE(hasRowToDelete(&parent, true));
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_FALSE(hasRowToEdit(&parent, false));
    EXPECT_FALSE(hasRowToDelete(&parent, false));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("当前没有可修改的记录选中!"),
                                   QStringLiteral("当前没有删除的记录选中!")}));
}

TEST_F(ListActions_, RemoveConfirmedRunsOnYesAndReportsErrors)
{
    // The callback either reports success (Done), reports a refusal (Refused), or throws a
    // database error (Throws).
    enum class Outcome { Done, Refused, Throws };
    struct Case {
        const char* name;
        DialogButton answer;
        Outcome outcome;
        bool ran;
        bool refresh;
        bool failShown;
    };
    const Case cases[] = {
        {"declined", DialogButton::No, Outcome::Done, false, false, false},
        {"removed", DialogButton::Yes, Outcome::Done, true, true, false},
        {"refused", DialogButton::Yes, Outcome::Refused, true, false, false},
        {"database error", DialogButton::Yes, Outcome::Throws, true, true, true},
    };
    const QString question = QStringLiteral("确认要删除吗?");
    const QString fail = QStringLiteral("删除出错!");
    for (const Case& c : cases) {
        // Labels any failure with the case name.
        SCOPED_TRACE(c.name);
        dialogs().clear();
        answer({c.answer});
        QWidget parent;
        bool ran = false;
        // removeConfirmed asks the question first and calls the callback only after a Yes. It
        // returns the callback's result, so a refusal asks for no refresh. After a DbError it
        // shows the failure message and still returns true.
        const bool refresh = removeConfirmed(&parent, question, fail, [&] {
            ran = true;
            if (c.outcome == Outcome::Throws)
                throw DbError(QStringLiteral("locked"));
            return c.outcome == Outcome::Done;
        });
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(refresh, c.refresh);
        const QStringList expected = c.failShown ? QStringList{question, fail} : QStringList{question};
        EXPECT_EQ(texts(), expected);
    }
}
