// The start-up road as a user walks it: the program starts on a new data root
// beside a provisioned device, the operator logs in, the remembered template
// opens the main window, which connects and loads the device's data.
#include "core/lifecycle.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "app/main/tfrmmain.h"
#include "app/startup/programwiring.h"
#include "app/startup/startup.h"
#include "print/tfrmdkmb.h"
#include "tests/app/mainwindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Returns whatever MainWindows::visible() reports; the test reads a null result as no main window
// having opened.
TfrmMain* mainWindow() { return MainWindows::visible(); }

class Road : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test first builds a device state file at Data/taxbox.db under the temporary home by
        // running the taxbox tool with "--state <path> demo". Setup stops if the tool runs past 30
        // seconds or exits non-zero, and prints its standard error.
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("Data"));
        QProcess taxbox;
        taxbox.start(QStringLiteral(TAXBOX_PATH),
                     {QStringLiteral("--state"), home.path() + QStringLiteral("/Data/taxbox.db"), QStringLiteral("demo")});
        ASSERT_TRUE(taxbox.waitForFinished(30000));
        ASSERT_EQ(taxbox.exitCode(), 0) << taxbox.readAllStandardError().toStdString();
        // The end flag is reset and the end handler is replaced by a counter, so a program end
        // during the test only increments ends; TearDown clears the handler again.
        Lifecycle::resetEndRequested();
        Lifecycle::setEndHandler([this](int) { ++ends; });
    }
    void TearDown() override
    {
        // Windows are deleted before the end handler is cleared and the database is closed.
        MainWindows::deleteAll();
        Lifecycle::setEndHandler(nullptr);
        Db::close();
    }
    // Data root passed to the program with --home; QTemporaryDir removes it when the fixture is
    // destroyed.
    QTemporaryDir home;
    ScopedScriptedDialogs dialogs;
    // Number of end-handler calls; the exit case expects exactly one.
    int ends = 0;
};
} // namespace

TEST_F(Road, LoginTemplateAndMainWindowWithTheDevicesData)
{
    // On a fresh root the start must not be refused and must show no dialog. The onLoggedIn hook
    // is set before the login click, so a successful login leads straight into the template
    // choice.
    StartupResult started = startProgram({QStringLiteral("invdesk"), QStringLiteral("--home"), home.path()});
    ASSERT_FALSE(started.refused);
    ASSERT_TRUE(dialogs->shown.isEmpty()) << dialogs->lastText().toStdString();
    wireProgram();
    started.login->onLoggedIn = [] { chooseTemplateAtStartup(nullptr); };
    ASSERT_GT(started.login->cbUser->count(), 0);

    started.login->edtPassword->setText(QStringLiteral("000000"));
    started.login->bbtnLogClick();
    EXPECT_FALSE(started.login->isVisible());

    TfrmMain* main = mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(DataModule1->MainShown);
    EXPECT_EQ(DataModule1->TemplateFile, QStringLiteral("00000.xml"));
    main->activateWindow();
    // Connecting and loading happen after the window shows. The wait lasts up to 90 seconds, until
    // the device is online, a taxpayer name is loaded and no modal dialog is left open.
    QTRY_VERIFY_WITH_TIMEOUT(DataModule1->DeviceOnline && !DataModule1->TaxpayerName.isEmpty() &&
                                 !QApplication::activeModalWidget(), 90000);
    EXPECT_EQ(main->statusPanelText(3), QStringLiteral("税控器联机"));
    EXPECT_EQ(main->statusPanelText(2), DataModule1->TaxpayerName);
    EXPECT_EQ(Db::scalar(QStringLiteral("select nsrmc from dj_nsrxx")).toString(), DataModule1->TaxpayerName);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_qyyphd")).toInt(), 3);

    // The exit question: Cancel keeps the window, OK ends the program.
    dialogs->buttonAnswers = {DialogButton::Cancel};
    // With Cancel queued, the close is refused and the window stays visible. The question's text,
    // trailing spaces included, and its OK/Cancel order are checked.
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("您确认要退出系统吗?            "));
    EXPECT_EQ(dialogs->shown.last().buttons, QList<DialogButton>({DialogButton::Ok, DialogButton::Cancel}));
    dialogs->buttonAnswers = {DialogButton::Ok};
    // With OK queued, the close reaches the end handler exactly once.
    main->close();
    EXPECT_EQ(ends, 1);
}
