// The start-up road counted at the device: a start on a new data root beside a
// provisioned device, the login, the remembered template and the main window's
// activation. Every device command the window runs is counted by name.
#include "app/main/tfrmmain.h"
#include "app/startup/programwiring.h"
#include "app/startup/startup.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "core/lifecycle.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "print/tfrmdkmb.h"
#include "tests/app/mainwindows.h"
#include "tests/support/device.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {
TfrmMain* visibleMainWindow() { return MainWindows::visible(); }

class StartupRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("Data"));
        ASSERT_EQ(TestSupport::createDevice(home.filePath(QStringLiteral("Data/taxbox.db")),
                                            TestSupport::testProvision()),
                  "");
        Lifecycle::resetEndRequested();
        Lifecycle::setEndHandler([](int) {});
    }
    void TearDown() override
    {
        MainWindows::deleteAll();
        Lifecycle::setEndHandler(nullptr);
        Db::close();
    }
    QTemporaryDir home;
    ScopedScriptedDialogs dialogs;
};

// Commands counted by class.
using Counts = QMap<QString, int>;
template <class T> QString key() { return QString::fromLatin1(typeid(T).name()); }

Counts expected(bool withConnect)
{
    Counts c{{key<CMachineStatusUpData>(), 1},    {key<CMachineDateUpData>(), 1}, {key<CTaxEquipmentInfoUpData>(), 1},
             {key<CUserInfoUpData>(), 1},         {key<CTaxInfoUpData>(), 1},     {key<CGetBillIDData>(), 1},
             {key<CGetDeclareCycMediaData>(), 1}};
    if (withConnect)
        c.insert(key<CConnectMachineData>(), 1);
    return c;
}
} // namespace

TEST_F(StartupRoad, EachActivationReadsTheDeviceOnce)
{
    StartupResult started = startProgram({QStringLiteral("invdesk"), QStringLiteral("--home"), home.path()});
    ASSERT_FALSE(started.refused);
    wireProgram();
    started.login->onLoggedIn = [] { chooseTemplateAtStartup(nullptr); };
    started.login->edtPassword->setText(QStringLiteral("000000"));
    started.login->bbtnLogClick();

    TfrmMain* main = visibleMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(DataModule1->MainShown); // set by the template choice, before the first activation
    Counts counts;
    main->setCommandRunner([&counts](CBaseData& c) {
        ++counts[QString::fromLatin1(typeid(c).name())];
        runCommandSync(&c);
    });

    // First activation: connect without its own status query and refresh, then both once.
    main->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(DataModule1->DeviceOnline && !DataModule1->TaxpayerName.isEmpty(), 30000);
    QTest::qWait(300); // a second, deferred activation would show here
    EXPECT_EQ(counts, expected(true));
    EXPECT_TRUE(DataModule1->DeviceInitialised);
    EXPECT_EQ(DataModule1->HouseholdCount, 2);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_qyyphd")).toInt(), 2);

    // A later activation while online: the connect action is disabled, so the
    // status query and the refresh run once each.
    counts.clear();
    main->FormActivate();
    EXPECT_EQ(counts, expected(false));

    // "联机" after a disconnect is a connect of its own: status and refresh follow it.
    main->atDisconnectExecute();
    ASSERT_FALSE(DataModule1->DeviceOnline);
    counts.clear();
    main->atLoginExecute();
    EXPECT_EQ(counts, expected(true));
    for (const DialogRecord& box : dialogs->shown)
        EXPECT_NE(box.icon, DialogIcon::Error) << box.text.toStdString();
}

TEST_F(StartupRoad, AViewsNameTakenByATableIsReportedOnceAndLoginWorks)
{
    const QStringList args{QStringLiteral("invdesk"), QStringLiteral("--home"), home.path()};
    {
        StartupResult first = startProgram(args);
        ASSERT_FALSE(first.refused);
        // A manual repair gone wrong: the sales view is now a table.
        Db::exec(QStringLiteral("drop view fp_xsfp"));
        Db::exec(QStringLiteral("create table fp_xsfp (fphm integer)"));
        first.login.reset();
        Db::close();
    }
    dialogs->clear();

    StartupResult again = startProgram(args);
    ASSERT_FALSE(again.refused);
    ASSERT_EQ(dialogs->shown.size(), 1) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs->lastText().contains(QStringLiteral("fp_xsfp")));
    EXPECT_TRUE(Dialect::views().contains(QStringLiteral("fp_items")));

    ASSERT_GT(again.login->cbUser->count(), 0);
    bool loggedIn = false;
    again.login->onLoggedIn = [&loggedIn] { loggedIn = true; };
    again.login->edtPassword->setText(QStringLiteral("000000"));
    again.login->bbtnLogClick();
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(DataModule1->OperatorId, QStringLiteral("00"));
}
