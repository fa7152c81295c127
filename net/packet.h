#pragma once
// Packets of the tax-server exchange as plain functions over bytes: the outer packet with its
// check value, the inner message, compression and encryption of requests, and the parsing of
// answers. Nothing here touches the network; every parser checks its bounds and fails with
// the texts below (as BsException) instead of reading past the data.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace Net {

// Packet types of requests.
enum PacketType : quint8 { kCardNumberPacket = 1, kKeyTransferPacket = 3, kEncryptedPacket = 6 };

// Request codes of encrypted requests.
enum RequestCode : quint8 {
    kDeclarationRequest = 0x01,
    kDetailRequest = 0x02,
    kMonitoringRequest = 0x03,
    kApplyPurchaseRequest = 0x21,
    kPurchaseNoticeRequest = 0x22,
    kAuthenticityRequest = 0x31,
    kCloseRequest = 0xFF,
};

inline const QString kReceiveFailedText = QStringLiteral("接收数据包失败!");
inline const QString kCrcFailedText = QStringLiteral("CRC验证失败!");
inline const QString kUnknownAnswerText = QStringLiteral("未知服务器响应!");
inline const QString kTimeoutText = QStringLiteral("服务器连接超时!");
inline const QString kNetworkErrorText = QStringLiteral("网络连接异常!");
// The user stopped waiting for the server.
inline const QString kCancelledText = QStringLiteral("操作已取消!");

// Answer codes of the outer packet (card number and key transfer) and of the inner answer.
constexpr quint8 kRefusedAnswer = 0x05;
constexpr quint8 kKeyAcceptedAnswer = 0x04;
inline const QByteArray kInnerSuccess = QByteArrayLiteral("65");
inline const QByteArray kInnerFailure = QByteArrayLiteral("67");

// Length of the monitoring data a data declaration answers with, in hexadecimal characters.
constexpr int kDeclarationAnswerChars = 74;

// The two check-value bytes of `bytes`: the device library's CRC16, its two bytes exchanged.
QByteArray checkValue(QByteArrayView bytes);

// Outer packet: 4-byte big-endian length (data + 3), two zero bytes, type, data, check value.
QByteArray outerPacket(quint8 type, QByteArrayView data);

// Inner message of an encrypted request: the 8-byte packet header, the request code, the body
// length (4 bytes, big-endian) and the body.
QByteArray innerMessage(QByteArrayView header8, quint8 code, QByteArrayView body);

// Compressed form of an inner message: its upper-case hexadecimal text, zlib-compressed.
QByteArray compressInner(QByteArrayView inner);
// Inverse of compressInner (the server's side); false on a damaged stream.
bool uncompressInner(QByteArrayView compressed, QByteArray* inner);

// AES-128-ECB with the device library (PKCS#7). Encryption throws BsException on a key that is
// not 16 bytes; decryption returns false on a wrong key, length or padding.
QByteArray aesEncrypt(QByteArrayView key16, QByteArrayView plain);
bool aesDecrypt(QByteArrayView key16, QByteArrayView cipher, QByteArray* plain);

// The data part of an encrypted request: the inner message, compressed for request codes 1
// and 2, then encrypted under the session key.
QByteArray encryptedRequestData(QByteArrayView header8, quint8 code, QByteArrayView body,
                                QByteArrayView sessionKey);

// The request text: the outer packet as upper-case hexadecimal digits.
QByteArray requestText(quint8 type, QByteArrayView data);

struct OuterAnswer {
    quint8 code = 0;     // byte at offset 6
    QByteArray data;     // bytes between the code and the check value
    QByteArray codeText() const; // the code as two hexadecimal digits ("05")
};

// Parses an answer text. Throws BsException: kReceiveFailedText for an empty (blank) text,
// kCrcFailedText for fewer than 2 bytes, a wrong check value, or a packet too short to hold
// its header, type and check value (9 bytes). The length field is not relied on.
OuterAnswer parseOuterAnswer(QByteArrayView text);

struct InnerAnswer {
    QByteArray code;   // two characters
    QByteArray data;   // the data characters
};

// Parses a decrypted inner answer: characters 1-2 the code, 5-12 the data length D as eight
// hexadecimal digits, then D characters of data. Throws BsException kUnknownAnswerText when the
// text is too short for its header, the length is not hexadecimal, or (on success) fewer than
// D characters follow. A failure answer whose message is cut short keeps what arrived.
InnerAnswer parseInnerAnswer(QByteArrayView plain);

// The result of an encrypted exchange: decrypts `answer` under the key, parses it and returns
// the data characters of a "65" answer. Throws BsException with the server's message on "67",
// kUnknownAnswerText on any other code or an answer that does not decrypt. For the data
// declaration the data must be kDeclarationAnswerChars long, otherwise the data are the message.
QByteArray encryptedAnswerData(const OuterAnswer& answer, QByteArrayView sessionKey, quint8 code);

// Session id from a "Set-Cookie" value: cut at the first ";", split at "=", the second part
// when the first is exactly "JSESSIONID"; empty otherwise. Characters that could not stand in a
// cookie header (controls, blanks, ";" and ",") make it empty as well.
QString sessionIdFromSetCookie(const QString& setCookie);
// Session id of an answer with several "Set-Cookie" lines: the line that sets JSESSIONID counts,
// whatever other cookies come before or after it; empty when none does.
QString sessionIdFromSetCookies(const QStringList& setCookies);

// Bytes sent by the server as text (GBK), cut at the first zero byte.
QString serverText(QByteArrayView bytes);
// Text sent to the server (GBK).
QByteArray toServerText(const QString& text);

// A short, stable digest of a session id for the log (never the id itself).
QString sessionDigest(const QString& sessionId);

} // namespace Net
