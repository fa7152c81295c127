#pragma once
// Text forms shared by the query windows: invoice numbers, dates as the database returns
// them, amounts with the currency sign, and the digits-only number edits.
#include "core/db/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class QLineEdit;
class QDateEdit;

namespace ReportFormat {

// A DATE / TIMESTAMP value as either engine returns it (QDate, QDateTime or ISO text).
QDate toDate(const QVariant& v);
QDateTime toDateTime(const QVariant& v);
// "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss"; empty for null.
QString dateText(const QDate& d);
QString dateText(const QVariant& v);
QString dateTimeText(const QVariant& v);
// "%.2m": two decimals after the currency sign.
QString currency(Money m);
// Last day of the month of d.
QDate monthEnd(const QDate& d);

// Number edit: at most 8 characters, only digits (backspace, tab and enter pass), reformatted
// "%-.8d" when left.
void makeNumberEdit(QLineEdit* edit);
// Date picker shown "yyyy-MM-dd" with a calendar.
void makeDatePicker(QDateEdit* picker, const QDate& date);

} // namespace ReportFormat
