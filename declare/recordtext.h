#pragma once
// Texts shown for the device's binary records: factory record, taxpayer record, tax items,
// declaration record and invoice detail record, and the byte coding of the settings sent to
// the device. Plain functions, no window.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace RecordText {

// 4-byte device date as yyyy-MM-dd.
QString date(const QByteArray& record, int offset);
// Amount in fen as "%.2f" of yuan.
QString amount(quint32 fen);
// The card password as shown: one '*' per digit.
QString masked(const QString& secret);

struct Factory {
    QString machineNo;      // 16 digits
    QString productionDate;
    QString hardwareVersion;
    QString softwareVersion;
};
Factory factory(const QByteArray& record48);

struct User {
    QString cardNo;
    QString cardPassword;
    QString startDate;
    QString expiryDate;
    QString name;
    QString code;           // taxpayer code, 16 digits
    QString id;             // identification number
    QString taxOffice;      // decimal value of the 8 hexadecimal digits
    bool userCard = false;  // declaration method 1
    QString deadline;
    QString singleLimit;
    QString monthLimit;
    QString refundLimit;
};
User user(const QByteArray& record276);

struct TaxItem {
    int index = 0;
    QString indexText;  // "%-.2d"
    QString code;       // 8 digits
    QString rate;       // percent, followed by "%"
    QString nameCn;
    QString nameEn;
};
// The items of a tax item table (48 bytes each); items with index 0 are left out.
QList<TaxItem> taxItems(int count, const QByteArray& items);

struct Declaration {
    QString cardNo;
    QString startDate;
    QString endDate;
    QString normalCount;
    QString refundCount;
    QString voidCount;
    QString normalTotal;
    QString refundTotal;
    struct Item {
        QString index;
        QString normal;
        QString refund;
    };
    QList<Item> items;  // always six
    QString status;     // "%0.2X"
    QString mac;        // "%0.2X %0.2X %0.2X %0.2X"
    QString check;      // "%0.2X"
    QString signature;  // 256 hexadecimal digits
};
Declaration declaration(const QByteArray& record224);

// Self-test result: "OK" for 0, "ERROR" otherwise.
QString selfCheck(qint32 result);

// Two decimal digits in one byte, tens in the high four bits (0..99; others give 0xFF).
quint8 twoDigitByte(int value);
// "hh:mm:ss" with blank or missing parts counting as 00, as three two-digit bytes. Empty when a
// part is not a number of at most two digits.
QByteArray timeBytes(const QString& text);

// The three lines of the detail test, from the detail record bytes. Empty when the record is
// shorter than its fixed part.
QStringList detailTestLines(const QByteArray& detail);

} // namespace RecordText
