// The taxserver program: serving on loopback, registering cards, stocking rolls, faults from
// the command line, and the request checks of its protocol handler.
#include "tools/taxserver/server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace taxserver;

namespace {

QString program() { return QStringLiteral(TAXSERVER_BIN); }

struct RunResult {
    int code;
    QString out, err;
};

RunResult run(const QStringList& args)
{
    QProcess p;
    p.start(program(), args);
    // Waits at most 20 seconds. Standard output and standard error are kept apart, and callers
    // often search both together.
    p.waitForFinished(20000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

std::string publicPem()
{
    // Makes a fresh 1024-bit RSA key on each call and returns only its public half. The private
    // key is freed, so a card registered with it can never answer its challenge.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

// A request packet as the client frames it.
std::string packet(uint8_t type, const Bytes& data, bool goodCheck = true)
{
    // The frame is a 4-byte big-endian length counting two zero bytes, the type byte and the data,
    // followed by those and a check value over all of it, in hex. An 8-byte card number gives
    // length 11.
    Bytes p = putBE32(static_cast<uint32_t>(data.size() + 3)) + std::string(2, '\0') + static_cast<char>(type) + data;
    Bytes check = checkValue(p);
    if (!goodCheck)
        check[0] = static_cast<char>(check[0] ^ 1);
    return toHex(p + check);
}

} // namespace

TEST(TaxServerProgram, ServesOnLoopbackAndSaysSo)
{
    QTemporaryDir dir;
    QProcess p;
    // Port 0 lets the system pick a free port, so the announced port only has to be a non-zero
    // number.
    p.start(program(), {QStringLiteral("--store"), dir.filePath(QStringLiteral("s.db")), QStringLiteral("--port"),
                        QStringLiteral("0")});
    ASSERT_TRUE(p.waitForReadyRead(10000));
    const QString line = QString::fromUtf8(p.readLine());
    EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:[1-9][0-9]*/skskkj"))))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("loopback only")));
    // terminate asks the process to stop, and a clean exit with code 0 is expected.
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(TaxServerProgram, RegisterStockFaultAndShow)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("s.db"));
    const QString pemFile = dir.filePath(QStringLiteral("card.pem"));
    QFile f(pemFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(publicPem()));
    f.close();
    QFile junk(dir.filePath(QStringLiteral("junk.pem")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a key");
    junk.close();

    const QStringList base{QStringLiteral("--store"), store};
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"register", "--card-no", "8800123456780001", "--pubkey", pemFile}, 0, "card registered: 8800123456780001"},
        {{"register", "--card-no", "88001234", "--pubkey", pemFile}, 1, "16 digits"},
        {{"register", "--card-no", "8800123456780002", "--pubkey", junk.fileName()}, 1, "RSA-1024"},
        {{"register", "--card-no", "8800123456780002", "--pubkey", pemFile, "--office-key", "12"}, 2, "32 hex"},
        {{"stock", "144031900111", "1", "100"}, 0, "roll in stock"},
        {{"stock", "144031900111", "50", "150"}, 1, "already"},
        {{"stock", "14403A", "1", "2"}, 1, "20 digits"},
        {{"fault", "slow", "--arg", "100", "--scope", "card"}, 0, ""},
        {{"fault", "melt"}, 2, "unknown fault"},
        {{"show"}, 0, "card 8800123456780001"},
    };
    // The cases share one store and run in order. The overlap refusal for 50-150 and the card in
    // the show output depend on the register and stock cases above them.
    for (const auto& c : cases) {
        const RunResult r = run(base + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.says)))
            << c.args.join(QLatin1Char(' ')).toStdString() << ": " << (r.out + r.err).toStdString();
    }
    EXPECT_TRUE(run(base + QStringList{QStringLiteral("show")}).out.contains(
        QStringLiteral("roll 00000000144031900111 1-100 stock")));
    // The store file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(store) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST(TaxServerService, RequestChecks)
{
    QTemporaryDir dir;
    std::string err;
    auto store = Store::open(dir.filePath(QStringLiteral("s.db")).toStdString(), &err);
    ASSERT_TRUE(store) << err;
    ASSERT_TRUE(store->registerCard("8800123456780001", publicPem(), Bytes(16, 'k'), &err)) << err;
    Service service(*store);
    const Bytes card = bcd("8800123456780001", 8);

    // "zz" is not a packet at all, the second frame fails its check, and a data request with an
    // unknown session id is refused with 403.
    EXPECT_EQ(service.handle("zz", "").status, 400);
    EXPECT_EQ(service.handle(packet(1, card, false), "").status, 400);   // wrong check value
    EXPECT_EQ(service.handle(packet(6, Bytes(32, 'x')), "nope").status, 403); // no session

    // An unknown card: answer code 05 with the server's text.
    const HttpAnswer unknown = service.handle(packet(1, bcd("1111", 8)), "");
    ASSERT_EQ(unknown.status, 200);
    Bytes bytes;
    ASSERT_TRUE(fromHex(unknown.body, &bytes));
    // The answer code sits at byte 6 of the decoded reply.
    EXPECT_EQ(static_cast<uint8_t>(bytes[6]), 0x05);

    // A known card: a 129-byte challenge and a session cookie.
    const HttpAnswer known = service.handle(packet(1, card), "");
    ASSERT_TRUE(fromHex(known.body, &bytes));
    EXPECT_EQ(static_cast<uint8_t>(bytes[6]), 0x01);
    // The reply is 7 leading bytes, the 129-byte challenge and 2 trailing bytes.
    EXPECT_EQ(bytes.size(), 7u + 129u + 2u);
    ASSERT_EQ(known.setCookie.rfind("JSESSIONID=", 0), 0u);
    // substr(11) skips "JSESSIONID=", which is 11 characters long, and stops at the first ';'.
    const std::string id = known.setCookie.substr(11, known.setCookie.find(';') - 11);

    // A wrong key proof is refused and ends the session.
    ASSERT_TRUE(fromHex(service.handle(packet(3, Bytes(32, '\0')), id).body, &bytes));
    EXPECT_EQ(static_cast<uint8_t>(bytes[6]), 0x05);
    EXPECT_EQ(service.handle(packet(6, Bytes(32, 'x')), id).status, 403);
}

// The server parses what clients send: random requests, and encrypted requests of every code
// with random bodies inside an authenticated session, get an answer (or a refusal) and never
// bring it down.
TEST(TaxServerService, DamagedRequestsAreAnswered)
{
    QTemporaryDir dir;
    std::string err;
    auto store = Store::open(dir.filePath(QStringLiteral("s.db")).toStdString(), &err);
    ASSERT_TRUE(store) << err;
    // Unlike publicPem, this test keeps the private key until the challenge is answered.
    EVP_PKEY* card = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, card);
    char* pemData = nullptr;
    const std::string pem(pemData, static_cast<size_t>(BIO_get_mem_data(bio, &pemData)));
    BIO_free(bio);
    ASSERT_TRUE(store->registerCard("8800123456780001", pem, Bytes(16, 'k'), &err)) << err;
    Service service(*store);

    // Authenticate as the card does: raw RSA with the private key, then the key proof.
    const HttpAnswer opened = service.handle(packet(1, bcd("8800123456780001", 8)), "");
    const std::string id = opened.setCookie.substr(11, opened.setCookie.find(';') - 11);
    Bytes answer;
    ASSERT_TRUE(fromHex(opened.body, &answer));
    // The 128-byte RSA block starts at byte 8, skipping the answer code at byte 6 and the first
    // challenge byte at byte 7.
    const Bytes challenge = answer.substr(8, 128);
    Bytes m(128, '\0');
    size_t n = m.size();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(card, nullptr);
    ASSERT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
    ASSERT_EQ(EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(&m[0]), &n,
                               reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size()),
              1);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(card);
    // The test takes bytes 96-111 of the decrypted block as the key and sends bytes 112-127
    // encrypted under it. Code 0x04 is expected for this proof.
    const Bytes key = m.substr(96, 16);
    Bytes proof;
    ASSERT_TRUE(aesEncrypt(key, m.substr(112, 16), &proof));
    ASSERT_TRUE(fromHex(service.handle(packet(3, proof), id).body, &answer));
    ASSERT_EQ(static_cast<uint8_t>(answer[6]), 0x04);

    // Each encrypted request is this fixed 8-byte header, a request code, a big-endian body length
    // and the body.
    const Bytes header("\x00\x28\x01\x02\x02\x00\x00\x00", 8);
    const uint8_t codes[] = {0x01, 0x02, 0x03, 0x21, 0x22, 0x31, 0x44};
    // The fixed seed makes every run send the same 3000 requests.
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        // Odd rounds use bodies under 40 bytes and even rounds bodies under 600. Three bytes in
        // four are 0, 1 or 2, and the rest take any value.
        Bytes body(rng() % (round % 2 ? 40 : 600), '\0');
        for (auto& c : body)
            c = static_cast<char>(rng() % 4 ? rng() % 3 : rng());
        // Sometimes a body that claims a card number of the session's card.
        if (body.size() >= 24 && rng() % 2)
            body.replace(rng() % 2 ? 16 : 8, 8, bcd("8800123456780001", 8));
        const uint8_t code = codes[rng() % 7];
        Bytes cipher;
        ASSERT_TRUE(aesEncrypt(key, header + static_cast<char>(code) + putBE32(static_cast<uint32_t>(body.size())) + body,
                               &cipher));
        // Every 11th round (0, 11, 22 and so on) sends the bare body in hex with no frame.
        const HttpAnswer a = service.handle(round % 11 == 0 ? toHex(body) : packet(6, cipher), id);
        // Any status other than 200 or 400, or a crash, fails the test.
        EXPECT_TRUE(a.status == 200 || a.status == 400) << a.status;
    }
    // A final request with the session id still gets 200, so none of the damaged requests ended
    // the session.
    EXPECT_EQ(service.handle(packet(6, Bytes(16, 'x')), id).status, 200); // the session is still there
}
