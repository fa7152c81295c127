// Waits on a server that accepts and never answers: they end by the read limit, also when the
// setting gives none, or when the user stops them from the runner window.
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "net/http.h"
#include "net/packet.h"
#include "net/session.h"
#include "net/tfrmjkxx.h"
#include "tests/net/netfixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

namespace {

// Listens on loopback; connections are taken but never read nor answered.
class SilentServer {
public:
    SilentServer() { EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0)); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/skskkj").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// Clicks the cancel button of the runner window showing `progress`, once it has been up a while.
class CancelClicker {
public:
    explicit CancelClicker(const QString& progress)
    {
        timer_.setInterval(200);
        QObject::connect(&timer_, &QTimer::timeout, [this, progress] {
            auto* runner = qobject_cast<TfrmPackage*>(QApplication::activeModalWidget());
            if (runner && runner->Label1->text() == progress && runner->bbtnCancel && runner->bbtnCancel->isEnabled()) {
                runner->bbtnCancel->click();
                ++clicks;
            }
        });
        timer_.start();
    }
    int clicks = 0;

private:
    QTimer timer_;
};

} // namespace

class NetTransport : public NetFixture {};

TEST(Transport, AReadLimitOfZeroOrLessMeansTheDefaultNotNoLimit)
{
    EXPECT_EQ(Net::effectiveReadTimeoutMs(0), Net::kDefaultReadTimeoutMs);
    EXPECT_EQ(Net::effectiveReadTimeoutMs(-1), Net::kDefaultReadTimeoutMs);
    EXPECT_EQ(Net::effectiveReadTimeoutMs(400), 400);
    EXPECT_GT(Net::kDefaultReadTimeoutMs, 0);
}

TEST_F(NetTransport, TheDeliveredZeroTimeOutStillEndsTheWaitWithOneMessage)
{
    makeDevice({});
    SilentServer silent;
    dm_->ServerUrl = silent.url();
    for (const QString& setting : {QStringLiteral("0")}) {
        dialogs_->service().clear();
        dm_->NetTimeout = setting;
        EXPECT_EQ(Net::NetworkAuthenticate(nullptr), -1);
        EXPECT_EQ(dialogs_->service().texts(), QStringList{Net::kTimeoutText});
    }
}

TEST_F(NetTransport, AConfiguredLimitEndsTheWaitOnASilentServer)
{
    makeDevice({});
    SilentServer silent;
    dm_->ServerUrl = silent.url();
    dm_->NetTimeout = QStringLiteral("400");
    EXPECT_EQ(Net::NetworkAuthenticate(nullptr), -1);
    EXPECT_EQ(dialogs_->service().texts(), QStringList{Net::kTimeoutText});
}

TEST_F(NetTransport, TheUserStopsAServerWaitFromTheRunnerWindow)
{
    makeDevice({});
    SilentServer silent;
    dm_->ServerUrl = silent.url();
    dm_->NetTimeout = QStringLiteral("0");
    Net::setCommandRunner({}); // the runner window itself
    CancelClicker clicker(QStringLiteral("正在发送税控卡号，请稍候..."));
    EXPECT_EQ(Net::NetworkAuthenticate(nullptr), -1);
    EXPECT_EQ(clicker.clicks, 1);
    EXPECT_EQ(dialogs_->service().texts(), QStringList{Net::kCancelledText});
}

TEST_F(NetTransport, ACancelledExchangeEndsTheSessionWithoutAnotherRequest)
{
    makeDevice({});
    std::string err;
    ASSERT_TRUE(store_->addFault({"slow", "03", "3000", 1}, &err)) << err; // monitoring answers late
    ASSERT_TRUE(store_->addFault({"crc", "ff", "", 1}, &err)) << err;       // marks a close request
    Net::setCommandRunner({});
    TfrmJkxx window;
    CancelClicker clicker(QStringLiteral("正在单独获取监控信息,请稍候..."));
    window.bbtnOk->click();
    EXPECT_EQ(clicker.clicks, 1);
    EXPECT_EQ(dialogs_->service().texts(), QStringList{Net::kCancelledText});
    EXPECT_TRUE(dm_->SessionKey.isEmpty());
    taxserver::Fault untouched;
    EXPECT_TRUE(store_->takeFault("ff", &untouched)); // no close request reached the server
}
