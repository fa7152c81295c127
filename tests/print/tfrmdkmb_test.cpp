/*
 * Tests for TfrmDkmb, the dialog that lists template files and lets the user pick one, run against
 * the program state that TestRoot starts. SetUp replaces the main-window factory with a counter
 * and TearDown clears it, so each test can tell whether the dialog opened the main window. The
 * remembered choice is read back from sys_bmzd where xm is 'default'. ScopedScriptedDialogs
 * captures message texts so tests can check them.
 */
#include "core/lifecycle.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "print/tfrmdkmb.h"
#include "tests/support/testroot.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
class TemplateChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        root.startProgramState();
        TfrmDkmb::setMainWindowFactory([this] { ++mainWindowsCreated; });
    }
    void TearDown() override { TfrmDkmb::setMainWindowFactory(nullptr); }
    QString remembered() const
    {
        return Db::scalar(QStringLiteral("select nr from sys_bmzd where xm='default'")).toString();
    }
    TestRoot root;
    ScopedScriptedDialogs dialogs;
    int mainWindowsCreated = 0;
};
} // namespace

TEST_F(TemplateChoice, RememberedTemplateOpensTheMainWindowDirectly)
{
    TfrmDkmb w;
    // The test data lists three templates.
    EXPECT_EQ(w.lvtemplate->topLevelItemCount(), 3);
    EXPECT_TRUE(w.bbtnOk->isEnabled());
    // With a remembered default, FormCreate returns true, opens the main window once and loads
    // that template into DataModule1.
    EXPECT_TRUE(w.FormCreate());
    EXPECT_EQ(mainWindowsCreated, 1);
    EXPECT_TRUE(DataModule1->MainShown);
    EXPECT_EQ(DataModule1->TemplateFile, QStringLiteral("00000.xml"));
    EXPECT_EQ(DataModule1->TemplateName, QStringLiteral("北京市国家税务局通用机打发票"));
    EXPECT_FALSE(Lifecycle::endRequested());
}

TEST_F(TemplateChoice, CancelWithoutMainWindowEndsTheProgram)
{
    // Clearing the remembered name makes FormCreate return false. The dialog then waits for a
    // choice, and OK without a selection only shows a message.
    Db::exec(QStringLiteral("update sys_bmzd set nr='' where xm='default'"));
    TfrmDkmb w;
    EXPECT_FALSE(w.FormCreate());
    w.bbtnOkClick();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("请选中要打开的模板文件名!"));
    // Rejecting while no main window is shown asks the program to end.
    w.reject();
    EXPECT_TRUE(Lifecycle::endRequested());
    EXPECT_EQ(mainWindowsCreated, 0);
}

TEST_F(TemplateChoice, FromTheMainWindowOnlyTheTemplateChanges)
{
    DataModule1->MainShown = true;
    DataModule1->TemplateFile = QStringLiteral("00000.xml");
    TfrmDkmb w;
    EXPECT_FALSE(w.FormCreate());
    ASSERT_EQ(w.lvtemplate->selectedItems().size(), 1);
    EXPECT_EQ(w.lvtemplate->selectedItems().first()->text(1), QStringLiteral("00000.xml"));

    QTreeWidgetItem* other = w.lvtemplate->findItems(QStringLiteral("00001.xml"), Qt::MatchExactly, 1).value(0);
    ASSERT_TRUE(other);
    w.lvtemplate->setCurrentItem(other);
    // With cbOption unchecked, the new choice changes only DataModule1->TemplateFile. The
    // remembered default stays 00000.xml, and rejecting afterwards does not end the program.
    w.cbOption->setChecked(false);
    w.bbtnOkClick();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("更换发票模板成功!"));
    EXPECT_EQ(DataModule1->TemplateFile, QStringLiteral("00001.xml"));
    EXPECT_EQ(remembered(), QStringLiteral("00000.xml"));
    w.reject();
    EXPECT_FALSE(Lifecycle::endRequested());
    EXPECT_EQ(mainWindowsCreated, 0);

    // A second dialog, with cbOption left at its starting state, stores its choice as the new
    // default.
    TfrmDkmb again;
    again.lvtemplate->setCurrentItem(again.lvtemplate->findItems(QStringLiteral("00002.xml"), Qt::MatchExactly, 1).value(0));
    again.bbtnOkClick();
    EXPECT_EQ(remembered(), QStringLiteral("00002.xml"));
}
