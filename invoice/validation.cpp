/*
 * Checks the entered texts of an invoice form before issue; each check stops at the first failure
 * and returns its message, with the index of the field to focus when one applies. ValidData walks
 * every field once for required header entries, date parts and the total, then checks date groups
 * by header table. ValidMx and ValidKc build item rows from the line table's name drop-downs and
 * hand the non-empty ones to checkFilledRows. ValidKc adds duplicate-name and stock checks, with
 * goodsStock as one stock source. The last helpers check a full yyyy-MM-dd text and separate year,
 * month and day parts.
 */
#include "invoice/validation.h"

#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "invoice/invoicemodel.h"

#include <QHash>
#include <QSet>

namespace Invoice {

namespace {
const QString kPayerGeneral = QStringLiteral("请填写付款单位!");
const QString kPayerOther = QStringLiteral("请填写出售单位!");
const QString kSummary = QStringLiteral("请填写付款事由或项目摘要!");
const QString kAmount = QStringLiteral("请填写收款金额!");
const QString kIncompleteDate = QStringLiteral("请填写完整的日期!");

QString payerMessage(const ValidationContext& ctx)
{
    // The general payer message is chosen only for the layout file 00000.xml; every other layout
    // gets the other payer text.
    return ctx.templateFile == QLatin1String("00000.xml") ? kPayerGeneral : kPayerOther;
}

// Whitespace-only text counts as blank, so a field holding only spaces fails a required-field
// check.
bool blank(const QString& t) { return t.trimmed().isEmpty(); }

// An item row: its name field and the quantity, price and amount edits on the same row.
struct Row {
    int nameIndex = -1;
    QString name;
    int qtyIndex = -1, priceIndex = -1, amountIndex = -1;
};

// A row's edits are found by comparing only the last character of their Name with the name
// drop-down's, so a drop-down whose Name ends in '1' pairs with the sl, dj and je edits whose
// Names end in '1'. If two edits match for the same field, the later one's index wins.
QList<Row> itemRows(const FormFields& fields, const ValidationContext& ctx, bool xmmcOnly)
{
    QList<Row> rows;
    for (int i = 0; i < fields.size(); ++i) {
        const FormField& f = fields.at(i);
        if (f.kind != FieldKind::ComboBox || f.table != ctx.lineTable || f.name.isEmpty())
            continue;
        // With xmmcOnly false, both xmmc and xmzy drop-downs start rows; with it true, only xmmc
        // drop-downs do.
        if (f.field != QLatin1String("xmmc") && (xmmcOnly || f.field != QLatin1String("xmzy")))
            continue;
        Row r;
        r.nameIndex = i;
        r.name = f.text.trimmed();
        // Calling back() is defined here because an empty Name was skipped above.
        const QChar last = f.name.back();
        for (int j = 0; j < fields.size(); ++j) {
            const FormField& e = fields.at(j);
            if (!e.isEdit() || e.table != ctx.lineTable || e.name.isEmpty() || e.name.back() != last)
                continue;
            if (e.field == QLatin1String("sl"))
                r.qtyIndex = j;
            else if (e.field == QLatin1String("dj"))
                r.priceIndex = j;
            else if (e.field == QLatin1String("je"))
                r.amountIndex = j;
        }
        rows.append(r);
    }
    // One item drop-down per row; extra drop-downs beyond the row count are not rows.
    if (ctx.rowCount >= 0 && rows.size() > ctx.rowCount)
        rows = rows.mid(0, ctx.rowCount);
    return rows;
}

struct RowValues {
    double qty = 0;
    Money price, amount;
};

// Reads the row's numbers; a text that is not a number gives its message.
bool readRow(const FormFields& fields, const Row& r, RowValues* v, ValidationResult* failure)
{
    // A part whose index is -1 is not read and keeps 0, so a named row without a quantity edit is
    // later reported as missing its quantity.
    if (r.qtyIndex >= 0 && !readNumber(fields.at(r.qtyIndex).text, &v->qty)) {
        *failure = ValidationResult::fail(notANumberMessage(fields.at(r.qtyIndex).name), r.qtyIndex);
        return false;
    }
    if (r.priceIndex >= 0 && !readMoney(fields.at(r.priceIndex).text, &v->price)) {
        *failure = ValidationResult::fail(notANumberMessage(fields.at(r.priceIndex).name), r.priceIndex);
        return false;
    }
    if (r.amountIndex >= 0 && !readMoney(fields.at(r.amountIndex).text, &v->amount)) {
        *failure = ValidationResult::fail(notANumberMessage(fields.at(r.amountIndex).name), r.amountIndex);
        return false;
    }
    return true;
}

// For example, rowMessage(2, "数量") gives "请填写第2行数量!".
QString rowMessage(int n, const QString& what)
{
    return QStringLiteral("请填写第") + QString::number(n) + QStringLiteral("行") + what + QStringLiteral("!");
}

// Checks name, quantity, price, amount of a non-empty row; empty result when all are present.
QString rowValuesMessage(int n, const Row& r, const RowValues& v, bool checkName)
{
    // The order is name, quantity, price, amount; only the first missing one is reported.
    if (checkName && r.name.isEmpty())
        return rowMessage(n, QStringLiteral("项目名称"));
    if (v.qty == 0)
        return rowMessage(n, QStringLiteral("数量"));
    if (v.price.isZero())
        return rowMessage(n, QStringLiteral("单价"));
    if (v.amount.isZero())
        return rowMessage(n, QStringLiteral("金额"));
    return QString();
}

// A row is skipped only when all four parts are empty or zero; filling any one of them makes the
// whole row subject to the checks.
bool rowIsEmpty(const Row& r, const RowValues& v)
{
    return r.name.isEmpty() && v.qty == 0 && v.price.isZero() && v.amount.isZero();
}
} // namespace

QString notANumberMessage(const QString& fieldName)
{
    return QStringLiteral("“") + fieldName + QStringLiteral("”不是有效的数字,请改正!");
}

ValidationResult ValidData(const FormFields& fields, const ValidationContext& ctx)
{
    // Holds the trimmed texts of the yy/mm/dd edits by field; a later edit with the same field
    // overwrites an earlier one.
    QHash<QString, QString> dateParts;
    static const QStringList kRemember = {"yy", "mm", "dd", "yy1", "mm1", "dd1", "yy2", "mm2", "dd2"};

    for (int i = 0; i < fields.size(); ++i) {
        const FormField& f = fields.at(i);
        switch (f.kind) {
        case FieldKind::Edit: {
            // While the last date-part check has not passed, the first year, month or day edit met
            // fails the whole validation, whatever its text.
            if (!ctx.dateCheckPassed &&
                (isDatePartBox(f, QStringLiteral("dd"), QStringLiteral("日")) ||
                 isDatePartBox(f, QStringLiteral("mm"), QStringLiteral("月")) ||
                 isDatePartBox(f, QStringLiteral("yy"), QStringLiteral("年"))))
                return ValidationResult::fail(QStringLiteral("请检查日期格式!"), i);
            if (f.field == QLatin1String("fkhm") && blank(f.text))
                return ValidationResult::fail(payerMessage(ctx), i);
            if (f.field == QLatin1String("skr") && blank(f.text))
                return ValidationResult::fail(QStringLiteral("请填写收款人!"), i);
            if (f.table == ctx.headerTable && !ctx.headerTable.isEmpty() &&
                (f.field == QLatin1String("xmzy") || f.field == QLatin1String("xmmc")) && blank(f.text))
                return ValidationResult::fail(kSummary, i);
            // A blank amount is not parsed, so v keeps its default value and the zero check
            // decides; only a non-blank, unreadable text gives the not-a-number message.
            if (f.field == QLatin1String("je") && f.table == ctx.headerTable && !ctx.headerTable.isEmpty()) {
                Money v;
                if (!blank(f.text) && !readMoney(f.text, &v))
                    return ValidationResult::fail(notANumberMessage(f.name), i);
                if (v.isZero())
                    return ValidationResult::fail(kAmount, i);
            }
            if (f.name == QStringLiteral("小写")) {
                Money total;
                if (!blank(f.text) && !readMoney(f.text, &total))
                    return ValidationResult::fail(notANumberMessage(f.name), i);
                if (total.isZero())
                    return ValidationResult::fail(kAmount, i);
                // The absolute value is compared, so a total of -50.00 matches a device amount of
                // 50.00. This failure carries no field index.
                if (ctx.formMode == ModeRefundKeyed && ctx.refundedOnDeviceOnly && total.abs() != ctx.deviceAmount)
                    return ValidationResult::fail(QStringLiteral("开票金额与原票不一致!"));
                // The comparison is strict: a total equal to the limit passes.
                if (total > ctx.singleLimit)
                    return ValidationResult::fail(QStringLiteral("开票金额超出单张开票限额!\r\n当前单张开票限额:") +
                                                      ctx.singleLimit.toString2(),
                                                  i);
            }
            if (kRemember.contains(f.field))
                dateParts.insert(f.field, f.text.trimmed());
            break;
        }
        case FieldKind::Memo:
            if (f.field == QLatin1String("fkhm") && blank(f.text))
                return ValidationResult::fail(payerMessage(ctx), i);
            if (f.table == ctx.headerTable && !ctx.headerTable.isEmpty() && f.field == QLatin1String("xmzy") &&
                blank(f.text))
                return ValidationResult::fail(kSummary, i);
            break;
        case FieldKind::ComboBox:
            if (f.field == QLatin1String("fkhm") && blank(f.text))
                return ValidationResult::fail(payerMessage(ctx), i);
            if (f.field == QLatin1String("fkfs") && blank(f.text))
                return ValidationResult::fail(QStringLiteral("请填写付款方式!"), i);
            if (f.field == QLatin1String("hylb") && blank(f.text))
                return ValidationResult::fail(QStringLiteral("请填写行业类别!"), i);
            if (f.table == ctx.headerTable && !ctx.headerTable.isEmpty() && f.field == QLatin1String("xmzy") &&
                blank(f.text))
                return ValidationResult::fail(kSummary, i);
            break;
        case FieldKind::Date:
            // Only DATE-masked fields that contain at least one digit are checked; a text without
            // digits passes.
            if (f.mask == QLatin1String("DATE") && !DigitsOnly(f.text).isEmpty() && !IsDateValid(f.text))
                return ValidationResult::fail(QStringLiteral("日期格式非法!"), i);
            break;
        case FieldKind::Label:
            break;
        }
    }

    static const QStringList kFullDate = {"fp_jrfw", "fp_jrfwwt", "fp_mzylfw", "fp_zyylfw"};
    // For these four header tables, the first date group must have all of yy, mm and dd filled.
    if (kFullDate.contains(ctx.headerTable) &&
        (dateParts.value("yy").isEmpty() || dateParts.value("mm").isEmpty() || dateParts.value("dd").isEmpty()))
        return ValidationResult::fail(kIncompleteDate);
    // Groups 1 and 2 must be filled completely or not at all: yy1 and mm1 filled with dd1 blank
    // gives filled == 2 and fails.
    if (ctx.headerTable == QLatin1String("fp_gltx") || ctx.headerTable == QLatin1String("fp_zyylfw")) {
        for (const QString& g : {QStringLiteral("1"), QStringLiteral("2")}) {
            const int filled = int(!dateParts.value("yy" + g).isEmpty()) + int(!dateParts.value("mm" + g).isEmpty()) +
                               int(!dateParts.value("dd" + g).isEmpty());
            if (filled != 0 && filled != 3)
                return ValidationResult::fail(kIncompleteDate);
        }
    }
    return ValidationResult::pass();
}

namespace {
// Reads each row in turn and hands the non-empty ones to `check` (with the row's index);
// stops at the first unreadable number or failed check.
ValidationResult checkFilledRows(const FormFields& fields, const QList<Row>& rows,
                                 const std::function<ValidationResult(int, const Row&, const RowValues&)>& check)
{
    for (int k = 0; k < rows.size(); ++k) {
        const Row& r = rows.at(k);
        RowValues v;
        ValidationResult failure;
        // Numbers are read before the empty test, so unreadable text fails in any row, including
        // one that is otherwise empty.
        if (!readRow(fields, r, &v, &failure))
            return failure;
        if (rowIsEmpty(r, v))
            continue;
        const ValidationResult result = check(k, r, v);
        if (!result.ok)
            return result;
    }
    return ValidationResult::pass();
}
} // namespace

ValidationResult ValidMx(const FormFields& fields, const ValidationContext& ctx)
{
    return checkFilledRows(fields, itemRows(fields, ctx, false), [](int k, const Row& r, const RowValues& v) {
        // k + 1 makes the row numbers in messages start at 1.
        const QString m = rowValuesMessage(k + 1, r, v, true);
        return m.isEmpty() ? ValidationResult::pass() : ValidationResult::fail(m);
    });
}

ValidationResult ValidKc(const FormFields& fields, const ValidationContext& ctx,
                         const std::function<bool(const QString&, Money*)>& stockOf)
{
    const QList<Row> rows = itemRows(fields, ctx, true);
    return checkFilledRows(fields, rows, [&](int k, const Row& r, const RowValues& v) {
        const int n = k + 1;
        if (r.name.isEmpty())
            return ValidationResult::fail(rowMessage(n, QStringLiteral("项目名称")));
        // Since r.name is not empty here, only named rows can match; the first of two duplicate
        // rows already fails.
        for (int j = 0; j < rows.size(); ++j)
            if (j != k && rows.at(j).name == r.name)
                return ValidationResult::fail(QStringLiteral("项目名称重复!"));
        const QString m = rowValuesMessage(n, r, v, false);
        if (!m.isEmpty())
            return ValidationResult::fail(m);
        Money stock;
        // When stockOf is empty or returns false (for goodsStock, an unknown item), the row is not
        // checked against stock.
        if (stockOf && stockOf(r.name, &stock)) {
            Money qty;
            // The quantity check above passed, so the row has a quantity edit and qtyIndex is
            // valid. The quantity is read again as Money so that it is compared with the stock in
            // the same type.
            readMoney(fields.at(r.qtyIndex).text, &qty);
            // With a stock of 5, a quantity of 6 fails and a quantity of 5 passes.
            if (stock < qty)
                return ValidationResult::fail(QStringLiteral("第") + QString::number(n) +
                                              QStringLiteral("行输入的数量超过库存数。") + QStringLiteral("\r\n") +
                                              QStringLiteral("当前库存:") + stock.toString2());
        }
        return ValidationResult::pass();
    });
}

bool goodsStock(const QString& name, Money* stock)
{
    // The first query only tests whether the item exists; an unknown name returns false, and
    // ValidKc then skips the stock check for that row.
    QSqlQuery q = Db::exec(QStringLiteral("select * from qy_blmx where plumc=:plumc"), {{QStringLiteral("plumc"), name}});
    if (!q.next())
        return false;
    QSqlQuery k = Db::exec(QStringLiteral("select kc from qy_blmx where plumc=:plumc"), {{QStringLiteral("plumc"), name}});
    *stock = k.next() ? Money::fromVariant(k.value(0)) : Money();
    return true;
}

bool IsDateValid(const QString& text)
{
    // The text is trimmed, then must parse with the yyyy-MM-dd format and give a valid calendar
    // date.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid();
}

bool datePartCheck(const QString& year, const QString& month, const QString& day, bool* showMessage)
{
    *showMessage = false;
    // A blank part passes without a message, so the check only applies once all three parts are
    // filled in.
    if (year.trimmed().isEmpty() || month.trimmed().isEmpty() || day.trimmed().isEmpty())
        return true;
    bool oy = false, om = false, od = false;
    // A non-numeric part or an impossible date, such as year 2023, month 2, day 30, returns false
    // and asks for the message to be shown.
    const QDate d(year.trimmed().toInt(&oy), month.trimmed().toInt(&om), day.trimmed().toInt(&od));
    if (oy && om && od && d.isValid())
        return true;
    *showMessage = true;
    return false;
}

} // namespace Invoice
