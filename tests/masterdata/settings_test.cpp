// System settings: every control bound to its row, the posting order, the shared state.
#include "tests/masterdata/fixture.h"

#include "core/windowregistry.h"
#include "device/commands.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"
#include "masterdata/registerwindows.h"
#include "masterdata/tfrmxtsz.h"
#include "net/http.h"
#include "tests/support/device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Builds on the master-data fixture by setting the template file and a known server address, then
// gives helpers to read and write settings rows keyed by xm and bm.
class Settings_ : public MasterdataFixture {
protected:
    void SetUp() override
    {
        MasterdataFixture::SetUp();
        dm_->TemplateFile = QStringLiteral("00000.xml");
        setRow(QStringLiteral("url"), QStringLiteral("01"), QStringLiteral("http://127.0.0.1:8090/skskkj"));
    }
    // This helper only updates; it never creates a row that is missing.
    static void setRow(const QString& xm, const QString& bm, const QString& nr)
    {
        Db::exec(QStringLiteral("update sys_bmzd set nr=:nr where xm=:xm and bm=:bm"),
                 {{QStringLiteral("nr"), nr}, {QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}});
    }
    // A missing row gives an empty string, because the null scalar converts that way.
    static QString row(const QString& xm, const QString& bm = QStringLiteral("01"))
    {
        return Db::scalar(QStringLiteral("select nr from sys_bmzd where xm=:xm and bm=:bm"),
                          {{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}})
            .toString();
    }
    // Records every posted row, in order.
    static void logPosts()
    {
        // The autoincrement key keeps the order of the posts. The triggers fire only on updates,
        // so inserts of new rows are not logged.
        Db::exec(QStringLiteral("create table post_log(n integer primary key autoincrement, what varchar(40))"));
        Db::exec(QStringLiteral("create trigger log_bmzd after update on sys_bmzd begin "
                                "insert into post_log(what) values(new.xm || '/' || new.bm); end"));
        Db::exec(QStringLiteral("create trigger log_template after update on sys_template begin "
                                "insert into post_log(what) values('template'); end"));
    }
    static QStringList posts()
    {
        QSqlQuery q = Db::exec(QStringLiteral("select what from post_log order by n"));
        QStringList list;
        while (q.next())
            list << q.value(0).toString();
        return list;
    }
};

TEST_F(Settings_, ControlsShowTheirRows)
{
    // Rows are written before the window is built, because the window reads them when it is
    // constructed.
    setRow(QStringLiteral("com"), QStringLiteral("01"), QStringLiteral("COM3"));
    setRow(QStringLiteral("kp"), QStringLiteral("02"), QStringLiteral("1"));
    setRow(QStringLiteral("size"), QStringLiteral("01"), QStringLiteral("4096"));
    TfrmXtsz w;
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---系统设置"));
    EXPECT_EQ(w.cbCom->count(), 16);
    EXPECT_EQ(w.cbCom->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(w.cbBaudrate->currentText(), QStringLiteral("9600"));
    EXPECT_FALSE(w.cbKhxx->isChecked());
    EXPECT_TRUE(w.cbSpxx->isChecked());
    EXPECT_TRUE(w.cbRefresh->isChecked());
    EXPECT_EQ(w.edtUrl->text(), QStringLiteral("http://127.0.0.1:8090/skskkj"));
    EXPECT_EQ(w.edtSize->text(), QStringLiteral("4096"));
    EXPECT_TRUE(w.bbtnOk->isDefault());
}

// The server address shows whole: the first and the last character are in view at once.
TEST_F(Settings_, ServerAddressShowsWhole)
{
    // A short and a long address are both checked. With the cursor at the start, the point near
    // the right edge maps past the last character; with the cursor at the end, the point near the
    // left edge maps to 0. So the whole text fits without scrolling.
    for (const QString& url : {QStringLiteral("http://127.0.0.1:8090/skskkj"),
                               QStringLiteral("https://wsbs.beijing.chinatax.gov.cn:7001/skskkj/fpsc/upload")}) {
        SCOPED_TRACE(url.toStdString());
        setRow(QStringLiteral("url"), QStringLiteral("01"), url);
        TfrmXtsz w;
        w.show();
        // The edit's real width is known only once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QLineEdit* edit = w.edtUrl;
        const QRect area = edit->contentsRect();
        const int y = area.center().y();
        edit->setCursorPosition(0);
        EXPECT_EQ(edit->cursorPositionAt(QPoint(area.right() - 2, y)), url.size());
        edit->setCursorPosition(url.size());
        EXPECT_EQ(edit->cursorPositionAt(QPoint(area.left() + 2, y)), 0);
    }
}

TEST_F(Settings_, TheTimeOutBoxSaysWhatZeroOrEmptyMeans)
{
    TfrmXtsz w;
    auto* hint = w.findChild<QLabel*>(QStringLiteral("lblTimeoutDefault"));
    ASSERT_NE(hint, nullptr);
    // The hint must quote the network default timeout, so the two cannot drift apart.
    EXPECT_TRUE(hint->text().contains(QString::number(Net::kDefaultReadTimeoutMs))) << hint->text().toStdString();
    EXPECT_TRUE(hint->text().contains(QStringLiteral("0 或不填")));
}

TEST_F(Settings_, SavePostsInOrderAndCopiesIntoTheSharedState)
{
    // The log is set up before the window opens, so only the save's updates are recorded.
    logPosts();
    TfrmXtsz w;
    w.cbCom->setCurrentText(QStringLiteral("COM12"));
    w.cbBaudrate->setCurrentText(QStringLiteral("57600"));
    w.cbKhxx->setChecked(true);
    w.cbRefresh->setChecked(false);
    w.cbReal->setChecked(true);
    w.cbCopy->setChecked(true);
    w.cbDelay->setChecked(true);
    // The surrounding spaces show that the row keeps the text exactly as typed, while the shared
    // state gets it trimmed.
    w.edtUrl->setText(QStringLiteral("  http://10.1.1.1:9000/skskkj "));
    w.edtSize->setText(QStringLiteral("2048"));
    w.edtTimeout->setText(QStringLiteral("15000"));
    w.edtSerial->setText(QStringLiteral("45"));
    w.bbtnOkClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("系统设置信息保存成功!")});
    // The save posts the rows in this fixed order, with the template written between kp/03 and
    // com/01.
    EXPECT_EQ(posts(), (QStringList{"xt/02", "kp/01", "kp/02", "lh/01", "kp/03", "template", "com/01", "baudrate/01",
                                    "kc/01", "size/01", "timeout/01", "real/01", "url/01", "xt/07", "serial/01",
                                    "delay/01"}));
    EXPECT_EQ(row(QStringLiteral("com")), QStringLiteral("COM12"));
    EXPECT_EQ(row(QStringLiteral("kp")), QStringLiteral("1"));
    EXPECT_EQ(row(QStringLiteral("kp"), QStringLiteral("03")), QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("url")), QStringLiteral("  http://10.1.1.1:9000/skskkj "));

    // "COM12" becomes port number 12.
    EXPECT_EQ(dm_->ComPort.load(), 12);
    EXPECT_EQ(dm_->BaudRate, 57600);
    EXPECT_EQ(dm_->AutoSaveCustomer, QStringLiteral("1"));
    EXPECT_EQ(dm_->AutoRefreshMain, QStringLiteral("0"));
    EXPECT_EQ(dm_->RealTimeInvoicing, QStringLiteral("1"));
    EXPECT_EQ(dm_->CopyPreviousItems, QStringLiteral("1"));
    EXPECT_EQ(dm_->DelayFlag, QStringLiteral("1"));
    EXPECT_EQ(dm_->ServerUrl, QStringLiteral("http://10.1.1.1:9000/skskkj"));
    EXPECT_EQ(dm_->FrameSize, QStringLiteral("2048"));
    EXPECT_EQ(dm_->NetTimeout, QStringLiteral("15000"));
    EXPECT_EQ(dm_->SerialTimeout, QStringLiteral("45"));
}

// In the posting order, baudrate/01 is the eighth write. The trigger aborts it, and the earlier
// seven, including com/01 and the template, must be undone with it.
TEST_F(Settings_, FailureOnTheEighthRowRollsBackTheSevenBefore)
{
    Db::exec(QStringLiteral("create trigger no_baud before update on sys_bmzd when new.xm='baudrate' "
                            "begin select raise(abort, 'baud rate is locked'); end"));
    // The port is set to 1 so that an unchanged value can be checked afterwards.
    dm_->ComPort = 1;
    TfrmXtsz w;
    w.show();
    w.cbCom->setCurrentText(QStringLiteral("COM5"));
    w.cbKhxx->setChecked(true);
    w.bbtnOkClick();
    // Exactly one Information dialog appears, carrying the fixed prefix followed by the database's
    // own error text.
    ASSERT_EQ(dialogs().shown.size(), 1);
    EXPECT_EQ(dialogs().shown[0].icon, DialogIcon::Information);
    EXPECT_TRUE(dialogs().lastText().startsWith(QStringLiteral("系统设置信息保存失败!错误原因:\r\n")));
    EXPECT_TRUE(dialogs().lastText().contains(QStringLiteral("baud rate is locked")));
    // The window stays open with the user's edits so they can be saved again.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.cbCom->currentText(), QStringLiteral("COM5")); // edits kept
    EXPECT_EQ(row(QStringLiteral("com")), QStringLiteral("COM1"));
    EXPECT_EQ(row(QStringLiteral("kp")), QStringLiteral("0"));
    EXPECT_EQ(dm_->ComPort.load(), 1);
}

TEST_F(Settings_, LettersDoNotAppearInFrameSizeAndTimeout)
{
    TfrmXtsz w;
    // Both boxes accept digits only: typing "1x2.3-" leaves "123".
    for (QLineEdit* e : {w.edtSize, w.edtTimeout}) {
        e->clear();
        QTest::keyClicks(e, QStringLiteral("1x2.3-"));
        EXPECT_EQ(e->text(), QStringLiteral("123"));
    }
    w.edtSerial->clear();
    QTest::keyClicks(w.edtSerial, QStringLiteral("3s"));
    EXPECT_EQ(w.edtSerial->text(), QStringLiteral("3s")); // free text
}

TEST_F(Settings_, MissingShownRowIsCreatedOnSave)
{
    // Deleting these rows shows how the window handles missing rows: delay and com are shown in
    // the window, lh is not.
    Db::exec(QStringLiteral("delete from sys_bmzd where xm in ('delay','com','lh')"));
    dm_->ComPort = 3;
    TfrmXtsz w;
    EXPECT_FALSE(w.cbDelay->isChecked());
    // With no com row, the combo shows the port currently in use.
    EXPECT_EQ(w.cbCom->currentText(), QStringLiteral("COM3")); // the port in use
    w.cbDelay->setChecked(true);
    w.bbtnOkClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("系统设置信息保存成功!")});
    EXPECT_EQ(row(QStringLiteral("delay")), QStringLiteral("1"));
    EXPECT_EQ(row(QStringLiteral("com")), QStringLiteral("COM3"));
    // A row kept without being shown is not invented.
    EXPECT_EQ(count(QStringLiteral("select count(*) from sys_bmzd where xm='lh'")), 0);
}

// A second emulated device with its own taxpayer is bound to port 12, and the default device is
// created as usual. Reading the taxpayer back after connecting proves which port the connection
// used.
TEST_F(Settings_, TheNextConnectUsesTheSavedPort)
{
    // Port 12 leads to a second device with its own taxpayer.
    const QString otherState = root() + QStringLiteral("/Data/port12.db");
    emu::Provision other = TestSupport::testProvision();
    other.taxpayerId = "110101888888888";
    ASSERT_EQ(TestSupport::createDevice(otherState, other), std::string());
    ASSERT_EQ(NorfellSetPort(12, ("emulator:" + otherState).toStdString().c_str()), 0);
    ASSERT_EQ(TestSupport::createDevice(deviceStatePath(), TestSupport::testProvision()), std::string());

    Masterdata::registerWindows();
    // openRegisteredWindow runs the settings window with exec() and blocks, so the action on the
    // modal window must be queued beforehand.
    onModal<TfrmXtsz>([](TfrmXtsz* w) {
        w->cbCom->setCurrentText(QStringLiteral("COM12"));
        w->bbtnOkClick();
    });
    ASSERT_TRUE(openRegisteredWindow(QStringLiteral("atXtsz"), nullptr));

    CConnectMachineData connect;
    ASSERT_EQ(runCommandSync(&connect), 0);
    CUserInfoUpData user;
    ASSERT_EQ(runCommandSync(&user), 0);
    // The bytes read back match the second device's taxpayer id, not the default one.
    EXPECT_EQ(user.UserInfo.bytes().mid(232, 15), QByteArray("110101888888888"));
    NorfellSetPort(12, nullptr);
}

} // namespace
