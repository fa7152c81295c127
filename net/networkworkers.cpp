/*
 * Worker routines for the server commands. Each casts its command with `as`, builds a body and
 * exchanges it, stores what the answer yields and sets ResultCode to 0 only when nothing threw.
 * Authentication and key transfer go through post as plain packets. Every other routine uses
 * encryptedExchange, which encrypts with the command's SessionKey and sends the session cookie.
 * Every failure leaves as a BsException carrying a fixed text or the server's own text.
 * installNetworkWorkers registers each routine for its CommandId.
 */
#include "net/networkworkers.h"

#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "device/commands.h"
#include "device/workers.h"
#include "net/http.h"
#include "net/bodies.h"
#include "net/packet.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace Net {

namespace {

// Used whenever the command does not carry an 8-byte header of its own.
const QByteArray kDefaultPacketHeader = QByteArray::fromHex("0028010202000000");

HttpSettings settingsOf(const CNetworkData& cmd)
{
    HttpSettings s;
    s.url = cmd.ServerUrl;
    s.readTimeoutMs = cmd.NetTimeout;
    s.sendBuffer = cmd.FrameSize;
    // The cancel flag points into the command. The command must stay alive through the post, which
    // is synchronous.
    s.cancel = &cmd.CancelRequested;
    return s;
}

QByteArray packetHeader(const CNetworkData& cmd)
{
    // Any other size, empty included, falls back to the default header.
    return cmd.PacketHeader.size() == 8 ? cmd.PacketHeader : kDefaultPacketHeader;
}

struct Posted {
    OuterAnswer answer;
    QStringList setCookies;
    bool parsed = false; // false: a status other than 200, nothing to read
};

// Sends one request and parses the outer answer. Transport failures throw BsException.
Posted post(CNetworkData& cmd, quint8 type, QByteArrayView data, bool withCookie, bool logPackets)
{
    const QByteArray text = requestText(type, data);
    if (logPackets)
        Log::debug(QStringLiteral("send:") + QString::fromLatin1(text));
    // Without the cookie an empty id is passed, so postText adds no Cookie header.
    const HttpReply reply = postText(settingsOf(cmd), text, withCookie ? cmd.ServerSessionId : QString());
    // Cancel and time-out are checked before the generic failure so that each gets its own
    // message. A non-200 status counts as a network error, with the status written to the log.
    if (reply.kind == HttpReply::Cancelled) {
        Log::info(QStringLiteral("%1: %2").arg(kCancelledText, reply.error));
        throw BsException(kCancelledText);
    }
    if (reply.kind == HttpReply::Timeout) {
        Log::error(QStringLiteral("%1: %2").arg(kTimeoutText, reply.error));
        throw BsException(kTimeoutText);
    }
    if (reply.kind != HttpReply::Ok || reply.status != 200) {
        Log::error(QStringLiteral("%1: %2 (HTTP %3)").arg(kNetworkErrorText, reply.error).arg(reply.status));
        throw BsException(kNetworkErrorText);
    }
    Posted p;
    // An empty or whitespace-only body is reported before anything is logged or parsed.
    if (reply.body.trimmed().isEmpty())
        throw BsException(kReceiveFailedText);
    if (logPackets)
        Log::debug(QStringLiteral("recv:") + QString::fromLatin1(reply.body));
    p.answer = parseOuterAnswer(reply.body);
    p.setCookies = reply.setCookies;
    p.parsed = true;
    return p;
}

// One encrypted exchange; returns the data characters of the success answer.
QByteArray encryptedExchange(CNetworkData& cmd, quint8 code, const QByteArray& body, bool logPackets = true)
{
    cmd.RequestCode = code;
    // BodyLength records the plain body length, taken before compression and encryption.
    cmd.BodyLength = static_cast<quint32>(body.size());
    const QByteArray data = encryptedRequestData(packetHeader(cmd), code, body, cmd.SessionKey);
    // Encrypted exchanges always send the session cookie obtained by workAuthenticate.
    const Posted p = post(cmd, kEncryptedPacket, data, true, logPackets);
    // The answer is decrypted with the same SessionKey. A server failure code becomes a
    // BsException carrying the server's text.
    return encryptedAnswerData(p.answer, cmd.SessionKey, code);
}

// Stores bytes as a 32-bit little-endian length and the bytes in a 260-byte result buffer.
void storeLengthPrefixed(DeviceBuffer& buffer, const QByteArray& bytes)
{
    // Four bytes are reserved for the length. For example, a 260-byte buffer holds at most 256
    // data bytes, and 257 bytes throw.
    const int room = buffer.size() - 4;
    if (bytes.size() > room)
        throw BsException(kUnknownAnswerText);
    buffer.assign(IntToBytesLE(static_cast<quint32>(bytes.size())) + bytes);
}

// A command of the wrong class throws rather than being written through the wrong type.
template <class T>
T& as(CBaseData& c)
{
    T* t = dynamic_cast<T*>(&c);
    if (!t)
        throw BsException(kWrongCommandClassText);
    return *t;
}

} // namespace

void workAuthenticate(CBaseData& command)
{
    auto& cmd = as<CAuthenticateData>(command);
    // At most the first 8 characters of CardNo are sent. There is no cookie because no session
    // exists yet.
    const Posted p = post(cmd, kCardNumberPacket, cmd.CardNo.left(8), false, true);
    // A refusal throws with the server's own text as the message.
    if (p.answer.code == kRefusedAnswer)
        throw BsException(serverText(p.answer.data));
    cmd.Challenge = p.answer.data.left(129);
    // Empty when no JSESSIONID cookie came back. Only a digest of the id is logged.
    cmd.ServerSessionId = sessionIdFromSetCookies(p.setCookies);
    if (!cmd.ServerSessionId.isEmpty())
        Log::debug(QStringLiteral("SessionID:") + sessionDigest(cmd.ServerSessionId));
    cmd.ResultCode = 0;
}

void workAesToServer(CBaseData& command)
{
    auto& cmd = as<CAESToServerData>(command);
    // The 32 key bytes travel in a plain packet, but with the session cookie from authentication.
    const Posted p = post(cmd, kKeyTransferPacket, QByteArrayView(reinterpret_cast<const char*>(cmd.Key.data()), 32),
                          true, true);
    if (p.answer.code == kKeyAcceptedAnswer)
        cmd.Accepted = 1;
    else if (p.answer.code == kRefusedAnswer)
        cmd.Accepted = 0;
    else
        throw BsException(kUnknownAnswerText);
    cmd.ReplyText = serverText(p.answer.data);
    cmd.ResultCode = 0;
}

void workReportInvData(CBaseData& command)
{
    auto& cmd = as<CReportInvDataToServer>(command);
    // The detail count is a big-endian 32-bit value at offset 27, so the header needs at least 31
    // bytes (27 + 4). A shorter header gives 0.
    const quint32 detailCount = cmd.DeclareHeader.size() >= 31
        ? qFromBigEndian<quint32>(cmd.DeclareHeader.constData() + 27)
        : 0;
    const QByteArray body =
        declarationBody(cmd.DeclareHeader, cmd.Summary, cmd.InvoiceUse, cmd.DayTrade, cmd.InvoiceDetail, detailCount);
    const QByteArray data = encryptedExchange(cmd, kDeclarationRequest, body);
    // The answer's hex text is turned into bytes and stored with its length in Result.
    storeLengthPrefixed(cmd.Result, HexTextToBytes(QByteArrayView(data)));
    cmd.ResultCode = 0;
}

void workReportInvDetail(CBaseData& command)
{
    auto& cmd = as<CReportInvDetailToServerData>(command);
    // Here the count is at offset 24, needing at least 28 bytes.
    const quint32 count = cmd.DetailHeader.size() >= 28 ? qFromBigEndian<quint32>(cmd.DetailHeader.constData() + 24) : 0;
    const QByteArray body = detailBody(cmd.DetailHeader, cmd.InvoiceDetail, count);
    Log::info(QStringLiteral("开始发票明细申报..."));
    // The answer data is not used; reaching the next line means the server accepted.
    encryptedExchange(cmd, kDetailRequest, body);
    Log::info(QStringLiteral("发票明细申报成功!"));
    cmd.ResultCode = 0;
}

void workSuperviseAlone(CBaseData& command)
{
    auto& cmd = as<CGetSuperviseDataAloneFromServerData>(command);
    // leftJustified with truncation makes each field exactly 8 bytes, padded with NULs or cut, for
    // a 24-byte body. For example, "AB" becomes "AB" followed by six NULs.
    const QByteArray body = cmd.TaxpayerCode.leftJustified(8, '\0', true) + cmd.MachineNo.leftJustified(8, '\0', true)
        + cmd.CardNo.leftJustified(8, '\0', true);
    Log::info(QStringLiteral("单独获取监控信息..."));
    const QByteArray data = encryptedExchange(cmd, kMonitoringRequest, body);
    storeLengthPrefixed(cmd.Result, HexTextToBytes(QByteArrayView(data)));
    cmd.ResultCode = 0;
}

void workGetInvSale(CBaseData& command)
{
    auto& cmd = as<CGetInvSaleFromServerData>(command);
    // The fields are 8 + 8 + 10 + 4 bytes, giving a 30-byte body.
    const QByteArray body = cmd.TaxpayerCode.leftJustified(8, '\0', true) + cmd.CardNo.leftJustified(8, '\0', true)
        + cmd.InvoiceCode.leftJustified(10, '\0', true) + cmd.FirstNo.leftJustified(4, '\0', true);
    Log::info(QStringLiteral("从服务器下载发票..."));
    const QByteArray bytes = HexTextToBytes(QByteArrayView(encryptedExchange(cmd, kApplyPurchaseRequest, body)));
    // The card takes exactly one purchase record; anything else cannot be written.
    if (bytes.size() != cmd.Purchase.size())
        throw BsException(kUnknownAnswerText);
    cmd.Purchase.assign(bytes);
    Log::info(QStringLiteral("下载发票成功!"));
    cmd.ResultCode = 0;
}

void workInvSaleAdvice(CBaseData& command)
{
    auto& cmd = as<CGetInvSaleAdviceToServerData>(command);
    QByteArray body = cmd.TaxpayerCode.leftJustified(8, '\0', true) + cmd.CardNo.leftJustified(8, '\0', true)
        + cmd.InvoiceCode.leftJustified(10, '\0', true) + cmd.FirstNo.leftJustified(4, '\0', true);
    // WriteResult is appended as one byte, making the body 31 bytes.
    body.append(static_cast<char>(cmd.WriteResult));
    encryptedExchange(cmd, kPurchaseNoticeRequest, body);
    cmd.ResultCode = 0;
}

void workInvoiceAuthenticity(CBaseData& command)
{
    auto& cmd = as<CInvoiceAuthenticityData>(command);
    // Exactly 48 bytes of Query are sent.
    const QByteArray query(reinterpret_cast<const char*>(cmd.Query.data()), 48);
    // logPackets is false, so neither this request nor its answer is written to the debug log.
    const QByteArray data = encryptedExchange(cmd, kAuthenticityRequest, query, false);
    cmd.Verdict = serverText(data);
    cmd.ResultCode = 0;
}

void workDisconnectFromServer(CBaseData& command)
{
    auto& cmd = as<CDisconnectFromServerData>(command);
    Log::info(QStringLiteral("断开服务器连接..."));
    // An empty body still sends the header, the code and a zero length.
    encryptedExchange(cmd, kCloseRequest, QByteArray());
    Log::info(QStringLiteral("断开连接成功!"));
    cmd.ResultCode = 0;
}

void installNetworkWorkers()
{
    // Runs curl's global init on the calling thread before any worker posts.
    initHttp();
    setNetworkWorker(CommandId::Authenticate, workAuthenticate);
    setNetworkWorker(CommandId::ReportInvDataToServer, workReportInvData);
    setNetworkWorker(CommandId::ReportInvDetailToServer, workReportInvDetail);
    setNetworkWorker(CommandId::AESToServer, workAesToServer);
    setNetworkWorker(CommandId::GetInvSaleFromServer, workGetInvSale);
    setNetworkWorker(CommandId::GetInvSaleAdviceToServer, workInvSaleAdvice);
    setNetworkWorker(CommandId::InvoiceAuthenticity, workInvoiceAuthenticity);
    setNetworkWorker(CommandId::DisconnectFromServer, workDisconnectFromServer);
    setNetworkWorker(CommandId::GetSuperviseDataAloneFromServer, workSuperviseAlone);
}

} // namespace Net
