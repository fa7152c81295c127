// Figures for the packet code and the exchange: building, compressing and encrypting a data
// declaration that carries 10,000 invoice details, and round trips of one exchange on loopback.
#include "core/datamodule.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "device/commands.h"
#include "device/workers.h"
#include "device/emulator/crypto.h"
#include "net/bodies.h"
#include "net/networkworkers.h"
#include "net/packet.h"
#include "tools/taxserver/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Milliseconds elapsed, from the nanosecond count.
double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// A detail record shaped as the device sends it: code, number, kind, one line, amount,
// tax-control code, payer; fixed-width fields mostly zero-filled.
QByteArray detailRecord(std::mt19937& rng, quint32 number)
{
    // The record is 242 bytes plus a 32-byte tail block, zero-filled, 274 bytes in all. The 10,000
    // details therefore make 2,740,000 bytes.
    QByteArray r(242 + 32, '\0');
    r.replace(0, 10, QByteArray::fromHex("00000000144031900111"));
    // The record number is written little-endian at offset 10, so each record differs from the one
    // before.
    r.replace(10, 4, IntToBytesLE(number));
    r[14] = 1;
    r[15] = 1;
    r.replace(16, 7, QByteArray::fromHex("20261213101500"));
    // rng() % 1000000 gives 0..999999, so the amount falls in 100..1,000,099. The same amount is
    // written again in the tail at offset 242 + 28.
    const quint32 amount = 100 + rng() % 1000000;
    r.replace(24, 4, IntToBytesLE(amount));
    // Eight random bytes, from two draws written big-endian.
    r.replace(28, 8, IntToBytesBE(rng()) + IntToBytesBE(rng()));
    r.replace(42, 16, QByteArray("\xb6\xd4\xb7\xbd\xc9\xcc\xc3\xb3\xb9\xab\xcb\xbe\x30\x30\x31\x32"));
    r.replace(242, 8, QByteArray("\xb0\xec\xb9\xab\xd3\xc3\xc6\xb7"));
    r.replace(242 + 20, 4, IntToBytesLE(1));
    r[242 + 24] = 1;
    r.replace(242 + 28, 4, IntToBytesLE(amount));
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir logRoot;
    Log::configure(logRoot.path());
    const int kDetails = 10000;
    // The fixed seed makes the details, and so the printed sizes, repeat from run to run.
    std::mt19937 rng(7);
    // The identity is 24 bytes, the size TDataModule1 keeps for IdentityBlock.
    const QByteArray identity(24, '\x11');
    const QByteArray key = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const QByteArray header8 = QByteArray::fromHex("0028010202000000");

    // The details are built before the timer starts, so only the packet code is measured.
    QByteArray details;
    for (int i = 0; i < kDetails; ++i)
        details += detailRecord(rng, static_cast<quint32>(i + 1));

    QElapsedTimer t;
    t.start();
    // Each stage feeds the next: body, then inner message, then compression, then encryption with
    // the 16-byte key, then hex request text. The timer restarts between stages so each gets its
    // own figure.
    const QByteArray body = Net::declarationBody(Net::declarationHeader(identity, 3, 30, kDetails),
                                                 QByteArray(220, '\x01'), QByteArray(120, '\x02'),
                                                 QByteArray(30 * 64, '\x03'), details, kDetails);
    const QByteArray inner = Net::innerMessage(header8, Net::kDeclarationRequest, body);
    const double build = ms(t);
    t.restart();
    const QByteArray compressed = Net::compressInner(inner);
    const double compress = ms(t);
    t.restart();
    const QByteArray cipher = Net::aesEncrypt(key, compressed);
    const double encrypt = ms(t);
    t.restart();
    const QByteArray text = Net::requestText(Net::kEncryptedPacket, cipher);
    const double frame = ms(t);
    std::printf("declaration with %d details: body %lld bytes, compressed %lld bytes, request text %lld chars\n",
                kDetails, static_cast<long long>(body.size()), static_cast<long long>(compressed.size()),
                static_cast<long long>(text.size()));
    std::printf("  build %.1f ms, compress %.1f ms, encrypt %.1f ms, frame as hex %.1f ms\n", build, compress, encrypt,
                frame);

    // Loopback: the card-number exchange against the tax server, worker routine called directly.
    QTemporaryDir dir;
    std::string err;
    // The store's database file lives in the temporary directory and goes with it at exit.
    auto store = taxserver::Store::open(dir.filePath(QStringLiteral("s.db")).toStdString(), &err);
    // A fresh 1024-bit RSA key is made per run, and only its public PEM is registered with the
    // card.
    const std::string pem = emu::publicPemOf(emu::generateRsaPem(1024));
    // Both a failed open and a failed registration report through err and end the program with 1.
    if (!store || !store->registerCard("8800123456780001", pem, taxserver::Bytes(16, 'k'), &err)) {
        std::fprintf(stderr, "store: %s\n", err.c_str());
        return 1;
    }
    taxserver::Service service(*store);
    taxserver::HttpServer http(service);
    // Port 0 lets the server pick a free port, which http.port() reads back for the URL.
    if (!http.start("127.0.0.1", 0, &err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    TDataModule1 dm;
    dm.ServerUrl = QStringLiteral("http://127.0.0.1:%1/skskkj").arg(http.port());
    dm.NetTimeout = QStringLiteral("5000");
    Net::installNetworkWorkers();
    const int kRounds = 200;
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        // Each round uses a fresh command, with captureWorkerSettings applied before the timer
        // restarts, so setup is not counted.
        CAuthenticateData cmd;
        cmd.CardNo = QByteArray::fromHex("8800123456780001");
        captureWorkerSettings(cmd);
        t.restart();
        Net::workAuthenticate(cmd);
        times.push_back(ms(t));
        // A round counts only when ResultCode is 0 and the challenge is 129 bytes. Any other reply
        // stops the program with 1, so failures never enter the times.
        if (cmd.ResultCode != 0 || cmd.Challenge.size() != 129) {
            std::fprintf(stderr, "exchange failed: %s\n", cmd.ErrorText.toUtf8().constData());
            return 1;
        }
    }
    // After sorting, indexes give the figures: with 200 rounds the median is times[100], the 90th
    // percentile times[180] and the fastest times[0].
    std::sort(times.begin(), times.end());
    std::printf("loopback card-number exchange (new HTTP client, RSA challenge on the server), %d rounds:\n"
                "  median %.2f ms, 90th percentile %.2f ms, fastest %.2f ms\n",
                kRounds, times[kRounds / 2], times[kRounds * 9 / 10], times.front());
    http.stop();
    return 0;
}
