/*
 * Turns fixed-size device records into structs, and those structs into list rows of text. Each
 * parser first checks that the record reaches its last field and gives nullopt otherwise, so rows
 * are built only from parsed values. Amounts stay integer fen until a row formats them with two
 * decimals.
 */
#include "reports/devicerecords.h"

#include "core/helpers/helpers.h"
#include "device/records.h"
#include "reports/reportformat.h"

namespace ReportRecords {

using DeviceRecords::le16;
using DeviceRecords::le32;

// Floating-point division, so 12345 fen gives "123.45" and 0 gives "0.00".
QString fenText(quint32 fen) { return QString::asprintf("%.2f", fen / 100.0); }

std::optional<DayTrade> parseDayTrade(const QByteArray& r)
{
    // The last refund amount starts at 40 + 4 * 5 = 60 and ends at 64, so a shorter record is
    // refused.
    if (r.size() < 64)
        return std::nullopt;
    DayTrade d;
    d.day = DeviceRecords::strictDate(r, 0);
    // Keeps the date bytes as text so the row can still show them when strictDate yields an
    // invalid date.
    d.dayDigits = BytesToHex(QByteArrayView(r), 0, 8);
    d.normal = le16(r, 4);
    d.refund = le16(r, 6);
    d.voided = le16(r, 8);
    // Six normal amounts fill offsets 16 to 39 and six refund amounts fill 40 to 63, four bytes
    // each.
    for (int k = 0; k < 6; ++k) {
        d.normalFen[k] = le32(r, 16 + 4 * k);
        d.refundFen[k] = le32(r, 40 + 4 * k);
    }
    return d;
}

QStringList dayTradeRow(quintptr seq, const DayTrade& d)
{
    // The row always has 17 cells: sequence, day, three counts, six normal and six refund amounts.
    QStringList row{QString::number(qulonglong(seq)), d.day.isValid() ? ReportFormat::dateText(d.day) : d.dayDigits,
                    QString::number(d.normal),
                    QString::number(d.refund), QString::number(d.voided)};
    for (quint32 fen : d.normalFen)
        row << fenText(fen);
    for (quint32 fen : d.refundFen)
        row << fenText(fen);
    return row;
}

std::optional<RollSummary> parseRollSummary(const QByteArray& r)
{
    if (r.size() < 40)
        return std::nullopt;
    RollSummary s;
    s.code = BytesToHex(QByteArrayView(r), 0, 20);
    s.first = le32(r, 12);
    s.last = le32(r, 16);
    // The counts are single bytes read as unsigned, so a byte of 200 stays 200 instead of turning
    // negative.
    s.normal = quint8(r[20]);
    s.refund = quint8(r[21]);
    s.voided = quint8(r[22]);
    s.normalFen = le32(r, 24);
    s.refundFen = le32(r, 28);
    s.firstDate = DeviceRecords::date(r, 32);
    s.lastDate = DeviceRecords::date(r, 36);
    return s;
}

std::optional<PrintedInvoice> parseInvoice(const QByteArray& r)
{
    // refundedNo is read at offset 24 and ends at 28, the shortest record accepted.
    if (r.size() < 28)
        return std::nullopt;
    PrintedInvoice p;
    p.issued = PackedToDateTime(DeviceRecords::be32(r, 0));
    p.number = le32(r, 4);
    p.kind = quint8(r[8]);
    p.fen = le32(r, 12);
    // The eight bytes at offsets 16 to 23 go to WordsToDigits20 for the skm text.
    p.skm = WordsToDigits20(QByteArrayView(r.constData() + 16, 8));
    p.refundedNo = le32(r, 24);
    return p;
}

QString kindText(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("正常票");
    case 2: return QStringLiteral("退票");
    case 3: return QStringLiteral("废票");
    default: return {};
    }
}

QStringList invoiceRow(quintptr seq, const PrintedInvoice& p)
{
    // "%.8u" pads to eight digits, so 123 prints as 00000123. An invalid issue time gives an empty
    // cell.
    return {QString::number(qulonglong(seq)),
            p.issued.isValid() ? p.issued.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
            QString::asprintf("%.8u", p.number),
            kindText(p.kind),
            fenText(p.fen),
            p.skm,
            QString::asprintf("%.8u", p.refundedNo)};
}

} // namespace ReportRecords
