// Packet code over bytes: request framing, check value, compression and encryption, answer
// parsing and the request bodies. No network.
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "net/bodies.h"
#include "net/packet.h"
#include "net/session.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Net;

namespace {

// Same header bytes that the fixture stores in the data module's PacketHeader.
const QByteArray kHeader = QByteArray::fromHex("0028010202000000");
const QByteArray kKey = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");

// Returns the message of a thrown BsException, or the marker text when f throws nothing, so that
// both success and failure compare as plain strings; exceptions of any other type are not caught.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const BsException& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// An answer packet as the server sends it: encrypted inner text under kKey.
QByteArray encryptedAnswer(const QByteArray& innerText)
{
    // Answers are framed like requests, with code 0x06 around the AES ciphertext.
    return requestText(0x06, aesEncrypt(kKey, innerText));
}

QByteArray inner(const char* code, const QByteArray& data)
{
    // Inner text is the code, "00", the data length as 8 uppercase hex digits, then the data; for
    // example, code "65" with 6 data characters gives "650000000006" followed by the data.
    return QByteArray(code) + "00" + QByteArray::number(data.size(), 16).rightJustified(8, '0').toUpper() + data;
}

} // namespace

TEST(Packet, CardNumberRequestIsSeventeenBytes)
{
    const QByteArray card = QByteArray::fromHex("8800123456780001");
    const QByteArray text = requestText(kCardNumberPacket, card);
    // 34 hex characters are 17 bytes: 7 framing bytes, the 8-byte card number and a 2-byte check
    // value taken over the first 15.
    ASSERT_EQ(text.size(), 34);
    const QByteArray bytes = QByteArray::fromHex(text);
    EXPECT_EQ(bytes.left(7), QByteArray::fromHex("0000000B000001"));
    EXPECT_EQ(bytes.mid(7, 8), card);
    EXPECT_EQ(bytes.right(2), checkValue(bytes.left(15)));
    // The whole text is uppercase hex.
    EXPECT_EQ(text, text.toUpper());
}

TEST(Packet, KeyTransferLengthFieldIs35)
{
    const QByteArray bytes = outerPacket(kKeyTransferPacket, QByteArray(32, '\x11'));
    // The big-endian length counts the bytes after itself up to the check value, 35 (0x23) here,
    // so the packet has 4 + 35 + 2 bytes; for the card number request above the same rule gives 17
    // - 4 - 2 = 11 (0x0B).
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("00000023"));
    EXPECT_EQ(bytes.size(), 4 + 35 + 2);
    EXPECT_EQ(static_cast<quint8>(bytes[6]), 3);
}

TEST(Packet, CheckValueIsTheCrcWithItsBytesExchanged)
{
    // CRC-16/CCITT-FALSE of "123456789" is 0x29B1; the packet carries B1 29.
    EXPECT_EQ(checkValue("123456789"), QByteArray::fromHex("B129"));
}

TEST(Packet, CloseMessageIsThirteenBytesUncompressed)
{
    // With an empty body the message is the 8-byte header, one code byte (0xFF for close) and four
    // zero bytes.
    const QByteArray m = innerMessage(kHeader, kCloseRequest, QByteArray());
    ASSERT_EQ(m.size(), 13);
    EXPECT_EQ(m.left(8), kHeader);
    EXPECT_EQ(static_cast<quint8>(m[8]), 0xFF);
    EXPECT_EQ(m.mid(9), QByteArray(4, '\0'));

    // Codes other than 1 and 2 are encrypted as they are.
    QByteArray plain;
    ASSERT_TRUE(aesDecrypt(kKey, encryptedRequestData(kHeader, kCloseRequest, QByteArray(), kKey), &plain));
    EXPECT_EQ(plain, m);
}

TEST(Packet, DeclarationAndDetailsAreCompressedHexText)
{
    // For these two codes the request has to be decrypted first and then uncompressed to give the
    // plain inner message back, so the compression sits inside the encryption.
    const QByteArray body(500, 'x');
    for (quint8 code : {kDeclarationRequest, kDetailRequest}) {
        QByteArray plain, restored;
        ASSERT_TRUE(aesDecrypt(kKey, encryptedRequestData(kHeader, code, body, kKey), &plain));
        ASSERT_TRUE(uncompressInner(plain, &restored)) << int(code);
        EXPECT_EQ(restored, innerMessage(kHeader, code, body));
    }
}

TEST(Packet, OuterAnswerErrors)
{
    // A valid answer with code 0x01 and 129 data bytes, built with the request framing.
    const QByteArray good = requestText(0x01, QByteArray(129, '\x42'));
    QByteArray wrongCheck = good;
    // Alters the last hex digit so the check value no longer matches, picking '1' when the text
    // already ends in '0'.
    wrongCheck[wrongCheck.size() - 1] = wrongCheck.endsWith('0') ? '1' : '0';
    // Three bytes with a correct check value are still reported as a check failure.
    const QByteArray tooShort = BytesToHexText(QByteArray("\x01\x02\x03") + checkValue("\x01\x02\x03"));
    // Empty or whitespace-only text counts as a receive failure; every other malformed text,
    // non-hex text included, gets the check failure text.
    const struct {
        QByteArray text;
        QString error;
    } cases[] = {
        {"", kReceiveFailedText},
        {"  \r\n", kReceiveFailedText},
        {"A", kCrcFailedText},
        {"AB", kCrcFailedText},
        {wrongCheck, kCrcFailedText},
        {tooShort, kCrcFailedText},
        {"not hexadecimal at all", kCrcFailedText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { parseOuterAnswer(c.text); }), c.error) << c.text.toStdString();

    // Trailing CR LF is accepted, and codeText renders the code as two hex digits.
    const OuterAnswer a = parseOuterAnswer(good + "\r\n");
    EXPECT_EQ(a.code, 0x01);
    EXPECT_EQ(a.codeText(), "01");
    EXPECT_EQ(a.data, QByteArray(129, '\x42'));
}

TEST(Packet, EncryptedAnswers)
{
    // 37 data bytes are accepted as monitoring data for a declaration, while the 3-byte "ABCDEF"
    // case below is not.
    const QByteArray monitor(37, '\x07');
    const QByteArray monitorHex = BytesToHexText(monitor);
    // "65" succeeds, "67" carries a failure text in the server's encoding, and other codes get the
    // unknown-answer text; "650000000010ABCD" also gets it, because it announces 0x10 = 16
    // characters but carries only 4. In contrast, "6700000000FF" announces 255 and keeps the
    // shorter text that did arrive.
    const struct {
        QByteArray answer;
        quint8 code;
        QString error; // empty: success
        QByteArray data;
    } cases[] = {
        {encryptedAnswer(inner("65", monitorHex)), kDeclarationRequest, {}, monitorHex},
        {encryptedAnswer(inner("65", "")), kCloseRequest, {}, ""},
        {encryptedAnswer(inner("67", toServerText(QStringLiteral("申报期未到!")))), kDeclarationRequest,
         QStringLiteral("申报期未到!"), {}},
        // A failure message cut short keeps what arrived.
        {encryptedAnswer(QByteArray("6700000000FF") + toServerText(QStringLiteral("拒绝"))), kMonitoringRequest,
         QStringLiteral("拒绝"), {}},
        {encryptedAnswer(inner("66", "")), kCloseRequest, kUnknownAnswerText, {}},
        {encryptedAnswer("65"), kCloseRequest, kUnknownAnswerText, {}},
        {encryptedAnswer("6500XXXXXXXX"), kCloseRequest, kUnknownAnswerText, {}},
        {encryptedAnswer("650000000010ABCD"), kMonitoringRequest, kUnknownAnswerText, {}},
        // A declaration answer of the wrong length: its data are shown as the server's text.
        {encryptedAnswer(inner("65", "ABCDEF")), kDeclarationRequest, QStringLiteral("ABCDEF"), {}},
        // Not encrypted under the session key.
        {requestText(0x06, QByteArray(32, '\x01')), kCloseRequest, kUnknownAnswerText, {}},
        {requestText(0x06, QByteArray(5, '\x01')), kCloseRequest, kUnknownAnswerText, {}},
    };
    for (const auto& c : cases) {
        QByteArray data;
        // Outer parsing, decryption and inner parsing all run inside errorOf, so a throw from any
        // of these steps is caught and compared.
        const QString error = errorOf([&] { data = encryptedAnswerData(parseOuterAnswer(c.answer), kKey, c.code); });
        if (c.error.isEmpty()) {
            EXPECT_EQ(error, QStringLiteral("(no error)"));
            EXPECT_EQ(data, c.data);
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(Packet, SessionIdFromSetCookie)
{
    // Only the exact, case-sensitive name JSESSIONID counts; the value ends at ';' or '=', a
    // missing ';' is fine, and a value containing a tab yields no id.
    const struct {
        const char* header;
        const char* id;
    } cases[] = {
        {"JSESSIONID=0A1B2C; Path=/skskkj", "0A1B2C"},
        {"JSESSIONID=abc=def; Path=/", "abc"},
        {"JSESSIONID=abc", "abc"},
        {"SESSION=abc; Path=/", ""},
        {"jsessionid=abc", ""},
        {"", ""},
        {"JSESSIONID=a\tb", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sessionIdFromSetCookie(QString::fromLatin1(c.header)), QString::fromLatin1(c.id)) << c.header;
}

TEST(Packet, SessionIdComesFromTheJsessionidCookieAmongSeveral)
{
    // Among several Set-Cookie lines the JSESSIONID line wins in either position; when no line has
    // it, the id is empty.
    const struct {
        QStringList lines;
        const char* id;
    } cases[] = {
        {{QStringLiteral("JSESSIONID=0A1B; Path=/skskkj"), QStringLiteral("route=1; Path=/")}, "0A1B"},
        {{QStringLiteral("route=1; Path=/"), QStringLiteral("JSESSIONID=0A1B; Path=/skskkj")}, "0A1B"},
        {{QStringLiteral("route=1; Path=/")}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sessionIdFromSetCookies(c.lines), QString::fromLatin1(c.id)) << c.lines.join(QLatin1Char('|')).toStdString();
}

TEST(Packet, SessionDigestHidesTheId)
{
    // The digest has 8 characters, stays the same for one id, changes when the id changes, and
    // does not appear inside the id.
    const QString id = QStringLiteral("4F2A99C0D1E2F3A4B5C6D7E8F9A0B1C2");
    const QString digest = sessionDigest(id);
    EXPECT_EQ(digest.size(), 8);
    EXPECT_FALSE(id.contains(digest, Qt::CaseInsensitive));
    EXPECT_EQ(digest, sessionDigest(id));
    EXPECT_NE(digest, sessionDigest(id + QLatin1Char('0')));
}

TEST(Bodies, InvoiceCodeIsPaddedToTwentyDigits)
{
    // Digits are packed two per byte into 10 bytes and padded with leading zeros to 20 digits, so
    // "1234" becomes eight zero bytes followed by 12 34; a non-digit or a 21st digit throws.
    EXPECT_EQ(invoiceCodeBytes(QStringLiteral("1234")), QByteArray(8, '\0') + QByteArray::fromHex("1234"));
    EXPECT_EQ(invoiceCodeBytes(QStringLiteral("144031900111")), QByteArray::fromHex("00000000144031900111"));
    EXPECT_EQ(errorOf([] { invoiceCodeBytes(QStringLiteral("12a4")); }), QStringLiteral("发票代码错误!"));
    EXPECT_EQ(errorOf([] { invoiceCodeBytes(QString(21, QLatin1Char('1'))); }), QStringLiteral("发票代码错误!"));
}

TEST(Bodies, DeclarationBodyLeavesEmptyPartsOut)
{
    // Per the road test, the factory record holds the machine number in its first 8 bytes, and the
    // 276-byte user record holds the card number at 0 and the taxpayer code at 224.
    QByteArray factory(48, '\0'), user(276, '\0');
    factory.replace(0, 8, QByteArray::fromHex("0000660012340001"));
    user.replace(0, 8, QByteArray::fromHex("8800123456780001"));
    user.replace(224, 8, QByteArray::fromHex("1101080000012345"));
    const QByteArray id = identityBlock(factory, user);
    // The identity block orders taxpayer code, card number, machine number, while the header below
    // reorders them to taxpayer code, machine number, card number.
    ASSERT_EQ(id, QByteArray::fromHex("1101080000012345" "8800123456780001" "0000660012340001"));

    const QByteArray header = declarationHeader(id, 0, 0, 0);
    ASSERT_EQ(header.size(), kDeclarationHeaderSize);
    EXPECT_EQ(header.left(24), QByteArray::fromHex("1101080000012345" "0000660012340001" "8800123456780001"));
    // The 7 bytes after the 24 identity bytes hold the three counts and are all zero here.
    EXPECT_EQ(header.mid(24), QByteArray(7, '\0'));
    // The buffer starts with a little-endian length of 93; only that many bytes are kept and
    // zero-filled to 220, so the trailing 0x77 bytes never appear.
    const QByteArray summary = summaryField(IntToBytesLE(93) + QByteArray(93, '\x5A') + QByteArray(163, '\x77'));
    ASSERT_EQ(summary.size(), 220);
    EXPECT_EQ(summary, QByteArray(93, '\x5A') + QByteArray(127, '\0'));

    // With every count zero, the three parts are left out; "stale" is dropped because the detail
    // count is 0.
    EXPECT_EQ(declarationBody(header, summary, {}, {}, "stale", 0), header + summary);

    const QByteArray full = declarationHeader(id, 2, 258, 3);
    // Counts 2, 258 and 3 encode as one byte 02, two big-endian bytes 01 02 and four big-endian
    // bytes 00000003; 256 for the first count does not fit its byte and throws.
    EXPECT_EQ(full.mid(24), QByteArray::fromHex("02010200000003"));
    // With counts present, the use, day and detail parts follow the summary in that order.
    EXPECT_EQ(declarationBody(full, summary, "UU", "DD", "XX", 3), full + summary + "UUDDXX");
    EXPECT_EQ(errorOf([&] { declarationHeader(id, 256, 0, 0); }), QStringLiteral("发票使用记录过多,无法申报!"));

    const QByteArray detail = detailHeader(id, 1);
    EXPECT_EQ(detail.size(), kDetailHeaderSize);
    // The detail header ends with the count as 4 big-endian bytes; the monitoring body is just the
    // 24 identity bytes in header order.
    EXPECT_EQ(detail.right(4), QByteArray::fromHex("00000001"));
    EXPECT_EQ(monitoringBody(id), header.left(24));
}

TEST(Bodies, SummaryFieldNeverReadsPastItsBuffer)
{
    // An empty buffer has no length prefix at all and yields a field of 220 zero bytes.
    EXPECT_EQ(summaryField(QByteArray()), QByteArray(220, '\0'));
    // A length beyond the buffer counts as the buffer.
    EXPECT_EQ(summaryField(IntToBytesLE(0xFFFFFFFF) + "abc"), QByteArray("abc") + QByteArray(217, '\0'));
    // More than 220 bytes are cut to the field.
    EXPECT_EQ(summaryField(IntToBytesLE(256) + QByteArray(256, '\x01')), QByteArray(220, '\x01'));
}

TEST(Bodies, AuthenticityQueryLayout)
{
    // Offsets: taxpayer code at 0, the 10-byte padded invoice code at 8, the big-endian number at
    // 18, the machine number padded to 8 at 22, the yyyymmdd date digits at 30, the amount in fen
    // little-endian at 34 (1234.5 gives 123450), and the tax-control code digits at 38.
    const QByteArray q = authenticityQuery(QStringLiteral("1101080000012345"), QStringLiteral("660012340001"),
                                           QStringLiteral("144031900111"), 12, QDate(2026, 12, 1),
                                           QStringLiteral("1234.5"), QStringLiteral("12345678901234567890"));
    ASSERT_EQ(q.size(), kAuthenticityQuerySize);
    EXPECT_EQ(q.mid(0, 8), QByteArray::fromHex("1101080000012345"));
    EXPECT_EQ(q.mid(8, 10), QByteArray::fromHex("00000000144031900111"));
    EXPECT_EQ(q.mid(18, 4), QByteArray::fromHex("0000000C"));
    EXPECT_EQ(q.mid(22, 8), QByteArray::fromHex("0000660012340001"));
    EXPECT_EQ(q.mid(30, 4), QByteArray::fromHex("20261201"));
    EXPECT_EQ(q.mid(34, 4), IntToBytesLE(123450));
    EXPECT_EQ(q.mid(38, 10), QByteArray::fromHex("12345678901234567890"));

    // A short tax-control code fills from the left; a date the device cannot hold stays zero.
    const QByteArray s = authenticityQuery(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), 1,
                                           QDate(2150, 1, 1), QStringLiteral("0.01"), QStringLiteral("123"));
    EXPECT_EQ(s.mid(30, 4), QByteArray(4, '\0'));
    // "0.01" becomes 1 fen.
    EXPECT_EQ(s.mid(34, 4), IntToBytesLE(1));
    EXPECT_EQ(s.mid(38, 10), QByteArray::fromHex("12300000000000000000"));

    // 42949672.96 is 4294967296 fen, one past the largest 32-bit value, so it is refused.
    EXPECT_EQ(errorOf([] {
                  authenticityQuery(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), 1, QDate(2026, 1, 1),
                                    QStringLiteral("42949672.96"), QStringLiteral("1"));
              }),
              QStringLiteral("开票金额错误!"));
}

TEST(Bodies, OnlyAGenuineVerdictCountsAsGenuine)
{
    // Texts that share words with the genuine verdict are still not genuine, and neither is an
    // empty text.
    const struct {
        const char* verdict;
        bool genuine;
    } cases[] = {
        {"该发票为真票,与税务机关登记的开票信息一致。", true},
        {"该发票不是真票,税务机关无与之相符的开票信息!", false},
        {"该发票已作废或已开具红字发票!", false},
        {"非真票!", false},
        {"假票", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Net::verdictIsGenuine(QString::fromUtf8(c.verdict)), c.genuine) << c.verdict;
}

TEST(Session, KeyAndProofComeFromTheCardsAnswer)
{
    // Byte i of the signature is i, which makes each slice recognisable: the key is bytes 96..111,
    // and the 32-byte proof decrypts under that key to bytes 112..127. A signature one byte short
    // is refused.
    QByteArray signature(128, '\0');
    for (int i = 0; i < 128; ++i)
        signature[i] = static_cast<char>(i);
    QByteArray key, proof;
    ASSERT_TRUE(deriveSessionKey(signature, &key, &proof));
    EXPECT_EQ(key, signature.mid(96, 16));
    ASSERT_EQ(proof.size(), 32);
    QByteArray plain;
    ASSERT_TRUE(aesDecrypt(key, proof, &plain));
    EXPECT_EQ(plain, signature.mid(112, 16));
    EXPECT_FALSE(deriveSessionKey(signature.left(127), &key, &proof));
}
