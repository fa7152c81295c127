/*
 * Builds and parses the packet format. An outer packet holds a 4-byte big-endian length (data +
 * 3), two zero bytes, a type byte, the data and a 2-byte check value; it travels as hex text.
 * Encrypted requests wrap an inner message made of an 8-byte header, a code, a big-endian body
 * length and the body. For declaration and detail codes that message is first zlib-compressed as
 * hex text, then AES-ECB encrypted with a 16-byte session key. Answers are unpacked in reverse:
 * hex, outer check, decryption, then the inner answer of a 2-character code, an 8-hex-digit length
 * and the data. Further functions extract the session id from Set-Cookie lines and convert server
 * text from GBK.
 */
#include "net/packet.h"

#include "core/helpers/gbk.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/norfell/norfell.h"

#include <QCryptographicHash>

#include <zlib.h>

#include <vector>

namespace Net {

namespace {

const unsigned char* u8(QByteArrayView v) { return reinterpret_cast<const unsigned char*>(v.data()); }

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

QByteArray checkValue(QByteArrayView bytes)
{
    // CRC16 gets a copy two bytes longer than the data. The code reads its result from those two
    // trailing bytes and returns them in reverse order. Empty input hashes zero bytes.
    std::vector<unsigned char> buf(static_cast<size_t>(bytes.size()) + 2, 0);
    if (!bytes.isEmpty())
        std::copy(u8(bytes), u8(bytes) + bytes.size(), buf.begin());
    CRC16(buf.data(), static_cast<int32_t>(bytes.size()));
    const unsigned char* crc = buf.data() + bytes.size();
    QByteArray out(2, '\0');
    out[0] = static_cast<char>(crc[1]);
    out[1] = static_cast<char>(crc[0]);
    return out;
}

QByteArray outerPacket(quint8 type, QByteArrayView data)
{
    // The length covers the two zero bytes, the type byte and the data, but not itself or the
    // check. For example, 10 data bytes give a length of 13 and a 19-byte packet.
    QByteArray p = IntToBytesBE(static_cast<quint32>(data.size() + 3));
    p.append(2, '\0');
    p.append(static_cast<char>(type));
    p.append(data.data(), data.size());
    // The check value is computed over everything before it, the length field included.
    p.append(checkValue(p));
    return p;
}

QByteArray innerMessage(QByteArrayView header8, quint8 code, QByteArrayView body)
{
    QByteArray m(header8.data(), header8.size());
    // A shorter header is padded with NULs and a longer one cut to 8 bytes. For example, a 5-byte
    // header gets 3 NULs.
    m.resize(8, '\0');
    m.append(static_cast<char>(code));
    m.append(IntToBytesBE(static_cast<quint32>(body.size())));
    m.append(body.data(), body.size());
    return m;
}

QByteArray compressInner(QByteArrayView inner)
{
    // The hex text is compressed, not the raw bytes, so the input to zlib is twice the inner size.
    const QByteArray hex = BytesToHexText(inner);
    // compressBound gives enough room for any input, and compress updates size to the real length,
    // which trims the output.
    uLongf size = compressBound(static_cast<uLong>(hex.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(hex.constData()),
                 static_cast<uLong>(hex.size()))
        != Z_OK)
        throw BsException(QStringLiteral("数据压缩失败!"));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

bool uncompressInner(QByteArrayView compressed, QByteArray* inner)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    QByteArray hex;
    char chunk[16384];
    int rc = Z_OK;
    // Inflates in 16 KiB chunks until the stream ends or an error occurs.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        hex.append(chunk, static_cast<qsizetype>(sizeof chunk - z.avail_out));
        // If all input has been consumed and the last chunk was not filled, but the stream has not
        // ended, the data stops early.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            rc = Z_DATA_ERROR; // truncated stream
            break;
        }
    }
    inflateEnd(&z);
    // The decompressed text must be complete, of even length and made only of hex digits before it
    // is turned into bytes.
    if (rc != Z_STREAM_END || hex.size() % 2 != 0)
        return false;
    for (char c : hex)
        if (!isHexDigit(c))
            return false;
    *inner = HexTextToBytes(QByteArrayView(hex));
    return true;
}

QByteArray aesEncrypt(QByteArrayView key16, QByteArrayView plain)
{
    if (key16.size() != 16)
        throw BsException(QStringLiteral("无法获取密钥!"));
    // Sixteen extra bytes leave room for padding, and the output is cut to the size AESECBEncrypt
    // reports.
    QByteArray out(plain.size() + 16, '\0');
    int32_t n = 0;
    if (AESECBEncrypt(u8(plain), static_cast<int32_t>(plain.size()), reinterpret_cast<unsigned char*>(out.data()), &n,
                      u8(key16))
        != 0)
        throw BsException(QStringLiteral("数据加密失败!"));
    out.resize(n);
    return out;
}

bool aesDecrypt(QByteArrayView key16, QByteArrayView cipher, QByteArray* plain)
{
    // Ciphertext must be a non-empty multiple of 16 bytes; anything else is rejected before
    // decryption.
    if (key16.size() != 16 || cipher.isEmpty() || cipher.size() % 16 != 0)
        return false;
    QByteArray out(cipher.size() + 16, '\0');
    int32_t n = 0;
    if (AESECBDecrypt(u8(cipher), static_cast<int32_t>(cipher.size()), reinterpret_cast<unsigned char*>(out.data()),
                      &n, u8(key16))
        != 0
        || n < 0 || n > cipher.size())
        return false;
    out.resize(n);
    *plain = out;
    return true;
}

QByteArray encryptedRequestData(QByteArrayView header8, quint8 code, QByteArrayView body, QByteArrayView sessionKey)
{
    QByteArray inner = innerMessage(header8, code, body);
    // Only the declaration and detail requests are compressed.
    if (code == kDeclarationRequest || code == kDetailRequest)
        inner = compressInner(inner);
    return aesEncrypt(sessionKey, inner);
}

QByteArray requestText(quint8 type, QByteArrayView data)
{
    return BytesToHexText(outerPacket(type, data));
}

QByteArray OuterAnswer::codeText() const
{
    // The single code byte is shown as two hex characters.
    return BytesToHexText(QByteArrayView(reinterpret_cast<const char*>(&code), 1));
}

OuterAnswer parseOuterAnswer(QByteArrayView text)
{
    if (text.trimmed().isEmpty())
        throw BsException(kReceiveFailedText);
    const QByteArray bytes = HexTextToBytes(text.trimmed());
    // Too short, wrong check value and shorter than 9 bytes all give the same error. Nine bytes is
    // the smallest packet: 4 + 2 + 1 + 2 with empty data.
    if (bytes.size() < 2)
        throw BsException(kCrcFailedText);
    const qsizetype body = bytes.size() - 2;
    if (checkValue(QByteArrayView(bytes).first(body)) != bytes.mid(body))
        throw BsException(kCrcFailedText);
    if (bytes.size() < 9)
        throw BsException(kCrcFailedText);
    OuterAnswer a;
    a.code = static_cast<quint8>(bytes[6]);
    // The type byte sits at index 6, after the length and the two zero bytes. Data runs from index
    // 7 up to the check. For example, a 12-byte packet yields 3 data bytes.
    a.data = bytes.mid(7, body - 7);
    return a;
}

InnerAnswer parseInnerAnswer(QByteArrayView plain)
{
    if (plain.size() < 12)
        throw BsException(kUnknownAnswerText);
    // Characters 2 and 3 are not read. The length is the 8 hex digits at offsets 4 to 11, and data
    // starts at 12.
    const QByteArrayView lengthText = plain.sliced(4, 8);
    for (char c : lengthText)
        if (!isHexDigit(c))
            throw BsException(kUnknownAnswerText);
    const quint64 length = HexTextToInt(lengthText);
    InnerAnswer a;
    a.code = plain.first(2).toByteArray();
    const qsizetype available = plain.size() - 12;
    // A length beyond the available bytes is accepted only for the failure code, which then takes
    // whatever follows. A shorter length leaves trailing bytes ignored.
    if (length > static_cast<quint64>(available)) {
        if (a.code != kInnerFailure)
            throw BsException(kUnknownAnswerText);
        a.data = plain.sliced(12).toByteArray();
    } else {
        a.data = plain.sliced(12, static_cast<qsizetype>(length)).toByteArray();
    }
    return a;
}

QByteArray encryptedAnswerData(const OuterAnswer& answer, QByteArrayView sessionKey, quint8 code)
{
    QByteArray plain;
    if (!aesDecrypt(sessionKey, answer.data, &plain))
        throw BsException(kUnknownAnswerText);
    const InnerAnswer inner = parseInnerAnswer(plain);
    if (inner.code == kInnerFailure)
        throw BsException(serverText(inner.data));
    if (inner.code != kInnerSuccess)
        throw BsException(kUnknownAnswerText);
    // A declaration answer of any length other than kDeclarationAnswerChars is thrown as server
    // text.
    if (code == kDeclarationRequest && inner.data.size() != kDeclarationAnswerChars)
        throw BsException(serverText(inner.data));
    return inner.data;
}

QString sessionIdFromSetCookie(const QString& setCookie)
{
    // Only the part before the first ';' is examined, and its name must be exactly "JSESSIONID",
    // with case significant. For example, "JSESSIONID=ab12; Path=/" yields "ab12".
    const QStringList first = SplitText(setCookie, QStringLiteral(";"));
    if (first.isEmpty())
        return QString();
    const QStringList parts = SplitText(first.first(), QStringLiteral("="));
    if (parts.size() < 2 || parts.at(0) != QLatin1String("JSESSIONID"))
        return QString();
    const QString id = parts.at(1);
    for (QChar c : id)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char(';') || c == QLatin1Char(','))
            return QString();
    return id;
}

QString sessionIdFromSetCookies(const QStringList& setCookies)
{
    // The first line named JSESSIONID decides. If its value is rejected the result is empty, and
    // later lines are not tried.
    for (const QString& line : setCookies) {
        const QStringList parts = SplitText(SplitText(line, QStringLiteral(";")).value(0), QStringLiteral("="));
        if (parts.value(0) == QLatin1String("JSESSIONID"))
            return sessionIdFromSetCookie(line);
    }
    return QString();
}

QString serverText(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    // The text ends at the first NUL; the bytes before it are decoded as GBK.
    const QByteArray cut = (zero < 0 ? bytes : bytes.first(zero)).toByteArray();
    return fromGbk(cut);
}

QByteArray toServerText(const QString& text)
{
    return toGbk(text);
}

QString sessionDigest(const QString& sessionId)
{
    if (sessionId.isEmpty())
        return QStringLiteral("(none)");
    // The log gets the first 4 bytes of a SHA-256 digest as 8 hex characters. Log lines from the
    // same session can be matched without writing the id itself.
    const QByteArray h = QCryptographicHash::hash(sessionId.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(h.left(4).toHex());
}

} // namespace Net
