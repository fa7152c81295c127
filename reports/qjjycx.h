#pragma once
// fp_qjjycx: the one-row trade summary written by the query windows and read by the summary
// windows and their reports.
#include "core/db/money.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace Qjjycx {

struct Summary {
    QString nsrdjh;
    QDate from, to;     // kprqq, kprqz
    QString fpdm;
    int kjfs = 0, tpfs = 0, zffs = 0;
    Money kjje, tpje;   // tpje positive
    Money sjyyje;       // kjje - tpje
    QVariant fphmq, fphmz; // "%0.8d" texts, or null
};

// Code of a device day-trade summary.
inline const QString kDayTradeCode = QStringLiteral("000000000000000");

// Replaces the table's content with this one row, in one transaction: on failure the previous
// summary stays. Throws DbError.
void replace(const Summary& s);

// "first|last" as ReportDateRange carries it, and back.
QString dateRange(const QDate& from, const QDate& to);
bool splitDateRange(const QString& range, QDate* from, QDate* to);

} // namespace Qjjycx
