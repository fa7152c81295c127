// Shared text, number and date helpers: pure free functions, safe on any thread.
//
// Byte strings are QByteArray / QByteArrayView (a raw device buffer is passed as
// QByteArrayView(ptr, size)); text shown to the user is QString. Byte-level text helpers work on
// GBK bytes; their QString forms convert through the GBK helper (gbk.h).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

// ---- hexadecimal text and bytes -------------------------------------------------------------

// Two upper-case hexadecimal digits per byte.
QByteArray BytesToHexText(QByteArrayView bytes);

// Reads hexadecimal text; an optional "0x"/"0X" prefix is skipped, and so is every character that
// is not a hexadecimal digit. Overflow beyond 64 bits wraps.
quint64 HexTextToInt(QStringView hexText);
quint64 HexTextToInt(QByteArrayView hexText);

// Two digits per byte; a trailing odd digit is dropped. A character that is not a hexadecimal
// digit counts as 0, so the result always has half the text's length.
QByteArray HexTextToBytes(QStringView hexText);
QByteArray HexTextToBytes(QByteArrayView hexText);

// `digits` hexadecimal digits of `bytes` from byte `start`, high nibble first; for an odd count
// the last byte gives only its high nibble. Digits beyond the end of `bytes` are not produced.
QString BytesToHex(QByteArrayView bytes, int start, int digits);

// One byte per digit pair (read as HexTextToInt reads it); an odd-length text gets a "0" appended.
QByteArray HexTextToChars(QStringView hexText);
QByteArray HexTextToChars(QByteArrayView hexText);

// Appends two upper-case hexadecimal digits for each of the first `count` bytes (at most
// bytes.size()) to `text`.
void AppendHex(QByteArrayView bytes, qsizetype count, QByteArray& text);
void AppendHex(QByteArrayView bytes, qsizetype count, QString& text);

// ---- BCD and device dates -------------------------------------------------------------------

// Device date (4 BCD bytes yyyy mm dd) or date-time (5 to 7 bytes: + hh [nn [ss]]); bytes past
// the 7th are ignored. An all-zero year, month or day, fewer than 4 bytes, or digits that do not
// form a valid date and time give 2000-01-01 00:00:00. Local time.
QDateTime BcdToDateTime(QByteArrayView bytes);

// Writes yyyymmdd as 4 BCD bytes (century, year, month, day). Fails, leaving the buffer
// unchanged, unless the number has 8 digits with century 19 or 20, month <= 12 and day <= 31.
bool DateToBcd(int yyyymmdd, unsigned char* buffer4);
bool DateToBcd(int yyyymmdd, char* buffer4);

// Packed date-time: bits 31-20 year - 2000, 19-16 month, 15-11 day, 10-6 hour, 5-0 minute.
// Fields that do not form a valid date and time give an invalid QDateTime. Local time.
QDateTime PackedToDateTime(quint32 packed);

// 8 bytes holding two big-endian 32-bit numbers -> 20 digits ("%010u" twice). Fewer than 8 bytes
// give an empty string.
QString WordsToDigits20(QByteArrayView bytes);

// ---- integers and byte order ----------------------------------------------------------------

quint32 SwapInt32(quint32 value);
quint16 SwapInt16(quint16 value);

QByteArray ByteToBytes(quint8 value);     // 1 byte
QByteArray IntToBytesBE(quint32 value);   // 4 bytes, most significant first
QByteArray IntToBytesLE(quint32 value);   // 4 bytes, least significant first
QByteArray ShortToBytesBE(quint16 value); // 2 bytes, most significant first

// ---- amounts and quantities -----------------------------------------------------------------

// "12.50" -> 1250. The text (blanks around it ignored) must be digits, a point and exactly two
// decimals, and fit in 32 bits unsigned. On any other text: *ok = false and 0 when ok is given,
// otherwise std::invalid_argument is thrown.
quint32 AmountTextToCents(const QString& text, bool* ok = nullptr);

// Scaled decimal: number of decimals in the high byte, the digits without the point in the low
// 24 bits. "12" -> 0/12, "12.00" -> 0/12, "12.50" -> 2/1250, "12.5" -> 1/125. Text that is not
// an unsigned decimal number, or whose digits exceed 24 bits, fails as AmountTextToCents does.
quint32 DecimalTextToScaled(const QString& text, bool* ok = nullptr);

// The amount in Chinese capital characters ("壹拾贰元叁角整"). The fraction is rounded to whole
// fen, a half fen going to the even fen. Negative or non-finite amounts give an empty string.
QString AmountToCapital(double amount);
// Same for an amount in ten-thousandths of a yuan (the Money representation).
QString AmountToCapitalMoney(qint64 tenThousandths);

// ---- text -----------------------------------------------------------------------------------

// Every delimiter becomes a line break, then the text is split into lines (CR, LF and CRLF all
// end a line; a final line break adds no empty entry; consecutive delimiters give empty entries).
QStringList SplitText(const QString& text, const QString& delimiter);

// Only the characters "0" to "9".
QString DigitsOnly(const QString& text);
// An invoice number as typed and shown: "%-.8d", at least eight digits with zeros in front.
QString InvoiceNumberText(qint64 number);
// A number field's text after leaving it: a number rewritten by InvoiceNumberText, other text
// trimmed, empty stays empty.
QString NormaliseInvoiceNumberText(const QString& text);

// Each level-1 GB 2312 character becomes the lower-case initial of its reading; other
// double-byte characters with both bytes >= 160 are dropped; everything else is kept.
QByteArray PinyinInitials(const QByteArray& gbk);
QString PinyinInitials(const QString& text);

// Inserts a blank before a double-byte character wherever the run of single-byte characters
// before it has odd length, so double-byte characters start at even byte positions.
// The QString form measures each character by its GBK width (2 for characters GBK lacks).
QByteArray PadForDoubleByte(const QByteArray& gbk);
QString PadForDoubleByte(const QString& text);

// ---- version --------------------------------------------------------------------------------

// The program's own version as "major.minor.release.build". For a file name other than the
// program's ("invdesk", "invdesk.exe", with or without a folder) the text is empty: such a file
// carries no version record we know. "-1" when the built-in version cannot be read.
QString FileVersionText();
QString FileVersionText(const QString& fileName);

// Pads or checks a version text to four dot-separated numbers of 0..65535 each; "-1" when it is
// not such a text.
QString VersionTextFourParts(const QString& version);
