#pragma once
// The device records read by the query windows: day-trade (64 bytes), roll summary (40 bytes)
// and the fields of the invoice record that the printed-invoice query lists.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ReportRecords {

struct DayTrade {
    QDate day;             // invalid when the record's date is not a BCD date
    QString dayDigits;     // the date bytes as 8 hexadecimal digits, as the device sent them
    int normal = 0, refund = 0, voided = 0;
    std::array<quint32, 6> normalFen{};
    std::array<quint32, 6> refundFen{};
};
// nullopt when the record is shorter than 64 bytes.
std::optional<DayTrade> parseDayTrade(const QByteArray& record);
// The list row: sequence number, day (its digits as sent when not a date), three counts, six
// normal and six refund amounts.
QStringList dayTradeRow(quintptr seq, const DayTrade& d);

struct RollSummary {
    QString code;          // 20 digits
    quint32 first = 0, last = 0;
    int normal = 0, refund = 0, voided = 0;
    quint32 normalFen = 0, refundFen = 0;
    QDate firstDate, lastDate;
};
std::optional<RollSummary> parseRollSummary(const QByteArray& record);

struct PrintedInvoice {
    QDateTime issued;
    quint32 number = 0;
    int kind = 0;          // 1 normal, 2 refund, 3 void
    quint32 fen = 0;
    QString skm;           // 20 digits
    quint32 refundedNo = 0;
};
// nullopt when the record is shorter than 28 bytes.
std::optional<PrintedInvoice> parseInvoice(const QByteArray& record);
QString kindText(int kind); // "正常票", "退票", "废票" or ""
// The list row: sequence number, issue time, number, kind, amount, tax-control code, refunded number.
QStringList invoiceRow(quintptr seq, const PrintedInvoice& p);

// fen / 100 as "%.2f".
QString fenText(quint32 fen);

} // namespace ReportRecords
