// The network roads through the real windows against the tax server: what arrives at the
// server is compared byte for byte with what the device produces.
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "core/windowregistry.h"
#include "net/realtime.h"
#include "net/registerwindows.h"
#include "net/tfrmbsnet.h"
#include "net/tfrmfpjb.h"
#include "net/tfrmjkxx.h"
#include "net/tfrmsbmx.h"
#include "net/tfrmsqfp.h"
#include "tests/net/netfixture.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include "net/session.h"
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using TestSupport::child;

namespace {

// The 20-digit code of the roll placed on the user card; the authenticity test below enters its
// last 12 digits.
const std::string kRollCode = "00000000144031900111";

// Joins the device records into one string, so they can be compared with the single field the
// store keeps for each part.
std::string concat(const std::vector<std::string>& parts)
{
    std::string s;
    for (const auto& p : parts)
        s += p;
    return s;
}

QByteArray qbytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

class NetRoad : public NetFixture {};

TEST_F(NetRoad, DataDeclarationSendsTheDevicesRecordsAndWritesMonitoringBack)
{
    // Three invoices with different amounts and items give the period use, day-trade and detail
    // records.
    makeDevice({{kRollCode, 1, 50}});
    dispense();
    issue(12345, 1);
    issue(500, 2);
    issue(99, 1);
    const int d = today();

    // What the device produces for the period, read directly before the declaration.
    std::vector<std::string> use, day, det;
    // The device handle lives only in this block, so it is closed before the window's road opens
    // the device itself.
    uint32_t count = 0;
    {
        auto dev = device();
        ASSERT_EQ(dev->netInvoiceUse(d, d, [&](uintptr_t, const emu::Bytes& r) { use.push_back(r); }), 0);
        ASSERT_EQ(dev->netDayTrade(d, [&](uintptr_t, const emu::Bytes& r) { day.push_back(r); }), 0);
        ASSERT_EQ(dev->netDetails(d, &count, [&](uintptr_t, const emu::Bytes& r) { det.push_back(r); }), 0);
    }
    // One detail per issued invoice.
    ASSERT_EQ(count, 3u);
    // The deadline is read before the road, so that its change can be checked afterwards.
    const int before = deadline();

    TfrmBsnet window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("网上报税--数据申报"));
    EXPECT_EQ(child<QRadioButton>(&window, QStringLiteral("rb2"))->isChecked(), true);
    EXPECT_FALSE(child<QRadioButton>(&window, QStringLiteral("rb1"))->isEnabled());
    // The date is preset to the device date minus one day.
    EXPECT_EQ(window.dtpRq->date(), QDate::currentDate().addDays(-1));
    window.rb2->click();
    EXPECT_TRUE(window.dtpRq->isEnabled());
    window.dtpRq->setDate(QDate::currentDate());
    // The spy counts deviceTaxpayerChanged emissions; the road has to emit it once after writing
    // monitoring back.
    QSignalSpy taxpayerChanged(dm_, &TDataModule1::deviceTaxpayerChanged);
    child<QPushButton>(&window, QStringLiteral("bbtnOk"))->click();

    // texts() holds every message shown, so a single success text means no error came before it.
    EXPECT_EQ(dialogs_->service().texts(), QStringList{QStringLiteral("下载成功，可以正常使用!")});
    EXPECT_EQ(taxpayerChanged.count(), 1) << "the local copy is told to follow the new deadline";
    const auto declarations = store_->declarations();
    ASSERT_EQ(declarations.size(), 1u);
    const auto& got = declarations[0];
    EXPECT_EQ(got.useCount, static_cast<int>(use.size()));
    EXPECT_EQ(got.dayTradeCount, static_cast<int>(day.size()));
    EXPECT_EQ(got.detailCount, 3u);
    EXPECT_EQ(got.invoiceUse, concat(use));
    EXPECT_EQ(got.dayTrade, concat(day));
    EXPECT_EQ(got.details, concat(det));
    EXPECT_EQ(got.periodEnd, d);
    // Header: taxpayer code, machine number, card number from the device's records.
    uint8_t user[276], factory[48];
    auto dev = device();
    ASSERT_EQ(dev->userInfo(user), 0);
    ASSERT_EQ(dev->factoryInfo(factory), 0);
    EXPECT_EQ(got.header.substr(0, 24), std::string(reinterpret_cast<char*>(user) + 224, 8)
                                            + std::string(reinterpret_cast<char*>(factory), 8)
                                            + std::string(reinterpret_cast<char*>(user), 8));
    // The summary is the device's declaration record (93 bytes), zero-filled to 220.
    uint8_t record[224];
    // Read after the road, so the record reflects the write-back; its first 12 bytes have to match
    // what was sent.
    ASSERT_EQ(dev->declareData(d, record), 0);
    EXPECT_EQ(got.summary.substr(0, 12), std::string(reinterpret_cast<char*>(record), 12));
    EXPECT_EQ(got.summary.substr(93), std::string(127, '\0'));
    // The monitoring write-back closed the period and moved the deadline.
    EXPECT_EQ(record[88], 2);
    EXPECT_NE(deadline(), before);
    // The new deadline is the date at offset 12 of the monitoring data the server returned.
    EXPECT_EQ(deadline(), emu::getDate(reinterpret_cast<const uint8_t*>(got.monitor.data()) + 12));
    // Every detail arrived as its own record.
    EXPECT_EQ(store_->details().size(), 3u);
}

TEST_F(NetRoad, DeclarationOfAPeriodWithoutInvoicesLeavesThePartsOut)
{
    makeDevice({});
    TfrmBsnet window;
    window.dtpRq->setDate(QDate::currentDate());
    window.bbtnOk->click();
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("下载成功，可以正常使用!"));
    const auto declarations = store_->declarations();
    ASSERT_EQ(declarations.size(), 1u);
    // The 7 count bytes after the 24 identity bytes stay zero.
    EXPECT_EQ(declarations[0].header.substr(24), std::string(7, '\0'));
    EXPECT_TRUE(declarations[0].invoiceUse.empty());
    EXPECT_TRUE(declarations[0].dayTrade.empty());
    EXPECT_TRUE(declarations[0].details.empty());
}

TEST_F(NetRoad, MonitoringAloneMovesTheDeadline)
{
    makeDevice({});
    const int before = deadline();
    QSignalSpy taxpayerChanged(dm_, &TDataModule1::deviceTaxpayerChanged);
    // Pass 0 fetches monitoring through TfrmJkxx and pass 1 through the bbtnJkxx button of
    // TfrmBsnet; each pass has to show one success text and emit the signal once more.
    for (int pass = 0; pass < 2; ++pass) {
        dialogs_->service().clear();
        if (pass == 0) {
            TfrmJkxx window;
            EXPECT_FALSE(window.dtpRq->isEnabled());
            window.bbtnOk->click();
        } else {
            TfrmBsnet window;
            window.bbtnJkxx->click();
        }
        EXPECT_EQ(dialogs_->service().texts(), QStringList{QStringLiteral("下载成功，可以正常使用!")});
        EXPECT_EQ(taxpayerChanged.count(), pass + 1) << "the local copy is told to follow the new deadline";
    }
    EXPECT_NE(deadline(), before);
    // The moved deadline lies after today.
    EXPECT_GT(deadline(), today());
}

TEST_F(NetRoad, SeparateDetailsArriveAsTheDeviceSendsThem)
{
    makeDevice({{kRollCode, 1, 50}});
    dispense();
    issue(1000);
    issue(2000);
    std::vector<std::string> det;
    uint32_t count = 0;
    // The device's own detail records are read first, so the uploaded ones can be matched in
    // order.
    ASSERT_EQ(device()->netDetails(today(), &count, [&](uintptr_t, const emu::Bytes& r) { det.push_back(r); }), 0);

    TfrmSbmx window;
    EXPECT_TRUE(window.rb2->isChecked());
    window.dtpRq->setDate(QDate::currentDate());
    window.bbtnOk->click();
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("单独申报发票明细成功!"));
    const auto details = store_->details();
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].record, det[0]);
    EXPECT_EQ(details[1].record, det[1]);
    // Records that come from this window carry the source "detail" in the store.
    EXPECT_EQ(details[1].source, "detail");
}

TEST_F(NetRoad, PurchasedRollIsDistributedAndIssued)
{
    makeDevice({});
    std::string err;
    // The server stocks a roll under another code with 1001 and 1050; the window buys it, and
    // dispensing later gives 1001.
    ASSERT_TRUE(store_->stockRoll("00000000144031900222", 1001, 1050, &err)) << err;

    TfrmSqfp window;
    // An empty first number is refused before any contact.
    window.edtFpdm->setText(QStringLiteral("144031900222"));
    window.bbtnOk->click();
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("请填写发票号码!"));
    window.edtFphm->setText(QStringLiteral("1001"));
    window.bbtnOk->click();
    // A successful purchase marks the roll as sold in the store.
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("购买发票成功!"));
    const auto rolls = store_->rolls();
    ASSERT_EQ(rolls.size(), 1u);
    EXPECT_EQ(rolls[0].status, "sold");

    // The bought roll is now on the user card: dispensing gives its first number, the next invoice
    // takes that number, and the device's invoice code becomes the bought one.
    EXPECT_EQ(dispense(), 1001u);
    const QByteArray result = issue(777);
    // The invoice number is the little-endian value in the first 4 result bytes.
    EXPECT_EQ(emu::getLE32(reinterpret_cast<const uint8_t*>(result.constData())), 1001u);
    uint8_t code[12];
    ASSERT_EQ(device()->invoiceCode(code), 0);
    EXPECT_EQ(emu::bcdToDigits(code, 10), "00000000144031900222");
}

TEST_F(NetRoad, PurchaseOfARollNotForSaleShowsTheServersText)
{
    makeDevice({});
    TfrmSqfp window;
    window.edtFpdm->setText(QStringLiteral("144031900222"));
    window.edtFphm->setText(QStringLiteral("1"));
    window.bbtnOk->click();
    // Nothing was stocked, so the server's refusal text is shown as it came.
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("无可供购买的发票!"));
    uint8_t roll[20];
    EXPECT_NE(device()->dispense(roll), 0); // nothing reached the user card
}

TEST_F(NetRoad, RealTimeSendingAndAuthenticity)
{
    makeDevice({{kRollCode, 1, 50}});
    dispense();
    // Real-time sending follows this data module setting, here "1" and later "0".
    dm_->RealTimeInvoicing = QStringLiteral("1");
    const QByteArray result = issue(123456);
    const quint32 number = emu::getLE32(reinterpret_cast<const uint8_t*>(result.constData()));
    EXPECT_EQ(Net::sendInvoiceRealTime(nullptr, number, 1125), Net::RealTimeResult::Sent);
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("单独申报发票明细成功!"));

    std::vector<std::string> expected;
    // The device's detail for that one number, fetched by number range, has to equal the stored
    // record.
    ASSERT_EQ(device()->detailsByNumber(number, number, [&](uintptr_t, const emu::Bytes& r) { expected.push_back(r); }), 0);
    auto details = store_->details();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].record, expected.at(0));

    // Authenticity of the issued invoice, then of a made-up one.
    const QString skm = WordsToDigits20(result.mid(232, 8));
    // Each call builds a fresh window, fills every field, clears earlier messages and returns the
    // last message shown.
    auto verdict = [&](const QString& amount) {
        TfrmFpjb window;
        window.edtNsrbm->setText(QStringLiteral("1234567890123456"));
        window.edtJqbh->setText(QStringLiteral("0000112233445566"));
        window.edtFpdm->setText(QStringLiteral("144031900111"));
        window.edtFphm->setText(QString::number(number));
        window.dtpRq->setDate(QDate::currentDate());
        window.edtKpje->setText(amount);
        window.edtSkm->setText(skm);
        dialogs_->service().clear();
        window.bbtnOk->click();
        return dialogs_->service().lastText();
    };
    // A genuine verdict is good news: the information icon; any other verdict the error icon.
    EXPECT_EQ(verdict(QStringLiteral("1234.56")), QStringLiteral("该发票为真票,与税务机关登记的开票信息一致。"));
    EXPECT_EQ(dialogs_->service().shown.last().icon, DialogIcon::Information);
    // One fen above the issued 123456 fen (1234.56) no longer matches what the server holds.
    EXPECT_EQ(verdict(QStringLiteral("1234.57")), QStringLiteral("该发票不是真票,税务机关无与之相符的开票信息!"));
    EXPECT_EQ(dialogs_->service().shown.last().icon, DialogIcon::Error);

    // A blank void is sent as well.
    CDisuseInvoiceData voidCmd;
    // Voids the next, unissued number; the server stores its detail with kind 3.
    voidCmd.InvoiceNo = number + 1;
    ASSERT_EQ(runCommandSync(&voidCmd), 0);
    EXPECT_EQ(Net::sendInvoiceRealTime(nullptr, number + 1, 1124), Net::RealTimeResult::Sent);
    details = store_->details();
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1].invoiceNo, number + 1);
    EXPECT_EQ(details[1].kind, 3);

    // With real-time invoicing off nothing is contacted.
    dm_->RealTimeInvoicing = QStringLiteral("0");
    EXPECT_EQ(Net::sendInvoiceRealTime(nullptr, number, 1125), Net::RealTimeResult::Skipped);
    EXPECT_EQ(store_->details().size(), 2u);
}

TEST_F(NetRoad, AuthenticityChecksTheFieldsInOrder)
{
    makeDevice({});
    TfrmFpjb window;
    // Each step fills one more field and clicks Ok; the message then names the next empty field in
    // the order edtNsrbm, edtJqbh, edtFpdm, edtFphm, edtKpje, edtSkm, always with the information
    // icon.
    const struct {
        QLineEdit* edit;
        const char* value;
        const char* next;
    } steps[] = {
        {nullptr, nullptr, "请填写纳税人编码!"},
        {window.edtNsrbm, "1", "请填写机器编号!"},
        {window.edtJqbh, "2", "请填写发票代码!"},
        {window.edtFpdm, "3", "请填写发票号码!"},
        {window.edtFphm, "4", "请填写开票金额!"},
        {window.edtKpje, "5.00", "请填写发票税控码!"},
    };
    for (const auto& s : steps) {
        if (s.edit)
            s.edit->setText(QString::fromLatin1(s.value));
        window.bbtnOk->click();
        EXPECT_EQ(dialogs_->service().lastText(), QString::fromUtf8(s.next));
        EXPECT_EQ(dialogs_->service().shown.last().icon, DialogIcon::Information);
    }
    // Nothing was recorded in the store by these refusals.
    EXPECT_TRUE(store_->details().empty());
}

TEST_F(NetRoad, InvoiceNumberEditsShowEightDigitsAfterLeaving)
{
    makeDevice({});
    TfrmSqfp window;
    window.edtFphm->setText(QStringLiteral("12"));
    // A letter typed as a real key press is refused and leaves the text unchanged.
    QTest::keyClick(window.edtFphm, Qt::Key_A); // not a digit: refused
    EXPECT_EQ(window.edtFphm->text(), QStringLiteral("12"));
    // Leaving the edit pads a nonempty number to 8 digits with leading zeros, while an empty edit
    // stays empty.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(window.edtFphm, &leave);
    EXPECT_EQ(window.edtFphm->text(), QStringLiteral("00000012"));
    window.edtFphm->clear();
    QApplication::sendEvent(window.edtFphm, &leave);
    EXPECT_EQ(window.edtFphm->text(), QString());
}

TEST_F(NetRoad, DeclarationWaitsWhileWindowMessagesKeepBeingHandled)
{
    makeDevice({});
    // With a wait setting of 1 the declaration takes at least 1000 ms, and the 100 ms timer keeps
    // ticking meanwhile, so the wait keeps the event loop running.
    Net::setWaitSettings(1, 0);
    dm_->DelayFlag = QStringLiteral("0");
    TfrmBsnet window;
    window.dtpRq->setDate(QDate::currentDate());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(100);
    QElapsedTimer clock;
    clock.start();
    window.bbtnOk->click();
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("下载成功，可以正常使用!"));
}

TEST_F(NetRoad, TheDevicesRefusalOfTheDateComesBeforeTheLongWait)
{
    makeDevice({});
    {
        // A first declaration for today succeeds, so that the second window meets the device's
        // refusals.
        TfrmBsnet first;
        first.dtpRq->setDate(QDate::currentDate());
        first.bbtnOk->click();
        ASSERT_EQ(dialogs_->service().lastText(), QStringLiteral("下载成功，可以正常使用!"));
    }
    dialogs_->service().clear();
    // The wait is raised to 5, yet both refusals have to appear before the 1000 ms single shot
    // fires.
    Net::setWaitSettings(5, 0);
    bool waited = false;
    QObject timerOwner; // the timer must not outlive this test's `waited`
    QTimer::singleShot(1000, &timerOwner, [&waited] { waited = true; });
    TfrmBsnet again;
    // The same date is refused as already declared, and the day before is refused as earlier than
    // the last declaration.
    for (const auto& [days, refusal] : {std::pair{0, "已申报不可再申报!"}, std::pair{-1, "申报截止日期小于上次申报日期!"}}) {
        dialogs_->service().clear();
        again.dtpRq->setDate(QDate::currentDate().addDays(days));
        again.bbtnOk->click();
        EXPECT_EQ(dialogs_->service().texts(), QStringList{QString::fromUtf8(refusal)});
    }
    EXPECT_FALSE(waited);
    // Only the first declaration ever reached the server.
    EXPECT_EQ(store_->declarations().size(), 1u);
}

TEST_F(NetRoad, TheDeclarationsWaitIsShownInTheRunnerWindowOfTheStepItPrecedes)
{
    makeDevice({});
    Net::setWaitSettings(2, 0);
    dm_->DelayFlag = QStringLiteral("0");
    Net::setCommandRunner({}); // the runner window itself
    TfrmBsnet window;
    window.dtpRq->setDate(QDate::currentDate());
    QStringList waitingWith; // progress texts of runner windows seen before their worker started
    QTimer poll;
    // Every 100 ms the modal runner window's label is recorded while its worker has not started
    // yet; the wait has to appear in exactly one runner window, the one carrying the
    // use-information label.
    QObject::connect(&poll, &QTimer::timeout, [&waitingWith] {
        auto* runner = qobject_cast<TfrmPackage*>(QApplication::activeModalWidget());
        if (runner && !runner->workerStarted() && !waitingWith.contains(runner->Label1->text()))
            waitingWith << runner->Label1->text();
    });
    poll.start(100);
    window.bbtnOk->click();
    EXPECT_EQ(waitingWith, QStringList{QStringLiteral("正在上传发票使用信息")});
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("下载成功，可以正常使用!"));
}

TEST_F(NetRoad, ASecondClickDuringADeclarationStartsNoSecondOne)
{
    makeDevice({{kRollCode, 1, 50}});
    dispense();
    issue(12345, 1);
    const int before = deadline();
    Net::setWaitSettings(1, 0);
    TfrmBsnet window;
    window.show();
    window.dtpRq->setDate(QDate::currentDate());
    bool enabledDuringTheRoad = true;
    // At 400 ms, inside the 1 s wait, the buttons are checked, then Ok and bbtnJkxx are clicked
    // and the window is closed; none of this may start a second declaration or close the window.
    QTimer::singleShot(400, &window, [&] {
        enabledDuringTheRoad = window.bbtnOk->isEnabled() || window.bbtnJkxx->isEnabled() || window.bbtnCancel->isEnabled();
        window.bbtnOk->click();
        window.bbtnJkxx->click();
        window.close();
    });
    window.bbtnOk->click();
    EXPECT_FALSE(enabledDuringTheRoad);
    // The close request made during the road is ignored.
    EXPECT_TRUE(window.isVisible()); // not closed in the middle of the road
    EXPECT_EQ(dialogs_->service().texts(), QStringList{QStringLiteral("下载成功，可以正常使用!")});
    const auto declarations = store_->declarations();
    ASSERT_EQ(declarations.size(), 1u);
    // One issued invoice gives one detail and one use record.
    EXPECT_EQ(declarations[0].detailCount, 1u);
    EXPECT_EQ(declarations[0].useCount, 1);
    EXPECT_NE(deadline(), before);
    // Usable again afterwards.
    EXPECT_TRUE(window.bbtnOk->isEnabled());
    EXPECT_TRUE(window.bbtnJkxx->isEnabled());
    EXPECT_TRUE(window.bbtnCancel->isEnabled());
}

TEST_F(NetRoad, EveryNetworkWindowHoldsItsButtonsWhileItsRoadRuns)
{
    makeDevice({});
    TfrmJkxx jkxx;
    TfrmSbmx sbmx;
    TfrmSqfp sqfp;
    sqfp.edtFpdm->setText(QStringLiteral("144031900111"));
    sqfp.edtFphm->setText(QStringLiteral("00000001"));
    TfrmFpjb fpjb;
    for (QLineEdit* e : {fpjb.edtNsrbm, fpjb.edtJqbh, fpjb.edtFpdm, fpjb.edtFphm, fpjb.edtKpje, fpjb.edtSkm})
        e->setText(QStringLiteral("1"));
    const struct {
        QDialog* window;
        QPushButton* ok;
    } windows[] = {{&jkxx, jkxx.bbtnOk}, {&sbmx, sbmx.bbtnOk}, {&sqfp, sqfp.bbtnOk}, {&fpjb, fpjb.bbtnOk}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window->objectName().toStdString());
        std::string err;
        // A new fault is added for each window, so that the 300 ms check falls while its road
        // still runs.
        ASSERT_TRUE(store_->addFault({"slow", "card", "800", 1}, &err)) << err; // the road is under way a while
        QStringList enabledDuringTheRoad;
        QTimer::singleShot(300, w.window, [&] {
            for (QPushButton* b : w.window->findChildren<QPushButton*>())
                if (b->isEnabled())
                    enabledDuringTheRoad << b->objectName();
        });
        w.ok->click();
        // Every button has to be disabled mid-road, and Ok has to be enabled again afterwards.
        EXPECT_EQ(enabledDuringTheRoad, QStringList());
        EXPECT_TRUE(w.ok->isEnabled());
    }
}

TEST_F(NetRoad, MainWindowActionsOpenTheFiveWindows)
{
    makeDevice({});
    // registerWindows makes the five windows openable through openRegisteredWindow by action name.
    Net::registerWindows();
    const struct {
        const char* action;
        const char* objectName;
        QString caption;
    } windows[] = {
        {"atSjSbWS", "frmBsnet", QStringLiteral("网上报税--数据申报")},
        {"atJkxxWS", "frmJkxx", QStringLiteral("网上报税--获取监控信息")},
        {"atSbmxsjWS", "frmSbmx", QStringLiteral("网上报税--单独申报明细")},
        {"atSqgmfpWS", "frmSqfp", QStringLiteral("网上报税--购买发票")},
        {"atFpjbWS", "frmFpjb", QStringLiteral("网上报税--发票真伪鉴别")},
    };
    for (const auto& w : windows) {
        QString seen, caption;
        // The window may read the device before it shows: wait until it is the modal one.
        QTimer poll;
        // Every 20 ms this looks for a modal window named frm..., frmPackage excluded, records its
        // name and title, and closes it so that openRegisteredWindow can return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName().startsWith(QLatin1String("frm"))
                && modal->objectName() != QLatin1String("frmPackage")) {
                poll.stop();
                seen = modal->objectName();
                caption = modal->windowTitle();
                modal->close();
            }
        });
        poll.start(20);
        EXPECT_TRUE(openRegisteredWindow(QString::fromLatin1(w.action), nullptr)) << w.action;
        EXPECT_EQ(seen, QString::fromLatin1(w.objectName));
        EXPECT_EQ(caption, w.caption);
    }
}
