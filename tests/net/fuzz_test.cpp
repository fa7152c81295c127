// Bounded random test of the answer parser: random texts and mutations of valid answers go
// through the whole answer path; the only acceptable failure is a BsException with one of the
// exchange's texts. Runs a fixed number of rounds from a fixed seed (a few seconds at most).
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "net/packet.h"

#include <QByteArray>
#include <QSet>

#include <gtest/gtest.h>

#include <random>

using namespace Net;

namespace {

const QByteArray kKey = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");

QByteArray innerText(const QByteArray& code, const QByteArray& data)
{
    return code + "00" + QByteArray::number(data.size(), 16).rightJustified(8, '0').toUpper() + data;
}

// Feeds one answer text through parsing and decryption as each request type would.
void feed(const QByteArray& text, QSet<QString>& texts)
{
    for (quint8 code : {kDeclarationRequest, kMonitoringRequest, kAuthenticityRequest}) {
        try {
            const OuterAnswer a = parseOuterAnswer(text);
            (void)serverText(a.data);
            const QByteArray data = encryptedAnswerData(a, kKey, code);
            (void)HexTextToBytes(QByteArrayView(data));
        } catch (const BsException& e) {
            texts.insert(e.message());
        }
    }
}

} // namespace

TEST(AnswerFuzz, RandomAndMutatedAnswersNeverCrash)
{
    std::mt19937 rng(20261213);
    auto byte = [&] { return static_cast<char>(rng() & 0xFF); };
    const QByteArray seeds[] = {
        requestText(0x06, aesEncrypt(kKey, innerText("65", BytesToHexText(QByteArray(37, '\x11'))))),
        requestText(0x06, aesEncrypt(kKey, innerText("67", "refused"))),
        requestText(0x01, QByteArray(129, '\x22')),
        requestText(0x04, "ok"),
    };
    QSet<QString> texts;
    for (int round = 0; round < 4000; ++round) {
        QByteArray text;
        switch (round % 4) {
        case 0: { // random hexadecimal text of random length
            const int n = static_cast<int>(rng() % 200);
            QByteArray raw;
            for (int i = 0; i < n; ++i)
                raw.append(byte());
            text = BytesToHexText(raw);
            break;
        }
        case 1: { // random characters
            const int n = static_cast<int>(rng() % 100);
            for (int i = 0; i < n; ++i)
                text.append(byte());
            break;
        }
        case 2: { // a valid answer with bytes changed, then its check value repaired
            QByteArray bytes = QByteArray::fromHex(seeds[rng() % 4]);
            bytes.chop(2);
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips && !bytes.isEmpty(); ++i)
                bytes[static_cast<qsizetype>(rng() % bytes.size())] = byte();
            bytes.truncate(static_cast<qsizetype>(rng() % (bytes.size() + 1)));
            text = BytesToHexText(bytes + checkValue(bytes));
            break;
        }
        default: { // a valid inner answer with a damaged header or length, properly framed
            QByteArray inner = innerText(rng() % 2 ? "65" : "67", QByteArray(static_cast<int>(rng() % 90), 'A'));
            inner[static_cast<qsizetype>(rng() % inner.size())] = byte();
            inner.truncate(static_cast<qsizetype>(rng() % (inner.size() + 1)));
            text = requestText(0x06, aesEncrypt(kKey, inner));
            break;
        }
        }
        feed(text, texts);
    }
    // Every failure carried one of the exchange's texts or a server message from the data.
    EXPECT_TRUE(texts.contains(kCrcFailedText));
    EXPECT_TRUE(texts.contains(kUnknownAnswerText));
    EXPECT_TRUE(texts.contains(kReceiveFailedText));
}
