// A program without a display: a QCoreApplication (no QGuiApplication, no widget, no
// platform plugin) that opens the database on a test data root, upgrades it, reads and
// writes settings and runs device commands on an emulated device. It links only the
// window-free targets (invdesk_core, invdesk_helpers, invdesk_device).
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "core/db/upgrade.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "device/commandrunner.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/deviceports.h"
#include "device/norfell/norfell.h"
#include "tests/support/device.h"
#include "tests/support/testroot.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
QString g_logRoot;

QString logText()
{
    QFile f(g_logRoot + QStringLiteral("/logs/invdesk.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The shared libraries this process has loaded.
QString loadedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}
} // namespace

TEST(Headless, NoGuiApplicationAndNoGuiLibrary)
{
    ASSERT_TRUE(QCoreApplication::instance());
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
    const QString libraries = loadedLibraries();
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core")));
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Gui")));
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets")));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY"));
}

class HeadlessDatabase : public ::testing::TestWithParam<DbEngine> {};

TEST_P(HeadlessDatabase, OpenUpgradeAndSettings)
{
    TestRoot root(GetParam());
    QString error;
    TDataModule1& dm = root.createDataModule(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(dm.dbupdate(), QStringList());
    EXPECT_EQ(Settings::value(SettingKey::ServerUrl), QStringLiteral("http://127.0.0.1:8090/skskkj"));

    Settings::write(SettingKey::ServerUrl, QStringLiteral("http://127.0.0.1:9099/skskkj"));
    Settings::write(SettingKey::SerialPort, QStringLiteral("COM5"));
    Settings::write(SettingKey::NetLongWait, QStringLiteral("12"));
    EXPECT_EQ(Settings::value(SettingKey::ServerUrl), QStringLiteral("http://127.0.0.1:9099/skskkj"));
    EXPECT_EQ(Settings::value(SettingKey::NetLongWait), QStringLiteral("12"));
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from sys_bmzd where xm='url'")).toInt(), 1);

    // The next start reads what was written.
    TDataModule1 again;
    ASSERT_TRUE(again.DataModuleCreate(&error)) << error.toStdString();
    EXPECT_EQ(again.ComPort.load(), 5);
    EXPECT_EQ(again.dbupdate(), QStringList());
}

TEST_P(HeadlessDatabase, FailedUpgradeStepIsNamedToTheCallerAndInTheLog)
{
    TestRoot root(GetParam());
    TDataModule1& dm = root.createDataModule();
    Db::exec(QStringLiteral("create table blocker (x integer)"));
    Db::exec(QStringLiteral("create index primarykey on blocker (x)"));
    try {
        dm.dbupdate();
        FAIL() << "the upgrade did not fail";
    } catch (const Upgrade::StepError& e) {
        EXPECT_EQ(e.step(), QStringLiteral("general invoice tables"));
        EXPECT_TRUE(logText().contains(e.text())) << e.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, HeadlessDatabase, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });

TEST(HeadlessDevice, CommandsRunOnAnEmulatedDeviceWithoutAWindow)
{
    TestRoot root;
    root.createDataModule();
    root.dataModule()->dbupdate();
    emu::Provision p = testProvision();
    p.rolls = {{"00000000001100000001", 1, 100}};
    ASSERT_EQ(createDevice(root.path(QStringLiteral("Data/taxbox.db")), p), std::string());
    // The port comes from the settings, as in the program.
    Settings::write(SettingKey::SerialPort, QStringLiteral("COM3"));
    TDataModule1 dm;
    ASSERT_TRUE(dm.DataModuleCreate());
    ASSERT_EQ(dm.ComPort.load(), 3);
    configureDevicePorts();

    CConnectMachineData connect;
    ASSERT_EQ(runCommandSync(&connect), 0);
    EXPECT_EQ(connect.Port, 3);
    CTaxEquipmentInfoUpData factory;
    ASSERT_EQ(runCommandSync(&factory), 0);
    EXPECT_EQ(BytesToHex(factory.FactoryInfo.bytes(), 0, 16), QString::fromStdString(p.machineNo));

    // Stream records reach a receiver on this thread while the runner waits.
    CDispenseInvoiceData toCard;
    ASSERT_EQ(runCommandSync(&toCard), 0);
    DeviceMessageReceiver receiver;
    QList<QByteArray> rolls;
    QObject::connect(&receiver, &DeviceMessageReceiver::recordReceived,
                     [&](unsigned int, quintptr, const QByteArray& record) { rolls << record; });
    receiver.registerFor(1126);
    CDispensedInvoiceInfoUpData dispensed;
    ASSERT_EQ(runCommandSync(&dispensed), 0);
    ASSERT_EQ(rolls.size(), 1);
    EXPECT_EQ(rolls[0].left(10).toHex(), QByteArray("00000000001100000001"));
    DeviceMessageReceiver::unregisterAll();

    // A worker's box goes to the unattended face: logged, nothing waits for a click.
    CDisConnectMachineData disconnect;
    ASSERT_EQ(runCommandSync(&disconnect), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("[提示] 税控器成功断开!")));
    DisconnectTaxEquipment();
}

int main(int argc, char** argv)
{
    // No display and no platform plugin: nothing here may need one.
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir logRoot;
    g_logRoot = logRoot.path();
    Log::configure(g_logRoot);
    installDeviceNotifier();
    const int rc = RUN_ALL_TESTS();
    Log::shutdown();
    return rc;
}
