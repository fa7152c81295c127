/*
 * Writes the one-row trade summary table and converts between a pair of dates and the text that
 * carries them. replace() clears the table and inserts the summary inside one Db::transaction, so
 * readers see either the old row or the new one. dateRange() and splitDateRange() are inverse
 * forms joined by '|'.
 */
#include "reports/qjjycx.h"

#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "reports/reportformat.h"

namespace Qjjycx {

void replace(const Summary& s)
{
    Db::transaction([&] {
        Db::exec(QStringLiteral("delete from fp_qjjycx"));
        // Invalid from or to dates are bound as a null QVariant, so their columns store null
        // rather than an invalid date. The akcfp parameter is always bound null.
        Db::exec(QStringLiteral(
                     "insert into fp_qjjycx(nsrdjh,kprqq,kprqz,fpdm,kcfp,kjfs,tpfs,zffs,kjje,tpje,sjyyje,fphmq,fphmz) "
                     "values(:aqybm,:akprqq,:akprqz,:afpbm,:akcfp,:akjfs,:atpfs,:azffs,:akjje,:atpje,:asjyyje,:fphmq,:fphmz)"),
                 {{QStringLiteral("aqybm"), s.nsrdjh},
                  {QStringLiteral("akprqq"), s.from.isValid() ? QVariant(s.from) : QVariant()},
                  {QStringLiteral("akprqz"), s.to.isValid() ? QVariant(s.to) : QVariant()},
                  {QStringLiteral("afpbm"), s.fpdm},
                  {QStringLiteral("akcfp"), QVariant()},
                  {QStringLiteral("akjfs"), s.kjfs},
                  {QStringLiteral("atpfs"), s.tpfs},
                  {QStringLiteral("azffs"), s.zffs},
                  {QStringLiteral("akjje"), s.kjje.toVariant()},
                  {QStringLiteral("atpje"), s.tpje.toVariant()},
                  {QStringLiteral("asjyyje"), s.sjyyje.toVariant()},
                  {QStringLiteral("fphmq"), s.fphmq},
                  {QStringLiteral("fphmz"), s.fphmz}});
    });
}

// An invalid date gives empty text through dateText(), so splitDateRange() later reports such a
// range as false.
QString dateRange(const QDate& from, const QDate& to)
{
    return ReportFormat::dateText(from) + QLatin1Char('|') + ReportFormat::dateText(to);
}

bool splitDateRange(const QString& range, QDate* from, QDate* to)
{
    // A text without '|' gives an empty second part through value(1), so to is invalid and the
    // result is false. Each side is trimmed, so spaces around the '|' are accepted.
    const QStringList parts = SplitText(range, QStringLiteral("|"));
    *from = QDate::fromString(parts.value(0).trimmed(), Qt::ISODate);
    *to = QDate::fromString(parts.value(1).trimmed(), Qt::ISODate);
    return from->isValid() && to->isValid();
}

} // namespace Qjjycx
