/*
 * Drives the main window against a scripted data module, the window registry and the recorded
 * dialogs. It checks widgets, captions, status panels, action enabling, device connection, the
 * exit question, invoice list filtering, the refund button and opening help. WindowFixture builds
 * on MainFixture. Its SetUp fills the operator and template fields before any window exists, and
 * window() creates the window only on first use, so a test can change dm_ first and the new window
 * reads those values. Registered openers stand in for the real windows; the tests use them to
 * record what was opened or to change dm_. Each test calls updateActions() or FormActivate() after
 * changing state and before checking or triggering actions.
 */
#include "tests/support/device.h"
#include "tests/support/mainfixture.h"

#include "core/lifecycle.h"
#include "core/db/database.h"
#include "device/emulator/emulator.h"
#include "core/helpers/gbk.h"
#include "app/main/actionrules.h"
#include "app/main/tfrmmain.h"
#include "core/windowregistry.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

namespace {
// The taxpayer id given both to the emulated device and to the invoice rows, so the list's
// taxpayer filter matches rows added by the test.
const QString kId = QStringLiteral("110101999999999");

// Stands in for the desktop's file opener. QDesktopServices::setUrlHandler calls the slot by its
// name "open", so it must stay a slot with that name; the help test reads urls instead of
// launching a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class WindowFixture : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        // An ASSERT failure inside MainFixture::SetUp returns only from that function, so this
        // check keeps the lines below from touching a dm_ that was never created.
        if (HasFatalFailure())
            return;
        dm_->OperatorId = QStringLiteral("01");
        dm_->OperatorName = QStringLiteral("李四");
        dm_->OperatorRole = QStringLiteral("收款员");
        dm_->TemplateFile = QStringLiteral("00000.xml");
        dm_->TemplateName = QStringLiteral("北京市国家税务局通用机打发票");
        // Replaces the base fixture's do-nothing end handler, so a request to end the program is
        // stored as its exit code and the test process keeps running.
        Lifecycle::setEndHandler([this](int code) { endCodes.append(code); });
    }
    void TearDown() override
    {
        // The window goes first because the base TearDown resets the data module, the dialogs and
        // the database that the window may still use.
        win.reset();
        MainFixture::TearDown();
    }

    // Writes the emulator's device state file. Passing initialised=false leaves the device needing
    // initialisation, and withRoll=false gives a device with no invoice roll.
    void makeDevice(bool initialised, bool withRoll = true)
    {
        emu::Provision p;
        p.taxpayerNameGbk = utf8ToGbk("北京测试商贸有限公司");
        p.taxpayerId = kId.toStdString();
        p.initialise = initialised;
        p.households = {3};
        if (withRoll)
            p.rolls = {emu::Roll{"01100000000000012345", 1, 100}};
        // createDevice returns an error text, and an empty text means the state file was written.
        ASSERT_EQ(TestSupport::createDevice(deviceStatePath(), p), "");
    }

    TfrmMain& window()
    {
        if (!win) {
            win = std::make_unique<TfrmMain>();
            // Device commands run synchronously, so after a trigger or FormActivate() the test can
            // read the results in dm_ at once.
            win->setCommandRunner([](CBaseData& c) { runCommandSync(&c); });
        }
        return *win;
    }
    template <class T> T* child(const char* name) { return window().findChild<T*>(QString::fromLatin1(name)); }
    // action(name) is dereferenced directly, so name must be one of the window's actions.
    bool enabled(const char* name) { return window().action(QString::fromLatin1(name))->isEnabled(); }

    std::unique_ptr<TfrmMain> win;
    QList<int> endCodes;
};

// Registers one opener per entry of the action table, and each opener appends its action's name.
// The pointer is captured, so the list must outlive every trigger made while these openers are
// registered.
void registerAll(QStringList* opened)
{
    for (const MainActions::ActionDef& s : MainActions::table())
        registerWindow(s.name, [opened, name = s.name](QWidget*) { opened->append(name); });
}
} // namespace

TEST_F(WindowFixture, NamesCaptionAndStatusBar)
{
    dm_->InvoiceDeadline = QDate(2030, 6, 30);
    TfrmMain& w = window();
    EXPECT_TRUE(w.windowTitle().startsWith(kAppTitle + QStringLiteral("V")));
    // mid() skips the title and the "V" that follows it. Three dots leave a four-part version,
    // such as 1.2.3.4.
    EXPECT_EQ(w.windowTitle().mid(kAppTitle.size() + 1).count(QLatin1Char('.')), 3);
    for (const char* name : {"dtpQsrq", "dtpZzrq", "edtQshm", "edtZzhm", "cbFplx", "lvMain", "bbtnFpkj", "stbInfo"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    for (const MainActions::ActionDef& s : MainActions::table()) {
        QAction* a = w.findChild<QAction*>(s.name);
        ASSERT_NE(a, nullptr) << s.name.toStdString();
        EXPECT_EQ(a->text(), s.caption);
    }
    // Panel 1 shows the template name, then the file in parentheses, both taken from SetUp.
    EXPECT_EQ(w.statusPanelText(1), QStringLiteral("北京市国家税务局通用机打发票(00000.xml)"));
    // Nothing has connected yet, so panel 3 reports the device as offline.
    EXPECT_EQ(w.statusPanelText(3), QStringLiteral("税控器脱机"));
    EXPECT_EQ(w.statusPanelText(4), QStringLiteral("用户名:李四[01] 用户类别:收款员  开票截止日期:2030-06-30"));
    EXPECT_EQ(child<QComboBox>("cbFplx")->count(), 4);
    // "按开票日期" is checked on opening: both dates can be chosen, the numbers cannot.
    EXPECT_TRUE(child<QRadioButton>("rbKprq")->isChecked());
    EXPECT_TRUE(child<QDateEdit>("dtpQsrq")->isEnabled());
    EXPECT_TRUE(child<QDateEdit>("dtpZzrq")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("edtQshm")->isEnabled());
}

TEST_F(WindowFixture, OperatorSwitchKeepsTheDeviceDeadline)
{
    dm_->InvoiceDeadline = QDate(2030, 6, 30);
    // This opener stands in for a successful operator switch. It changes the operator fields and
    // emits operatorChanged, and the deadline in panel 4 must survive the switch.
    registerWindow(QStringLiteral("atChangeuser"), [this](QWidget*) {
        dm_->OperatorId = QStringLiteral("00");
        dm_->OperatorName = QStringLiteral("系统管理员");
        dm_->OperatorRole = kTechnicalRole;
        emit dm_->operatorChanged();
    });
    TfrmMain& w = window();
    w.updateActions();
    w.action(QStringLiteral("atChangeuser"))->trigger();
    EXPECT_EQ(w.statusPanelText(4), QStringLiteral("用户名:系统管理员[00] 用户类别:技术维护人员  开票截止日期:2030-06-30"));
    // a cancelled switch changes nothing either
    unregisterWindow(QStringLiteral("atChangeuser"));
    // An opener that changes nothing stands in for a cancelled switch.
    registerWindow(QStringLiteral("atChangeuser"), [](QWidget*) {});
    w.updateActions();
    w.action(QStringLiteral("atChangeuser"))->trigger();
    EXPECT_TRUE(w.statusPanelText(4).endsWith(QStringLiteral("开票截止日期:2030-06-30")));
}

TEST_F(WindowFixture, InventoryActionsTellWhyTheyAreDisabled)
{
    QStringList opened;
    registerAll(&opened);
    TfrmMain& w = window();
    // With the inventory flag at 0, all six inventory actions must be disabled, and each must show
    // the reason in both its tool tip and its status tip.
    dm_->InventoryEnabled = 0;
    w.updateActions();
    for (const char* name : {"atBlwh", "atBlmx", "atJhd", "atJhdcx", "atXsqdcx", "atKcpd"}) {
        QAction* a = w.action(QString::fromLatin1(name));
        EXPECT_FALSE(a->isEnabled()) << name;
        EXPECT_TRUE(a->toolTip().contains(QStringLiteral("进销存"))) << name;
        EXPECT_EQ(a->statusTip(), a->toolTip()) << name;
    }
    // The menu has to show tool tips, or the reason on its disabled entries would never appear.
    EXPECT_TRUE(w.findChild<QMenu*>(QStringLiteral("mnu进销存管理"))->toolTipsVisible());
    // other disabled actions keep their caption as tip
    EXPECT_EQ(w.action(QStringLiteral("atZckp"))->toolTip(), QStringLiteral("正常开票"));

    // Turning the flag back on restores the caption as the tip and clears the status tip.
    dm_->InventoryEnabled = 1;
    w.updateActions();
    EXPECT_TRUE(enabled("atKcpd"));
    EXPECT_EQ(w.action(QStringLiteral("atKcpd"))->toolTip(), QStringLiteral("库存盘点"));
    EXPECT_TRUE(w.action(QStringLiteral("atKcpd"))->statusTip().isEmpty());
}

TEST_F(WindowFixture, RegisteredWindowsNeedAnOpenerAndFollowTheRules)
{
    TfrmMain& w = window();
    w.updateActions();
    // Offline cashier, nothing registered: only the window's own offline action.
    EXPECT_TRUE(enabled("atLogin"));
    // These three stay disabled while no opener is registered, even though the operator's role and
    // the offline state allow them.
    EXPECT_FALSE(enabled("atGgmm"));
    EXPECT_FALSE(enabled("atDysz"));
    EXPECT_FALSE(enabled("atGzzt"));

    QStringList opened;
    registerAll(&opened);
    w.updateActions();
    EXPECT_TRUE(enabled("atGgmm"));
    EXPECT_TRUE(enabled("atFpmxcx"));
    EXPECT_FALSE(enabled("atCzygl"));
    EXPECT_FALSE(enabled("atZckp"));
    EXPECT_FALSE(child<QPushButton>("bbtnZckp")->isEnabled());

    // The technical role, inventory on and declare media "2" unlock more actions. atKhwh also
    // needs an initialised device, which this test does not have.
    dm_->OperatorRole = kTechnicalRole;
    dm_->InventoryEnabled = 1;
    dm_->DeclareMedia = QStringLiteral("2");
    w.updateActions();
    EXPECT_TRUE(enabled("atCzygl"));
    EXPECT_TRUE(enabled("atKcpd"));
    EXPECT_TRUE(enabled("atSjSbWS"));
    EXPECT_FALSE(enabled("atKhwh")); // needs an initialised device

    w.action(QStringLiteral("atGgmm"))->trigger();
    // QAction::trigger() does nothing while the action is disabled, so opened records only atGgmm.
    w.action(QStringLiteral("atZckp"))->trigger(); // disabled: nothing happens
    EXPECT_EQ(opened, QStringList{QStringLiteral("atGgmm")});

    // Taking away the opener disables the action again on the next updateActions().
    unregisterWindow(QStringLiteral("atGgmm"));
    w.updateActions();
    EXPECT_FALSE(enabled("atGgmm"));
}

TEST_F(WindowFixture, ActivationConnectsAndRefreshes)
{
    makeDevice(true);
    QStringList opened;
    registerAll(&opened);
    TfrmMain& w = window();
    // One activation connects to the emulated device, marks the main window as shown, fills the
    // taxpayer panel and sets the date range to the current month.
    w.FormActivate();
    EXPECT_TRUE(dm_->DeviceOnline);
    EXPECT_TRUE(dm_->DeviceInitialised);
    EXPECT_TRUE(dm_->MainShown);
    EXPECT_EQ(w.statusPanelText(2), QStringLiteral("北京测试商贸有限公司"));
    EXPECT_EQ(w.statusPanelText(3), QStringLiteral("税控器联机"));
    EXPECT_TRUE(enabled("atDisconnect"));
    EXPECT_FALSE(enabled("atLogin"));
    EXPECT_FALSE(enabled("atcsh"));
    EXPECT_TRUE(enabled("atZckp"));
    EXPECT_TRUE(enabled("atSzfhbh")); // one household
    const QDate today = QDate::currentDate();
    // The range runs from the first day of the month to its last. For example, on day 15 of a
    // 30-day month it runs from day 1 to day 30.
    EXPECT_EQ(child<QDateEdit>("dtpQsrq")->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(child<QDateEdit>("dtpZzrq")->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    // A successful activation shows no dialog; the joined texts make a failure readable.
    EXPECT_TRUE((*dialogs_)->shown.isEmpty()) << (*dialogs_)->texts().join('|').toStdString();

    // Work state of the device, then disconnect.
    w.action(QStringLiteral("atGzzt"))->trigger();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("税控器处于正常工作状态!"));
    // Disconnecting must bring back the offline panel and atLogin, and must disable invoicing.
    w.action(QStringLiteral("atDisconnect"))->trigger();
    EXPECT_FALSE(dm_->DeviceOnline);
    EXPECT_EQ(w.statusPanelText(3), QStringLiteral("税控器脱机"));
    EXPECT_TRUE(enabled("atLogin"));
    EXPECT_FALSE(enabled("atZckp"));
}

TEST_F(WindowFixture, OfflineActivationRetriesTheConnectEachTime)
{
    // No device state file exists, so the port cannot be opened.
    TfrmMain& w = window(); // no device file: the port cannot be opened
    w.FormActivate();
    w.FormActivate();
    EXPECT_FALSE(dm_->DeviceOnline);
    // Every activation tries to connect again, so two activations give two copies of the port
    // message.
    EXPECT_EQ((*dialogs_)->texts().count(QStringLiteral("串口设置错误或串口没有打开!")), 2);
    EXPECT_FALSE(enabled("atcsh"));
}

TEST_F(WindowFixture, InitialisationEndsTheProgram)
{
    makeDevice(false);
    TfrmMain& w = window();
    w.FormActivate();
    ASSERT_TRUE(dm_->DeviceOnline);
    EXPECT_FALSE(dm_->DeviceInitialised);
    // An online but uninitialised device enables initialisation and keeps atYhxx disabled.
    EXPECT_TRUE(enabled("atcsh"));
    EXPECT_FALSE(enabled("atYhxx"));
    EXPECT_TRUE(endCodes.isEmpty());
    // Initialising reports success with an information dialog asking for a restart, and requests
    // the program's end with code 0, which endCodes records.
    w.action(QStringLiteral("atcsh"))->trigger();
    EXPECT_TRUE(dm_->DeviceInitialised);
    ASSERT_FALSE((*dialogs_)->shown.isEmpty());
    EXPECT_EQ((*dialogs_)->shown.last().text, QStringLiteral("税控器初始化成功!请重新启动开票系统"));
    EXPECT_EQ((*dialogs_)->shown.last().icon, DialogIcon::Information);
    EXPECT_EQ(endCodes, QList<int>{0});
}

TEST_F(WindowFixture, ExitQuestionOkAndCancel)
{
    TfrmMain& w = window();
    (*dialogs_)->buttonAnswers = {DialogButton::Cancel};
    QCloseEvent cancelled;
    QApplication::sendEvent(&w, &cancelled);
    EXPECT_FALSE(cancelled.isAccepted());
    EXPECT_TRUE(endCodes.isEmpty());
    ASSERT_EQ((*dialogs_)->shown.size(), 1);
    const DialogRecord& r = (*dialogs_)->shown.first();
    // The trailing spaces belong to the expected text and are compared exactly.
    EXPECT_EQ(r.text, QStringLiteral("您确认要退出系统吗?            "));
    EXPECT_EQ(r.title, QStringLiteral("提示"));
    EXPECT_EQ(r.icon, DialogIcon::Question);
    EXPECT_EQ(r.buttons, (QList<DialogButton>{DialogButton::Ok, DialogButton::Cancel}));

    (*dialogs_)->buttonAnswers = {DialogButton::Ok};
    QCloseEvent accepted;
    QApplication::sendEvent(&w, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(endCodes, QList<int>{0});
}

TEST_F(WindowFixture, ListChecksNumberFieldsAndRefundButton)
{
    dm_->TaxpayerId = kId;
    dm_->AutoRefreshMain = QStringLiteral("0");
    const QDate today = QDate::currentDate();
    addInvoice(kId, 123, today, QStringLiteral("1"), QStringLiteral("88"), QDateTime(today, QTime(8, 0)));
    // Invoice 124 carries flag "2" and points back to 123 through its original-number column; the
    // refund check further down refuses to refund it.
    addInvoice(kId, 124, today, QStringLiteral("2"), QStringLiteral("88"), QDateTime(today, QTime(9, 0)), 0, 123);
    QStringList opened;
    int modeSeen = -1;
    // The opener records FormMode at the moment it opens, which shows the mode the refund path
    // sets.
    registerWindow(QStringLiteral("atZckp"), [&](QWidget*) { opened << "atZckp"; modeSeen = dm_->FormMode; });

    TfrmMain& w = window();
    auto* from = child<QDateEdit>("dtpQsrq");
    auto* to = child<QDateEdit>("dtpZzrq");
    // Setting the start date moves the end date to the last day of the same month, as the next
    // line checks.
    from->setDate(QDate(today.year(), today.month(), 1));
    EXPECT_EQ(to->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    w.RefreshZtxx();
    ASSERT_EQ(w.listModel()->rowCount(), 2);

    // End before start: message, the old list stays.
    to->setDate(from->date().addDays(-1));
    w.RefreshZtxx();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("起始日期不能大于终止日期!"));
    EXPECT_EQ(w.listModel()->rowCount(), 2);

    // Number mode.
    child<QRadioButton>("rbFphm")->click();
    auto* first = child<QLineEdit>("edtQshm");
    auto* last = child<QLineEdit>("edtZzhm");
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(from->isEnabled());
    w.RefreshZtxx();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("请填写起始号码!"));
    // The field accepts digits only, so the typed "1a2-3 " becomes "123".
    QTest::keyClicks(first, QStringLiteral("1a2-3 ")); // only digits can be typed
    EXPECT_EQ(first->text(), QStringLiteral("123"));
    // Finishing the edit pads the number with zeros to eight digits: "123" becomes "00000123".
    emit first->editingFinished();
    EXPECT_EQ(first->text(), QStringLiteral("00000123"));
    w.RefreshZtxx();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("请填写终止号码!"));
    // The end number is given unpadded, without editingFinished, and the search still finds
    // exactly invoice 123.
    last->setText(QStringLiteral("123"));
    w.RefreshZtxx();
    ASSERT_EQ(w.listModel()->rowCount(), 1);

    // Refund button: needs a selected row.
    auto* view = child<QTableView>("lvMain");
    auto* fpkj = child<QPushButton>("bbtnFpkj");
    w.updateActions();
    // With no row selected the refund button is disabled; selecting a row and calling
    // updateActions() enables it.
    EXPECT_FALSE(fpkj->isEnabled());
    view->selectRow(0);
    w.updateActions();
    EXPECT_TRUE(fpkj->isEnabled());
    // Refunding opens atZckp with FormMode 4 and copies the selected row's invoice number and code
    // into dm_.
    w.bbtnFpkjClick();
    EXPECT_EQ(opened, QStringList{QStringLiteral("atZckp")});
    EXPECT_EQ(modeSeen, 4);
    EXPECT_EQ(dm_->RefundedInvoiceNo, QStringLiteral("00000123"));
    EXPECT_EQ(dm_->RefundedInvoiceCode, QStringLiteral("01100000000000012345"));

    // A refund row cannot be refunded again.
    last->setText(QStringLiteral("124"));
    first->setText(QStringLiteral("124"));
    w.RefreshZtxx();
    view->selectRow(0);
    w.bbtnFpkjClick();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("发票号码：[00000124]为退票，不能再退票!"));
    EXPECT_EQ(opened.size(), 1);

    // Another template than the row's.
    dm_->TemplateName = QStringLiteral("别的模板");
    w.bbtnFpkjClick();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("当前发票模板与开票模板不一致，请更换当前模板!"));
}

TEST_F(WindowFixture, TemplateChangeReloadsInventoryFlagAndHelpOpensTheManual)
{
    QStringList opened;
    // This opener stands in for choosing another template. Afterwards the window must reload the
    // inventory flag for the new template and update panel 1.
    registerWindow(QStringLiteral("atopen"), [&](QWidget*) {
        dm_->TemplateFile = QStringLiteral("00002.xml");
        dm_->TemplateName = QStringLiteral("供暖");
    });
    TfrmMain& w = window();
    EXPECT_EQ(dm_->InventoryEnabled, 0);
    w.action(QStringLiteral("atopen"))->trigger();
    EXPECT_EQ(dm_->InventoryEnabled, 1);
    EXPECT_EQ(w.statusPanelText(1), QStringLiteral("供暖(00002.xml)"));

    UrlCatcher catcher;
    // Routes every file URL to catcher.open instead of the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // With the manual missing, help shows an error dialog and opens no URL.
    QFile::remove(root() + QStringLiteral("/help/index.html"));
    w.helpClick(); // no manual in this data root
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_EQ((*dialogs_)->shown.last().icon, DialogIcon::Error);
    QFile f(root() + QStringLiteral("/help/index.html"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
    f.close();
    w.helpClick();
    // The handler is removed before the ASSERT below, because a failing ASSERT would leave the
    // stack object catcher registered after it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first().toLocalFile(), root() + QStringLiteral("/help/index.html"));
}

#include "tfrmmain_test.moc"
