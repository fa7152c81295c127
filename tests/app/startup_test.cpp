#include "core/dataroot.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "app/startup/singleinstance.h"
#include "app/startup/startup.h"
#include "tests/support/testroot.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace TestSupport;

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

TEST(Startup, MissingDataFolderIsReportedOnceAndStartGoesOn)
{
    ScopedScriptedDialogs dialogs;
    TestRoot root;
    QDir(root.root() + QStringLiteral("/Data")).removeRecursively();
    TDataModule1& dm = root.createDataModule();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->lastText().startsWith(QStringLiteral("数据库连接失败!错误原因:\r\n")));
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dm.ComPort.load(), 0);
    EXPECT_EQ(dm.FormMode, 9);
    EXPECT_EQ(dm.PacketHeader, QByteArray::fromHex("0028010202000000"));
    EXPECT_THROW(dm.dbupdate(), DbError);
}

TEST(Startup, NewDatabaseFileIsPrivate)
{
    TestRoot root;
    root.createDataModule();
    const QFile::Permissions p = QFile::permissions(root.root() + QStringLiteral("/Data/zurad.db"));
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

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
    TDataModule1::changeTemplate(QStringLiteral("00000"), QStringLiteral("数量1"), QStringLiteral("7"), QStringLiteral("DotMax"));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&in));
    QStringList dotMax;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        dotMax << e.attribute(QStringLiteral("DotMax"), QStringLiteral("-"));
    EXPECT_EQ(dotMax, QStringList({QStringLiteral("-"), QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("2")}));

    QFile::remove(root.root() + QStringLiteral("/Template/kpfile/00001.xml"));
    TDataModule1 dm;
    EXPECT_THROW(dm.templateupdate(), std::runtime_error);
}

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

    QMessageBox box(QMessageBox::Question, Dialogs::kTitle, QStringLiteral("您确认要退出系统吗?            "),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } buttons[] = {{QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}};
    for (const auto& b : buttons)
        EXPECT_EQ(box.button(b.button)->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0),
                  QString::fromUtf8(b.text));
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
