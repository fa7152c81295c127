/*
 * Prepares each network test: the base fixture, the network workers, a synchronous command runner,
 * and an in-process tax server whose store file sits under the data root and whose HTTP listener
 * takes a free loopback port that the data module's URL then names. TearDown clears the runner and
 * stops the server, then drops the members in reverse order of creation. makeDevice has to run
 * before the other helpers, because it creates the device state, registers its card with the store
 * and connects.
 */
#include "tests/net/netfixture.h"

#include "core/db/database.h"
#include "core/helpers/gbk.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "net/networkworkers.h"
#include "net/session.h"
#include "tests/support/device.h"

#include <QTcpServer>

// The same key goes both into the device provision and into the card registration on the server.
const taxserver::Bytes NetFixture::kOfficeKey("0123456789abcdef", 16);

void NetFixture::SetUp()
{
    MainFixture::SetUp();
    Net::installNetworkWorkers();
    Net::setCommandRunner([](CBaseData* command, QWidget*) { return runCommandSync(command); });
    std::string err;
    store_ = taxserver::Store::open((root() + QStringLiteral("/Data/taxserver.db")).toStdString(), &err);
    ASSERT_TRUE(store_) << err;
    service_ = std::make_unique<taxserver::Service>(*store_, 45);
    http_ = std::make_unique<taxserver::HttpServer>(*service_);
    // Port 0 asks the system for a free port, which port() then reads back for the URL below.
    ASSERT_TRUE(http_->start("127.0.0.1", 0, &err)) << err;
    dm_->ServerUrl = QStringLiteral("http://127.0.0.1:%1/skskkj").arg(http_->port());
    dm_->NetTimeout = QStringLiteral("5000");
    dm_->FrameSize = QStringLiteral("65535");
    dm_->PacketHeader = QByteArray::fromHex("0028010202000000");
    // No waits in tests.
    Net::setWaitSettings(0, 0);
}

void NetFixture::TearDown()
{
    Net::setCommandRunner({});
    if (http_)
        http_->stop();
    http_.reset();
    service_.reset();
    store_.reset();
    MainFixture::TearDown();
}

void NetFixture::makeDevice(const std::vector<emu::Roll>& rolls)
{
    emu::Provision p = TestSupport::testProvision();
    p.cycle = 0;
    p.rolls = rolls;
    p.officeKey = kOfficeKey;
    ASSERT_EQ(TestSupport::createDevice(deviceStatePath(), p), "");
    std::string err;
    ASSERT_TRUE(store_->registerCard(p.cardNo, device()->publicKeyPem(), kOfficeKey, &err)) << err;
    CConnectMachineData connect;
    ASSERT_EQ(runCommandSync(&connect), 0);
}

std::unique_ptr<emu::Device> NetFixture::device()
{
    std::string err;
    auto d = emu::Device::open(deviceStatePath().toStdString(), &err);
    EXPECT_TRUE(d) << err;
    return d;
}

quint32 NetFixture::dispense()
{
    CDispenseInvoiceData cmd;
    EXPECT_EQ(runCommandSync(&cmd), 0);
    // The dispensed roll record holds its first number little-endian at offset 12.
    return emu::getLE32(cmd.Roll.data() + 12);
}

QByteArray NetFixture::issue(quint32 fen, int item)
{
    // Layout of the 1100-byte record: the GBK payer name at 2, a 1 byte at 202 and the GBK item
    // name at 204; counted from 204, a little-endian 1 at +20, the item byte at +24 and the
    // little-endian amount in fen at +28.
    QByteArray record(1100, '\0');
    const QByteArray payer = toGbk(QStringLiteral("对方商贸公司"));
    record.replace(2, payer.size(), payer);
    record[202] = 1;
    const QByteArray name = toGbk(QStringLiteral("办公用品"));
    record.replace(204, name.size(), name);
    record.replace(204 + 20, 4, IntToBytesLE(1));
    record[204 + 24] = static_cast<char>(item);
    record.replace(204 + 28, 4, IntToBytesLE(fen));
    CMakeInvoiceData cmd;
    cmd.Invoice.assign(record);
    EXPECT_EQ(runCommandSync(&cmd), 0) << dialogs_->service().lastText().toStdString();
    return cmd.Result.bytes();
}

void NetFixture::closePort()
{
    // Binds a free loopback port and closes it at once, so the URL names a port where nothing
    // listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    dm_->ServerUrl = QStringLiteral("http://127.0.0.1:%1/skskkj").arg(port);
}

int NetFixture::deadline()
{
    uint8_t user[276];
    EXPECT_EQ(device()->userInfo(user), 0);
    return emu::getDate(user + 257);
}
