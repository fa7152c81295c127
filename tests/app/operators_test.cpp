/*
 * Tests the operator windows against the operator store and the shared data module: login,
 * switching operator, adding, editing and deleting operators, and changing a password. Each test
 * starts from a fresh program state set up by TestRoot, and ScopedScriptedDialogs records every
 * message box and supplies scripted button answers, so a test checks the exact texts shown. The
 * login helper drives a prompt the way a user would: pick a combo entry by prefix, type the
 * password, press the login button. The tests then read DataModule1's operator fields and
 * OperatorStore to see what stuck.
 */
#include "core/lifecycle.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "app/login/tlogfrm.h"
#include "app/login/operatorstore.h"
#include "app/login/tfrmchangepwd.h"
#include "app/login/tfrmqhyh.h"
#include "app/login/tfrmuser.h"
#include "app/login/tfrmuseraddoredit.h"
#include "tests/support/mainfixture.h"
#include "tests/support/testroot.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Each test gets a fresh data root with program state started before the body runs, plus recorded
// dialogs; dialogs->lastText() therefore reflects only boxes shown by the current test.
class Operators : public ::testing::Test {
protected:
    void SetUp() override { root.startProgramState(); }
    TestRoot root;
    ScopedScriptedDialogs dialogs;
};

// Selects the first combo entry whose text starts with entryPrefix, e.g. "00" matches "00 系统管理员",
// then fills the password and presses login. The ASSERT_GE aborts only this helper, so the calling
// test continues and later expectations report the follow-on failures.
void login(OperatorPrompt& w, const QString& entryPrefix, const QString& password)
{
    const int index = w.cbUser->findText(entryPrefix, Qt::MatchStartsWith);
    ASSERT_GE(index, 0) << entryPrefix.toStdString();
    w.cbUser->setCurrentIndex(index);
    w.edtPassword->setText(password);
    w.bbtnLogClick();
}
} // namespace

// Both the login window and the operator switch window must open with keyboard focus already in
// the password field. The login window is hidden before the switch window is shown, so only one of
// them can be the active window.
TEST_F(Operators, LoginAndSwitchOpenWithTheCursorInThePassword)
{
    TLogFrm login;
    login.prepare();
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    EXPECT_EQ(QApplication::focusWidget(), login.edtPassword);
    login.hide();

    TfrmQhyh change;
    change.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&change));
    EXPECT_EQ(QApplication::focusWidget(), change.edtPassword);
}

// The password is entered with spaces around it and still succeeds, so the login trims before
// checking. A successful login shows one information box with the current system time, calls
// onLoggedIn, and copies id, name, role and UI style into DataModule1.
TEST_F(Operators, LoginTrimsPasswordAndStoresTheOperator)
{
    TLogFrm w;
    w.prepare();
    bool templateChoiceOpened = false;
    w.onLoggedIn = [&] { templateChoiceOpened = true; };
    ASSERT_EQ(w.cbUser->currentText(), QStringLiteral("00 系统管理员"));
    login(w, QStringLiteral("00"), QStringLiteral("  000000 "));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->lastText().startsWith(QStringLiteral("当前系统时间:")));
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Information);
    EXPECT_TRUE(templateChoiceOpened);
    EXPECT_EQ(DataModule1->OperatorId, QStringLiteral("00"));
    EXPECT_EQ(DataModule1->OperatorName, QStringLiteral("系统管理员"));
    EXPECT_EQ(DataModule1->OperatorRole, kTechnicalRole);
    EXPECT_EQ(DataModule1->UiStyle, QStringLiteral("02"));
}

// The first two failures clear the password field and leave the program running. The third failure
// requests the end of the program. That third failure shows the usual error box and then the final
// refusal, which is why four texts are recorded for three attempts.
TEST_F(Operators, ThreeFailedLoginsEndTheProgram)
{
    TLogFrm w;
    w.prepare();
    for (int i = 0; i < 2; ++i) {
        login(w, QStringLiteral("00"), QStringLiteral("wrong1"));
        EXPECT_FALSE(Lifecycle::endRequested());
        EXPECT_TRUE(w.edtPassword->text().isEmpty());
    }
    login(w, QStringLiteral("00"), QStringLiteral("wrong1"));
    EXPECT_TRUE(Lifecycle::endRequested());
    EXPECT_EQ(dialogs->texts(), QStringList({QStringLiteral("用户名或密码错误!     "), QStringLiteral("用户名或密码错误!     "),
                                             QStringLiteral("用户名或密码错误!     "),
                                             QStringLiteral("密码输错超过三次，您将不能使用该系统!     ")}));
    EXPECT_TRUE(DataModule1->OperatorId.isEmpty());
}

// The switch window counts failures too, but the third only rejects the dialog: the program keeps
// running and the logged-in operator stays "00". A new TfrmQhyh starts counting again from zero,
// so the correct password in it switches to "05" with the cashier role.
TEST_F(Operators, ThreeFailedSwitchesOnlyCloseTheWindow)
{
    OperatorStore::add(QStringLiteral("05"), QStringLiteral("张三"), QStringLiteral("abcdef"), OperatorStore::kCashierRole);
    DataModule1->OperatorId = QStringLiteral("00");
    TfrmQhyh w;
    for (int i = 0; i < 3; ++i)
        login(w, QStringLiteral("05"), QStringLiteral("abcdeX"));
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(Lifecycle::endRequested());
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("密码输错超过三次，您将不能切换用户!     "));
    EXPECT_EQ(DataModule1->OperatorId, QStringLiteral("00"));

    TfrmQhyh again;
    login(again, QStringLiteral("05"), QStringLiteral("abcdef"));
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(DataModule1->OperatorId, QStringLiteral("05"));
    EXPECT_EQ(DataModule1->OperatorRole, OperatorStore::kCashierRole);
}

// Each case fails on exactly one rule, so the expected message shows the order of the checks: id,
// duplicate id, name, length of both passwords, then whether they match. Id "7" is refused as a
// duplicate of the stored "07". A fresh window per case with FormMode 0 opens the add form;
// clearing the dialogs keeps lastText tied to that case.
TEST_F(Operators, AddWindowRulesInOrder)
{
    OperatorStore::add(QStringLiteral("07"), QStringLiteral("李四"), QStringLiteral("abcdef"), OperatorStore::kCashierRole);
    struct Case { const char* id; const char* name; const char* pwd; const char* confirm; const char* message; };
    const Case cases[] = {
        {"", "王五", "123456", "123456", "用户号必须填写!"},
        {"7", "王五", "123456", "123456", "操作员编号重复!"},
        {"8", "", "123456", "123456", "用户名称必须填写!"},
        {"8", "王五", "12345", "12345", "输入密码必须至少6位，最多不能超过10位!"},
        {"8", "王五", "123456", "12345", "输入密码必须至少6位，最多不能超过10位!"},
        {"8", "王五", "123456", "123457", "两次输入的密码必须相同!"},
        {"8", "王五", "1234567890", "1234567890", "操作员信息保存成功!"},
    };
    for (const auto& c : cases) {
        dialogs->clear();
        DataModule1->FormMode = 0;
        TfrmUserAddOrEdit w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("新增操作员"));
        // The add form does not offer the technical role and preselects the cashier role.
        EXPECT_EQ(w.cbRole->findText(kTechnicalRole), -1);
        EXPECT_EQ(w.cbRole->currentText(), OperatorStore::kCashierRole);
        w.edtId->setText(QString::fromUtf8(c.id));
        w.edtName->setText(QString::fromUtf8(c.name));
        w.edtPassword->setText(QString::fromUtf8(c.pwd));
        w.edtConfirm->setText(QString::fromUtf8(c.confirm));
        w.bbtnOkClick();
        EXPECT_EQ(dialogs->lastText(), QString::fromUtf8(c.message)) << c.id << "/" << c.pwd;
    }
    // The last case saved operator "8" with a ten-character password, the upper bound of the
    // length rule.
    ASSERT_TRUE(OperatorStore::authenticate(QStringLiteral("8"), QStringLiteral("1234567890")));

    // Eleven characters cannot be typed.
    DataModule1->FormMode = 0;
    // The password edit itself caps input at ten characters, so an eleven-character text is cut to
    // 10 before any check runs.
    TfrmUserAddOrEdit w;
    w.edtPassword->setText(QStringLiteral("12345678901"));
    EXPECT_EQ(w.edtPassword->text().size(), 10);
}

// FormMode 1 with EditOperatorId opens the edit form for that operator. Id and role are locked, so
// saving changes only the name; role and password of "00" stay as they were.
TEST_F(Operators, EditKeepsRoleOf00AndChangesOnlyTheName)
{
    DataModule1->FormMode = 1;
    DataModule1->EditOperatorId = QStringLiteral("00");
    TfrmUserAddOrEdit w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("修改操作员"));
    EXPECT_FALSE(w.edtId->isEnabled());
    EXPECT_FALSE(w.cbRole->isEnabled());
    EXPECT_EQ(w.cbRole->currentText(), kTechnicalRole);
    w.edtName->setText(QStringLiteral("维护员"));
    w.bbtnOkClick();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("操作员信息保存成功!"));
    const auto op = OperatorStore::find(QStringLiteral("00"));
    ASSERT_TRUE(op);
    EXPECT_EQ(op->name, QStringLiteral("维护员"));
    EXPECT_EQ(op->role, kTechnicalRole);
    EXPECT_TRUE(OperatorStore::authenticate(QStringLiteral("00"), QStringLiteral("000000")));
}

// Two operators exist, "00" and the cashier "05", who is also the one logged in. The select lambda
// walks the rows until the u_id column matches; FAIL() inside it leaves only the lambda.
TEST_F(Operators, DeleteRefusesTechnicalStaffAndAllowsTheLoggedInCashier)
{
    OperatorStore::add(QStringLiteral("05"), QStringLiteral("张三"), QStringLiteral("abcdef"), OperatorStore::kCashierRole);
    DataModule1->OperatorId = QStringLiteral("05");
    TfrmUser list;
    ASSERT_EQ(list.rowCount(), 2);
    auto select = [&](const QString& id) {
        for (int row = 0; row < list.rowCount(); ++row) {
            list.selectRow(row);
            if (list.currentValue(QStringLiteral("u_id")).toString() == id)
                return;
        }
        FAIL() << "no row " << id.toStdString();
    };
    // "00" holds the technical role, so deletion is refused before any confirmation is asked.
    select(QStringLiteral("00"));
    dialogs->buttonAnswers = {DialogButton::Yes};
    list.deleteClick();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("超级用户权限的操作员不允许删除!"));
    // The scripted Yes answers the confirmation, so "05" is removed from the store and the list,
    // even though it is the logged-in operator.
    select(QStringLiteral("05"));
    list.deleteClick();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("确认要删除当前选中的操作员信息吗?"));
    EXPECT_FALSE(OperatorStore::find(QStringLiteral("05")));
    EXPECT_TRUE(OperatorStore::find(QStringLiteral("00")));
    EXPECT_EQ(list.rowCount(), 1);
}

// One window is reused for all cases, so each case overwrites all three fields. A blank old
// password counts as missing. The length rule covers the confirmation too: an 11-character confirm
// fails it rather than the mismatch check. The last case succeeds with spaces around the old and
// new passwords, so both are trimmed.
TEST_F(Operators, PasswordChangeRules)
{
    DataModule1->OperatorId = QStringLiteral("00");
    TfrmChangePwd w;
    struct Case { const char* old; const char* fresh; const char* confirm; const char* message; };
    const Case cases[] = {
        {"  ", "123456", "123456", "旧密码必须填写!"},
        {"000001", "123456", "123456", "输入的旧密码不正确!"},
        {"000000", "12345", "123456", "新密码不能为空白并且必须在6-10字符之间!"},
        {"000000", "123456", "12345678901", "新密码不能为空白并且必须在6-10字符之间!"},
        {"000000", "123456", "1234567", "两次输入的新密码不一致!"},
        {" 000000 ", " 123456 ", "123456", "修改密码成功!"},
    };
    for (const auto& c : cases) {
        w.edtOld->setText(QString::fromUtf8(c.old));
        w.edtNew->setText(QString::fromUtf8(c.fresh));
        w.edtConfirm->setText(QString::fromUtf8(c.confirm));
        w.bbtnOkClick();
        EXPECT_EQ(dialogs->lastText(), QString::fromUtf8(c.message)) << c.old << "/" << c.fresh;
    }
    EXPECT_TRUE(OperatorStore::authenticate(QStringLiteral("00"), QStringLiteral("123456")));
    EXPECT_FALSE(OperatorStore::authenticate(QStringLiteral("00"), QStringLiteral("000000")));
}

namespace {
// Runs once per database engine through EngineStateTest, which supplies the state and the dialogs
// used below.
class PasswordWindow : public EngineStateTest {};
} // namespace

// The window closes once the password is changed: its old password is no longer valid, so a
// second 确定 could only fail. A refusal keeps it open for another try.
TEST_P(PasswordWindow, ClosesAfterSuccessAndStaysOpenAfterARefusal)
{
    DataModule1->OperatorId = QStringLiteral("00");
    TfrmChangePwd w;
    w.show();
    w.edtOld->setText(QStringLiteral("000001"));
    w.edtNew->setText(QStringLiteral("123456"));
    w.edtConfirm->setText(QStringLiteral("123456"));
    // click() goes through the button's signal rather than calling the handler directly, so the
    // window's own closing on success is exercised.
    w.bbtnOk->click();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("输入的旧密码不正确!"));
    EXPECT_TRUE(w.isVisible());
    w.edtOld->setText(QStringLiteral("000000"));
    w.bbtnOk->click();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("修改密码成功!"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(OperatorStore::authenticate(QStringLiteral("00"), QStringLiteral("123456")));
}

// One instance per engine from engines(), each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, PasswordWindow, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });
