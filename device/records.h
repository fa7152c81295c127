#pragma once
// The device's record vocabulary, shared by every layer that reads device records: the message
// numbers the record streams are registered for, bounds-checked integer readers, BCD dates and
// GBK text fields. Plain functions, safe on any thread.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace DeviceRecords {

// Message numbers a DeviceMessageReceiver registers for; each caller picks the stream's number.
enum Message : unsigned int {
    InvoiceMessage = 1124,      // invoice records (and the detail test's detail record)
    DetailDayMessage = 1125,    // invoice detail and day-trade records
    DeclareRollMessage = 1126,  // declaration detail and distributed-roll records
};

// Unsigned integers at `offset`: little-endian, or big-endian for the fields marked so. A field
// that does not lie wholly inside the record (negative offset, past the end) reads as 0.
quint32 le32(const QByteArray& record, int offset);
quint16 le16(const QByteArray& record, int offset);
quint32 be32(const QByteArray& record, int offset);

// GBK text field of `size` bytes, cut at the first zero byte; only the part inside the record
// is read (a negative offset reads nothing).
QString text(const QByteArray& record, int offset, int size);

// 4-byte BCD date (yy yy mm dd) as BcdToDateTime reads it; a field not wholly inside the record
// gives 2000-01-01, as a short date does there.
QDate date(const QByteArray& record, int offset);
// The same field as a date only when its digits form one (decimal digits, year not zero, a real
// month and day); otherwise, and outside the record, an invalid QDate.
QDate strictDate(const QByteArray& record, int offset);
// 7-byte BCD date-time, read as date() reads a date.
QDateTime dateTime(const QByteArray& record, int offset);

// A date as the device functions take it: year * 10000 + month * 100 + day.
qint32 dateValue(const QDate& date);

} // namespace DeviceRecords
