/*
 * Implements the shared issue helpers. insertRow maps the caller's table and column names onto the
 * database's own spelling, drops and logs unknown columns, and runs one parameterised insert.
 * moveStock lowers stock only for goods that already exist. runQuiet hands the command to the
 * collecting runner. The number-field pair limits a line edit to digits and reformats it through
 * invoiceNoText when editing finishes.
 */
#include "invoice/issuesupport.h"
#include "invoice/invoicemodel.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QCoreApplication>


namespace IssueSql {

void insertRow(const QString& table, const QVariantMap& values)
{
    // When several tables match without case, the last one wins; the database's spelling is then
    // used in the quoted identifier.
    QString realTable;
    for (const QString& t : Dialect::tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            realTable = t;
    if (realTable.isEmpty())
        throw DbError(QStringLiteral("表%1不存在").arg(table));
    const QStringList columns = Dialect::columns(realTable);
    QStringList names, holders;
    QVariantMap params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        QString column;
        for (const QString& c : columns)
            if (c.compare(it.key(), Qt::CaseInsensitive) == 0)
                column = c;
        if (column.isEmpty()) {
            Log::error(QStringLiteral("%1 has no column %2; value not stored").arg(realTable, it.key()));
            continue;
        }
        // Placeholders are numbered by how many columns were accepted so far, so a skipped key
        // leaves no gap: keys A, bogus, C give :p0 and :p1.
        const QString holder = QStringLiteral("p%1").arg(names.size());
        names << Dialect::quoteIdentifier(column);
        holders << QLatin1Char(':') + holder;
        params.insert(holder, it.value());
    }
    Db::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                 .arg(Dialect::quoteIdentifier(realTable), names.join(QLatin1Char(',')), holders.join(QLatin1Char(','))),
             params);
}

void moveStock(const QString& name, const Money& quantity)
{
    const QVariantMap p{{QStringLiteral("plumc"), name}};
    // An unknown name runs no update at all; the quantity is subtracted, so a negative quantity
    // adds stock.
    if (Db::scalar(QStringLiteral("select pluid from qy_blmx where plumc=:plumc"), p).isValid())
        Db::exec(QStringLiteral("update qy_blmx set kc=kc-:kc where plumc=:plumc"),
                 {{QStringLiteral("kc"), quantity.toVariant()}, {QStringLiteral("plumc"), name}});
}

} // namespace IssueSql

int runQuiet(CBaseData& command, QStringList* boxes) { return runCommandCollecting(&command, boxes); }

void makeNumberField(QLineEdit* edit, int maxLength)
{
    edit->setMaxLength(maxLength);
    // The validator is parented to the edit, so it is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // The edit is the connection's context, so the connection ends when the edit is destroyed.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] { formatNumberField(edit); });
}

void formatNumberField(QLineEdit* edit)
{
    const QString t = edit->text().trimmed();
    if (t.isEmpty())
        return;
    bool ok = false;
    // Text too large for qint64 leaves ok false and the field as typed; "42" is passed on as 42.
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        edit->setText(Invoice::invoiceNoText(n));
}
