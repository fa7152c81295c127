// Injected server faults: each gives its message, and the device and the server's store stay
// as they were where nothing should have changed.
#include "core/logging.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "net/packet.h"
#include "net/session.h"
#include "net/tfrmbsnet.h"
#include "net/tfrmsqfp.h"
#include "tests/net/netfixture.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// Each test registers server faults in the test store and checks the message boxes and the state
// of the card, the session and the store that follow.
class NetFaults : public NetFixture {
protected:
    // Registers one fault of the given kind and scope with its argument. If the store rejects it,
    // the test fails with the store's error text.
    void fault(const char* kind, const char* scope, const char* arg = "")
    {
        std::string err;
        ASSERT_TRUE(store_->addFault({kind, scope, arg, 1}, &err)) << err;
    }
};

TEST_F(NetFaults, AuthenticationFailuresShowTheirText)
{
    makeDevice({});
    const struct {
        const char* kind;
        const char* scope;
        const char* arg;
        QStringList boxes; // before "网络身份认证失败!" is added by the caller
    } cases[] = {
        {"crc", "card", "", {Net::kCrcFailedText}},
        {"crc", "key", "", {Net::kCrcFailedText}},
        {"code", "key", "", {Net::kUnknownAnswerText}},
        {"refuse-key", "key", "", {QStringLiteral("密钥验证失败!")}},
        // A challenge shorter than 128 bytes ends authentication silently.
        {"short-challenge", "card", "", {}},
        {"http", "card", "500", {Net::kNetworkErrorText}},
    };
    for (const auto& c : cases) {
        dialogs_->service().clear();
        fault(c.kind, c.scope, c.arg);
        // Each case must end authentication with -1, show exactly its listed boxes and leave no
        // session key.
        EXPECT_EQ(Net::NetworkAuthenticate(nullptr), -1) << c.kind << " " << c.scope;
        QStringList expected = c.boxes;
        EXPECT_EQ(dialogs_->service().texts(), expected) << c.kind << " " << c.scope;
        EXPECT_TRUE(dm_->SessionKey.isEmpty());
    }
    // Once the faults are removed, the same authentication succeeds with a 16-byte session key.
    store_->clearFaults();
    EXPECT_EQ(Net::NetworkAuthenticate(nullptr), 0);
    EXPECT_EQ(dm_->SessionKey.size(), 16);
    EXPECT_EQ(Net::CloseServerSession(nullptr), 0);
}

TEST_F(NetFaults, UnknownCardIsRefusedByTheServer)
{
    makeDevice({});
    store_.reset(); // a server that knows no card
    std::string err;
    http_->stop();
    // The new store at other.db has no registered card, so the server refuses this card.
    store_ = taxserver::Store::open((root() + QStringLiteral("/Data/other.db")).toStdString(), &err);
    service_ = std::make_unique<taxserver::Service>(*store_);
    http_ = std::make_unique<taxserver::HttpServer>(*service_);
    // Port 0 lets the system choose a free port; the server address below is built from the actual
    // port.
    ASSERT_TRUE(http_->start("127.0.0.1", 0, &err));
    dm_->ServerUrl = QStringLiteral("http://127.0.0.1:%1/skskkj").arg(http_->port());
    EXPECT_EQ(Net::NetworkAuthenticate(nullptr), -1);
    EXPECT_EQ(dialogs_->service().texts(), QStringList{QStringLiteral("税控卡未登记!")});
}

TEST_F(NetFaults, TransportFailures)
{
    makeDevice({});
    // The server waits 1500 before answering, longer than the 300 timeout, so the timeout text is
    // shown.
    fault("slow", "card", "1500");
    dm_->NetTimeout = QStringLiteral("300");
    EXPECT_EQ(Net::NetworkAuthenticate(nullptr), -1);
    EXPECT_EQ(dialogs_->service().lastText(), Net::kTimeoutText);

    dialogs_->service().clear();
    // With the port closed, the request fails as a network error.
    closePort();
    EXPECT_EQ(Net::NetworkAuthenticate(nullptr), -1);
    EXPECT_EQ(dialogs_->service().texts(), QStringList{Net::kNetworkErrorText});
}

TEST_F(NetFaults, AnotherCookieAfterTheSessionsKeepsTheSession)
{
    makeDevice({});
    fault("cookie", "card");
    EXPECT_EQ(Net::NetworkAuthenticate(nullptr), 0) << dialogs_->service().texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(dm_->ServerSessionId.isEmpty());
    EXPECT_EQ(Net::CloseServerSession(nullptr), 0);
    EXPECT_TRUE(dialogs_->service().shown.isEmpty());
}

TEST_F(NetFaults, CloseWithoutKeySendsNothing)
{
    makeDevice({});
    dm_->SessionKey.clear();
    fault("crc", "ff");
    EXPECT_EQ(Net::CloseServerSession(nullptr), -1);
    EXPECT_TRUE(dialogs_->service().shown.isEmpty());
    taxserver::Fault untouched;
    // The fault for scope "ff" is still waiting in the store, which shows that no close request
    // reached the server.
    EXPECT_TRUE(store_->takeFault("ff", &untouched)); // no request reached the server
}

TEST_F(NetFaults, DeclarationFaultsLeaveTheCardAsItWas)
{
    makeDevice({});
    // The card's deadline must be the same after every failed declaration.
    const int before = deadline();
    const struct {
        const char* kind;
        const char* arg;
        QString text;
    } cases[] = {
        {"short", "", QString()}, // shown as the server's text: the hexadecimal data themselves
        {"fail", "申报期未到,不能申报!", QStringLiteral("申报期未到,不能申报!")},
        {"code", "", Net::kUnknownAnswerText},
        {"crc", "", Net::kCrcFailedText},
    };
    for (const auto& c : cases) {
        dialogs_->service().clear();
        fault(c.kind, "01", c.arg);
        TfrmBsnet window;
        window.dtpRq->setDate(QDate::currentDate());
        window.bbtnOk->click();
        const QStringList texts = dialogs_->service().texts();
        ASSERT_EQ(texts.size(), 1) << c.kind << " " << texts.join(QLatin1Char('|')).toStdString();
        if (c.text.isEmpty())
            EXPECT_EQ(texts[0].size(), 72) << c.kind; // 36 bytes of monitoring data as text
        else
            EXPECT_EQ(texts[0], c.text) << c.kind;
        // Every declaration failure is shown without an icon.
        EXPECT_EQ(dialogs_->service().shown[0].icon, DialogIcon::None);
        EXPECT_EQ(deadline(), before) << c.kind;
    }
}

TEST_F(NetFaults, FailedPurchaseNoticeIsShown)
{
    makeDevice({});
    std::string err;
    // One roll of code 1234 is put into the server's stock for the purchase below.
    ASSERT_TRUE(store_->stockRoll("1234", 1, 10, &err)) << err;
    fault("fail", "22", "通知失败");
    TfrmSqfp window;
    window.edtFpdm->setText(QStringLiteral("1234"));
    window.edtFphm->setText(QStringLiteral("1"));
    window.bbtnOk->click();
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("通知失败"));
    // The roll was written to the card before the notice: the server still holds it as offered.
    EXPECT_EQ(store_->rolls().at(0).status, "offered");
}

TEST_F(NetFaults, PurchaseWriteFailureIsReportedToTheServer)
{
    makeDevice({});
    std::string err;
    ASSERT_TRUE(store_->stockRoll("1234", 1, 10, &err)) << err;
    // Purchase data under another office key: the card refuses to write them, the server is
    // told (result byte 1) and takes the roll back into stock.
    ASSERT_TRUE(store_->registerCard("0000880012345678", device()->publicKeyPem(), taxserver::Bytes(16, 'k'), &err));
    TfrmSqfp window;
    window.edtFpdm->setText(QStringLiteral("1234"));
    window.edtFphm->setText(QStringLiteral("1"));
    window.bbtnOk->click();
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("用户卡校验MAC错误!"));
    EXPECT_EQ(store_->rolls().at(0).status, "stock");
    uint8_t roll[20];
    EXPECT_NE(device()->dispense(roll), 0);
}

TEST_F(NetFaults, DeviceFailureDuringAuthenticationIsShownOnce)
{
    makeDevice({});
    std::string err;
    emu::Faults f;
    f.readFail = 1; // the machine record read fails with 102
    ASSERT_TRUE(device()->setFaults(f, &err)) << err;
    TfrmSqfp window;
    window.edtFpdm->setText(QStringLiteral("1234"));
    window.edtFphm->setText(QStringLiteral("1"));
    window.bbtnOk->click();
    // The device read error and the authentication failure are each shown once, in this order, and
    // no declaration reaches the store.
    EXPECT_EQ(dialogs_->service().texts(), (QStringList{QStringLiteral("读串口失败!"), Net::kAuthenticationFailedText}));
    EXPECT_TRUE(store_->declarations().empty());
}

TEST_F(NetFaults, LogCarriesNeitherSessionIdNorKey)
{
    makeDevice({});
    // Logging goes to logs/invdesk.log under the test root.
    Log::configure(root());
    ASSERT_EQ(Net::NetworkAuthenticate(nullptr), 0);
    const QString id = dm_->ServerSessionId;
    // The key in upper-case hexadecimal, the form searched for in the log.
    const QByteArray key = dm_->SessionKey.toHex().toUpper();
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(Net::CloseServerSession(nullptr), 0);
    QFile file(root() + QStringLiteral("/logs/invdesk.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The log carries a digest of the session id. Neither the id nor the key appears in it,
    // whatever the letter case.
    EXPECT_TRUE(log.contains(QStringLiteral("SessionID:") + Net::sessionDigest(id)));
    EXPECT_TRUE(log.contains(QStringLiteral("send:")));
    EXPECT_FALSE(log.contains(id, Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains(QString::fromLatin1(key), Qt::CaseInsensitive));
}
