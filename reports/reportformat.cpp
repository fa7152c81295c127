/*
 * Converts database date values and amounts into the display texts of the query windows, and sets
 * up their number and date inputs. toDateTime() does the parsing that toDate(), dateText() and
 * dateTimeText() build on. The edit helpers attach a validator, a signal handler and a width that
 * stay with the widget.
 */
#include "reports/reportformat.h"

#include "core/helpers/helpers.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace ReportFormat {

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    // Text is tried in turn: ISO with milliseconds, then the first 19 characters as "yyyy-MM-dd
    // HH:mm:ss", then the first 10 as an ISO date at start of day. Text matching none of these
    // yields an invalid QDateTime and so empty display text.
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QDate toDate(const QVariant& v)
{
    // A QDate is returned directly, without the round trip through start of day.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return toDateTime(v).date();
}

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
QString dateText(const QVariant& v) { return dateText(toDate(v)); }

QString dateTimeText(const QVariant& v)
{
    const QDateTime dt = toDateTime(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString currency(Money m) { return QStringLiteral("￥") + m.toString2(); }

QDate monthEnd(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }


void makeNumberEdit(QLineEdit* edit)
{
    edit->setMaxLength(8);
    // The validator is parented to the edit and is deleted with it. Together with the 8-character
    // limit, it admits up to eight digits.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit,
                     [edit] { edit->setText(NormaliseInvoiceNumberText(edit->text())); });
}

void makeDatePicker(QDateEdit* picker, const QDate& date)
{
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    picker->setDate(date);
    // The style's size hint leaves the date no room beside the drop-down button: two digits more.
    picker->setMinimumWidth(picker->sizeHint().width() + picker->fontMetrics().horizontalAdvance(QStringLiteral("00")));
}

} // namespace ReportFormat
