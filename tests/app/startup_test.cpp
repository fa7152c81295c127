/*
 * Tests the program's start-up pieces: the single-instance lock per data root, a missing data
 * folder, schema upgrade messages shown by the login window, database file permissions, template
 * fix-up, and what startProgram shows and sets up. ScopedScriptedDialogs records every box, so
 * each test checks exactly which messages appear and how many. Tests that call startProgram
 * release the login window before Db::close(), so the window is gone before the connection it used
 * is closed.
 */
#include "core/dataroot.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/upgrade.h"
#include "core/widgets/scripteddialogs.h"
#include "app/login/tlogfrm.h"
#include "app/startup/singleinstance.h"
#include "app/startup/startup.h"
#include "print/templatefixup.h"
#include "tests/support/testroot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QSettings>
#include <gtest/gtest.h>

using namespace TestSupport;

// The lock is tied to the data root path. A second SingleInstance on the same path sees the first
// and cannot acquire the lock; one on another temporary directory is unaffected.
TEST(Startup, SecondCopyOnTheSameDataRootIsRefused)
{
    QTemporaryDir a, b;
    SingleInstance first(a.path());
    ASSERT_FALSE(first.anotherRunning());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.markerName().startsWith(SingleInstance::kSearchedTitle));

    SingleInstance second(a.path());
    EXPECT_TRUE(second.anotherRunning());
    EXPECT_FALSE(second.acquire());

    SingleInstance elsewhere(b.path());
    EXPECT_FALSE(elsewhere.anotherRunning());
}

// The first block checks the data module alone: with the Data folder removed it reports the
// connection failure through the error string, shows no box, still sets its defaults, and
// dbupdate() throws DbError. The second block points a configured SQLite path at a folder that
// does not exist and runs the whole start.
TEST(Startup, MissingDataFolderIsReportedOnceAndStartGoesOn)
{
    // The data module hands the failure back and shows nothing itself.
    ScopedScriptedDialogs dialogs;
    {
        TestRoot root;
        QDir(root.root() + QStringLiteral("/Data")).removeRecursively();
        QString error;
        TDataModule1& dm = root.createDataModule(&error);
        EXPECT_TRUE(error.startsWith(QStringLiteral("数据库连接失败!错误原因:\r\n"))) << error.toStdString();
        EXPECT_TRUE(dialogs->shown.isEmpty());
        EXPECT_EQ(dm.ComPort.load(), 0);
        EXPECT_EQ(dm.FormMode, 9);
        EXPECT_EQ(dm.PacketHeader, QByteArray::fromHex("0028010202000000"));
        EXPECT_THROW(dm.dbupdate(), DbError);
    }
    // The start shows it once and opens the login window all the same.
    QTemporaryDir home;
    ASSERT_TRUE(DataRoot::prepare(home.path()));
    QSettings conf(home.filePath(QStringLiteral("invdesk.conf")), QSettings::IniFormat);
    conf.setValue(QStringLiteral("database/driver"), QStringLiteral("QSQLITE"));
    conf.setValue(QStringLiteral("database/path"), QStringLiteral("NoSuchFolder/zurad.db"));
    conf.sync();
    // Clearing the dialogs first lets the count below see only boxes from this start; exactly one
    // must be the connection failure, and the login window still opens.
    dialogs->clear();
    StartupResult started = startProgram({QStringLiteral("invdesk"), QStringLiteral("--home"), home.path()});
    ASSERT_FALSE(started.refused);
    EXPECT_TRUE(started.login);
    ASSERT_GE(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("数据库连接失败!错误原因:\r\n")))
        << dialogs->shown[0].text.toStdString();
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
    int connectionBoxes = 0;
    for (const DialogRecord& r : dialogs->shown)
        connectionBoxes += r.text.startsWith(QStringLiteral("数据库连接失败!")) ? 1 : 0;
    EXPECT_EQ(connectionBoxes, 1);
    started.login.reset();
    Db::close();
}

// The upgrade hands its warnings and a failed step back; the login window shows them: the
// warning as it was shown before ("提示", error icon), then the failure through the general error
// report ("错误", naming the step), and the operator list is not filled.
TEST(Startup, LoginWindowShowsTheUpgradeWarningsAndTheFailedStep)
{
    // Repeated for every engine, each with its own scripted dialogs and root. A table named
    // fp_xsfp blocks the view of that name, which only produces a warning. A view already named
    // fp_recovered makes the upgrade's last step fail.
    for (DbEngine engine : engines()) {
        SCOPED_TRACE(engineName(engine));
        ScopedScriptedDialogs dialogs;
        TestRoot root(engine);
        root.createDataModule();
        Db::exec(QStringLiteral("create table fp_xsfp (note varchar(20))"));  // blocks a view: warning
        Db::exec(QStringLiteral("create view fp_recovered as select xm from sys_bmzd"));  // last step fails
        {
            TLogFrm w;
            w.prepare();
            // Two boxes in order: the warning, then the failed step, whose text starts with
            // stepFailedText for that step with an empty detail. Because the upgrade failed, the
            // operator combo stays empty.
            ASSERT_EQ(dialogs->shown.size(), 2) << dialogs->texts().join('|').toStdString();
            EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
            EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
            EXPECT_EQ(dialogs->shown[0].text, Upgrade::viewBlockedText(QStringLiteral("fp_xsfp")));
            EXPECT_EQ(dialogs->shown[1].title, QStringLiteral("错误"));
            EXPECT_TRUE(dialogs->shown[1].text.startsWith(
                Upgrade::stepFailedText(QStringLiteral("recovered invoices"), QString())))
                << dialogs->shown[1].text.toStdString();
            EXPECT_EQ(w.cbUser->count(), 0);
        }
        // The name freed, the next start upgrades the rest and fills the list.
        Db::exec(QStringLiteral("drop view fp_recovered"));
        dialogs->clear();
        TLogFrm w;
        w.prepare();
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_EQ(dialogs->shown[0].text, Upgrade::viewBlockedText(QStringLiteral("fp_xsfp")));
        EXPECT_GT(w.cbUser->count(), 0);
        // The table fp_recovered now exists, so the step that failed before has run. The fp_xsfp
        // warning still appears because that table is still there.
        EXPECT_TRUE(Dialect::tables().contains(QStringLiteral("fp_recovered")));
    }
}

// The new database file must be readable by its owner and give no read or write access to group or
// others.
TEST(Startup, NewDatabaseFileIsPrivate)
{
    TestRoot root;
    root.createDataModule();
    const QFile::Permissions p = QFile::permissions(root.root() + QStringLiteral("/Data/zurad.db"));
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

// Four Edit elements: 数量1 without DotMax, two 数量1 with DotMax 2, and 单价1 with DotMax 2.
// changeTemplate sets DotMax 7 only on the first 数量1 that already carries the attribute. So the
// list reads "-", "7", "2", "2", where "-" marks a missing attribute.
TEST(Startup, TemplateFixUpSetsDotMaxOnTheFirstMatchingField)
{
    TestRoot root;
    const QString path = root.root() + QStringLiteral("/Template/kpfile/00000.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice>\n"
            "<Edit Name=\"数量1\"/>\n"
            "<Edit Name=\"数量1\" DotMax=\"2\"/>\n"
            "<Edit Name=\"数量1\" DotMax=\"2\"/>\n"
            "<Edit Name=\"单价1\" DotMax=\"2\"/>\n</Invoice>\n");
    f.close();
    TemplateFixup::changeTemplate(QStringLiteral("00000"), QStringLiteral("数量1"), QStringLiteral("7"), QStringLiteral("DotMax"));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&in));
    QStringList dotMax;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        dotMax << e.attribute(QStringLiteral("DotMax"), QStringLiteral("-"));
    EXPECT_EQ(dotMax, QStringList({QStringLiteral("-"), QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("2")}));

    // With template 00001 removed, templateupdate() throws std::runtime_error instead of carrying
    // on.
    QFile::remove(root.root() + QStringLiteral("/Template/kpfile/00001.xml"));
    EXPECT_THROW(TemplateFixup::templateupdate(), std::runtime_error);
}

// The second start with the same --home is refused after one box, and before any data module or
// login window exists. The first start's open connection is left untouched.
TEST(Startup, SecondStartOnTheSameDataRootIsRefusedBeforeAnythingIsCreated)
{
    ScopedScriptedDialogs dialogs;
    QTemporaryDir home;
    const QStringList args{QStringLiteral("invdesk"), QStringLiteral("--home"), home.path()};
    StartupResult first = startProgram(args);
    ASSERT_FALSE(first.refused);
    ASSERT_TRUE(first.login && first.dataModule);
    dialogs->clear();

    StartupResult second = startProgram(args);
    EXPECT_TRUE(second.refused);
    EXPECT_FALSE(second.dataModule);
    EXPECT_FALSE(second.login);
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("消息"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("系统已经在运行，您不能再次运行!"));
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
    // The first copy's connection is untouched.
    EXPECT_TRUE(Db::isOpen());
    first.login.reset();
    Db::close();
}

// The application icon must provide every listed square size. The login window must have an icon,
// and the desktop file name is set for the platform.
TEST(Startup, ProgramShowsItsIconAndNamesItsDesktopEntry)
{
    ScopedScriptedDialogs dialogs;
    QTemporaryDir home;
    StartupResult started = startProgram({QStringLiteral("invdesk"), QStringLiteral("--home"), home.path()});
    ASSERT_FALSE(started.refused);
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    EXPECT_FALSE(started.login->windowIcon().isNull());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("com.brenvik.invdesk"));
    started.login.reset();
    Db::close();
}

// Changing the application name and reading the display name back shows that no separate display
// name is set. The name is restored afterwards.
TEST(Startup, QtsOwnButtonsSpeakChineseAndWindowTitlesStayAsSet)
{
    ScopedScriptedDialogs dialogs;
    QTemporaryDir home;
    StartupResult started = startProgram({QStringLiteral("invdesk"), QStringLiteral("--home"), home.path()});
    ASSERT_FALSE(started.refused);
    // No display name of its own (the platform would append it to every title: "提示 — ..."):
    // it follows the application name.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(name);

    // Each standard button is compared after removing '&' mnemonic markers and anything from the
    // first '(' on, leaving just the Chinese word.
    QMessageBox box(QMessageBox::Question, Dialogs::kTitle, QStringLiteral("您确认要退出系统吗?            "),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } buttons[] = {{QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}};
    for (const auto& b : buttons)
        EXPECT_EQ(box.button(b.button)->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0),
                  QString::fromUtf8(b.text));
    // The print dialog's own buttons must not carry the English "Print" or "Cancel", checked
    // case-insensitively.
    QPrinter printer;
    QPrintDialog print(&printer);
    const auto* printButtons = print.findChild<QDialogButtonBox*>();
    ASSERT_NE(printButtons, nullptr);
    QStringList texts;
    for (const QAbstractButton* b : printButtons->buttons())
        texts << b->text();
    EXPECT_TRUE(texts.filter(QStringLiteral("Print"), Qt::CaseInsensitive).isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("Cancel"), Qt::CaseInsensitive).isEmpty()) << texts.join(QLatin1Char('|')).toStdString();

    started.login.reset();
    Db::close();
}
