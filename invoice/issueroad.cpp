/*
 * Runs the print button's issue road: runIssueRoad wraps issueSteps and, on any exception, reports
 * the failure according to how far the invoice got. issueSteps checks the printer and the paper,
 * turns the form into an 1100-byte record and hands it to an IssueRoad. That object issues or
 * refunds on the device, keeps the returned InvoiceResult in result_, then SaveInvoice stores rows
 * and stock moves before the window prints. The call order matters: SaveInvoice and
 * readIssuedAmount read result_, which only MakeInvoice or CancelInvoice fill. Shared state lives
 * in TDataModule1 (DeviceAmount, InvoiceNo, FormMode) and in two function-local statics holding
 * the runner override and the real-time sender.
 */
#include "invoice/issueroad.h"
#include "invoice/invoicemodel.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/tfrmpackage.h"
#include "invoice/issuesupport.h"
#include "invoice/linecalc.h"
#include "print/invoiceprinter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Empty until setRealTimeSender installs one; while empty, sendRealTime logs and shows
// kUploadUnavailableText instead of sending.
RealTimeSender& realTimeSender()
{
    static RealTimeSender s;
    return s;
}

// When this holds a callable, issueRunner returns it instead of the window runner; assigning an
// empty function restores the window runner.
DeviceRunner& runnerOverride()
{
    static DeviceRunner r;
    return r;
}

// The amount of the 1124 record the device sends for the issued invoice.
class AmountReceiver : public DeviceMessageReceiver {
public:
    explicit AmountReceiver(TDataModule1& dm) : dm_(dm) {}
    // Each record received is parsed on its own. One that does not parse (shorter than 32 bytes)
    // leaves DeviceAmount as it was, and a later record overwrites an earlier one.
    void deviceMessage(unsigned int, quintptr, const QByteArray& record) override
    {
        if (const auto r = DeviceInvoiceRecord::parse(record))
            dm_.DeviceAmount = r->amount();
    }

private:
    // A reference, so the receiver must not outlive the data module; readIssuedAmount keeps it on
    // its stack for the one command.
    TDataModule1& dm_;
};

// Case-insensitive match of the field's bound column, so a template binding "FKHM" still counts as
// "fkhm".
bool isColumn(const Invoice::FormField& f, const char* column)
{
    return f.field.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
}

// An untouched date mask counts as no date: the bare mask, a blank text, or only the separators
// once trimmed.
bool isEmptyDateMask(const QString& text)
{
    return text == QStringLiteral("    -  -  ") || text.trimmed().isEmpty()
        || text.trimmed() == QStringLiteral("-  -");
}

// Zero-padded form first, then single-digit month and day; an invalid QDate when neither reads,
// which callers test before inserting.
QDate dateOf(const QString& text)
{
    QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-M-d"));
    return d;
}

// Rows to insert: column (lower case) -> value, per table.
struct Row {
    // The table the row is inserted into; values are keyed by lower-case column name and start
    // from the invoice key.
    QString table;
    QVariantMap values;
};

} // namespace

DeviceRunner issueRunner(QWidget* parent)
{
    if (runnerOverride())
        return runnerOverride();
    return Invoice::windowRunner(parent);
}

void setIssueRunnerOverride(DeviceRunner runner) { runnerOverride() = std::move(runner); }

void setRealTimeSender(RealTimeSender sender) { realTimeSender() = std::move(sender); }

// Silent unless RealTimeInvoicing is exactly "1"; every other value skips the upload without a
// message.
void sendRealTime(const TDataModule1& dm, QWidget* parent, quint32 number, unsigned int message)
{
    if (dm.RealTimeInvoicing != QLatin1String("1"))
        return;
    if (!realTimeSender()) {
        Log::error(QStringLiteral("real-time upload of invoice %1 not made: no network link").arg(number));
        Dialogs::error(parent, kUploadUnavailableText);
        return;
    }
    realTimeSender()(parent, number, message);
}

// The setting's text is split on '|' into header, line and extra table. Missing parts give empty
// names, which SaveInvoice treats as no such table; "fp_ty|fp_itemsnew" gives header fp_ty, line
// fp_itemsnew and no extra table.
IssueTables IssueTables::forKind(const QString& kindCode, int rowCount)
{
    IssueTables t;
    t.rowCount = rowCount;
    const QString nr = Settings::find(SettingKey::KindTables, kindCode).value_or(QString());
    const QStringList names = nr.split(QLatin1Char('|'));
    if (!nr.isEmpty()) {
        t.header = names.value(0).trimmed();
        t.line = names.value(1).trimmed();
        t.extra = names.value(2).trimmed();
    }
    return t;
}

IssueRoad::IssueRoad(TDataModule1& dm, DeviceRunner run, QWidget* parent)
    : dm_(dm), run_(std::move(run)), parent_(parent)
{
}

// OperatorId is read as an int and truncated to 8 bits, so "7" sends 7 and non-numeric text sends
// 0. Any non-zero runner result becomes -1.
int IssueRoad::SetSky()
{
    CSetSalerData cmd;
    cmd.SalerNo = quint8(dm_.OperatorId.trimmed().toInt());
    return run_(cmd) == 0 ? 0 : -1;
}

// Busy wait that keeps processing events in slices of up to 50 ms with 5 ms sleeps, so the window
// repaints. The wait cursor is set only when a QApplication exists, since a console tool or test
// runs on a bare QCoreApplication.
void IssueRoad::Delay(int milliseconds)
{
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    if (gui)
        QApplication::restoreOverrideCursor();
}

// result_ is replaced only on success; a failed command leaves the previous result in place.
int IssueRoad::MakeInvoice(const QByteArray& record)
{
    CMakeInvoiceData cmd;
    cmd.Invoice.assign(record);
    if (run_(cmd) != 0)
        return -1;
    result_ = InvoiceResult::parse(cmd.Result.bytes());
    return 0;
}

// The refunded number comes from RefundedInvoiceNo; text that is not a number sends 0.
int IssueRoad::CancelInvoice(const QByteArray& record)
{
    CCancelInvoiceData cmd;
    cmd.InvoiceNo = dm_.RefundedInvoiceNo.trimmed().toUInt();
    cmd.Invoice.assign(record);
    if (run_(cmd) != 0)
        return -1;
    result_ = InvoiceResult::parse(cmd.Result.bytes());
    return 0;
}

// Must follow a successful MakeInvoice, since the range asked for is result_.number alone.
// DeviceAmount is zeroed first so that zero means no record arrived, and SaveInvoice then keeps
// the form's total. unregisterAll drops every receiver, not only this one.
void IssueRoad::readIssuedAmount()
{
    dm_.DeviceAmount = Money();
    AmountReceiver receiver(dm_);
    receiver.registerFor(DeviceRecords::InvoiceMessage);
    CInvoiceUpByNumData cmd;
    cmd.FirstNo = result_.number;
    cmd.LastNo = result_.number;
    run_(cmd);
    DeviceMessageReceiver::unregisterAll();
}

// Fills the form with the device's values, builds header, line, extra and fp_zb rows plus stock
// moves, and writes them in one transaction. Only after that does it adjust the amount and tax
// code texts for the printout.
int IssueRoad::SaveInvoice(int mode, const IssueTables& tables, Invoice::FormFields& fields, const InvoiceRecord& record)
{
    // 1. The issued values.
    dm_.InvoiceNo = Invoice::invoiceNoText(result_.number);
    const QString taxCode = result_.taxCode;
    const QString machineNo = result_.machineNo12();
    const QDate issueDate = result_.issued.date();

    // 2. Into the form.
    for (Invoice::FormField& f : fields) {
        if (f.kind != Invoice::FieldKind::Edit)
            continue;
        const QString c = f.field.toLower();
        if (c == QLatin1String("kprq"))
            f.text = issueDate.toString(QStringLiteral("yyyy-MM-dd"));
        else if (c == QLatin1String("yy"))
            f.text = QString::number(issueDate.year());
        else if (c == QLatin1String("mm"))
            f.text = QStringLiteral("%1").arg(issueDate.month(), 2, 10, QLatin1Char('0'));
        else if (c == QLatin1String("dd"))
            f.text = QStringLiteral("%1").arg(issueDate.day(), 2, 10, QLatin1Char('0'));
        else if (c == QLatin1String("nsrsbh") || c == QLatin1String("nsrdjh") || c == QLatin1String("swdjh"))
            f.text = result_.taxpayerId;
        else if (c == QLatin1String("jsr") || c == QLatin1String("jbr") || c == QLatin1String("zdr"))
            f.text = dm_.OperatorName;
        else if (c == QLatin1String("jqbh"))
            f.text = machineNo;
        else if (c == QLatin1String("skm"))
            f.text = taxCode;
        else if (c == QLatin1String("jdhm"))
            f.text = dm_.InvoiceNo;
        else if (c == QLatin1String("jddm"))
            f.text = Invoice::printedInvoiceCode(dm_.InvoiceCode); // printed as its last 12 digits
        else if (c == QLatin1String("skhm") || c == QLatin1String("skdw"))
            f.text = result_.taxpayerName;
    }

    // 3. Kind.
    const QString kind = mode == 3 ? QStringLiteral("1") : QStringLiteral("2");
    // The invoice key (code, number, taxpayer id) that starts every row in every table. The number
    // is widened to qint64 for the database.
    const QVariantMap key{{QStringLiteral("fpdm"), dm_.InvoiceCode},
                          {QStringLiteral("fphm"), qint64(result_.number)},
                          {QStringLiteral("nsrdjh"), result_.taxpayerId}};

    // 7. Total and the fp_zb texts.
    Money total;
    // Set only for an issue whose device amount differs from the form's total; the printout step
    // then shows the device amount.
    bool disagree = false;
    QString fkhm, fkfsbh, skr, kpr;
    for (const Invoice::FormField& f : fields) {
        // The total comes from the edit named 小写. Blank reads as 0.00, and unreadable text reads
        // as zero; with several such edits, the last one wins.
        if (f.kind == Invoice::FieldKind::Edit && f.name == QStringLiteral("小写")) {
            const QString t = f.text.trimmed().isEmpty() ? QStringLiteral("0.00") : f.text.trimmed();
            total = Money::parse(t).value_or(Money());
        }
        if (isColumn(f, "skr"))
            skr = f.text;
        if ((f.kind == Invoice::FieldKind::Edit || f.kind == Invoice::FieldKind::ComboBox) && isColumn(f, "fkhm"))
            fkhm = f.text;
        if ((f.kind == Invoice::FieldKind::Edit || f.kind == Invoice::FieldKind::Memo) && isColumn(f, "fkfsbh"))
            fkfsbh = f.text;
        // The last of the kpr, jbr, jsr or zdr edits in creation order gives the register's
        // operator.
        if (f.kind == Invoice::FieldKind::Edit
            && (isColumn(f, "kpr") || isColumn(f, "jbr") || isColumn(f, "jsr") || isColumn(f, "zdr")))
            kpr = f.text.trimmed();
    }
    // For an issue, the 1124 amount wins when one arrived: a form total of 100.00 against a device
    // amount of 99.99 stores 99.99 and sets disagree.
    if (mode == 3 && !dm_.DeviceAmount.isZero()) {
        disagree = total != dm_.DeviceAmount;
        total = dm_.DeviceAmount;
    }

    // 5, 6, 8. Rows of the kind's tables.
    QList<Row> rows;
    Row header{tables.header, key};
    QList<Row> lineRows, extraRows;
    // One line row and one extra row are prepared for every template row 1..rowCount, each with
    // the key and its id, so empty rows are stored too. With inventory on, a line row beyond the
    // record's lines gets tax item 0.
    for (int id = 1; id <= tables.rowCount; ++id) {
        QVariantMap v = key;
        v.insert(QStringLiteral("id"), id);
        if (!tables.line.isEmpty()) {
            QVariantMap lv = v;
            if (dm_.InventoryEnabled == 1)
                lv.insert(QStringLiteral("sm"), id <= record.lines.size() ? int(record.lines[id - 1].taxItem) : 0);
            lineRows.append(Row{tables.line, lv});
        }
        if (!tables.extra.isEmpty())
            extraRows.append(Row{tables.extra, v});
    }
    // Maps a field to its prepared row through Invoice::rowOfName; a row outside 1..size gives
    // null and the field is skipped.
    auto lineRow = [&](QList<Row>& list, const Invoice::FormField& f) -> QVariantMap* {
        const int n = Invoice::rowOfName(f.name);
        return (n >= 1 && n <= list.size()) ? &list[n - 1].values : nullptr;
    };
    for (const Invoice::FormField& f : fields) {
        // Fields bound to no column are skipped, and so is the capital-total field.
        if (f.field.isEmpty() || f.name == QStringLiteral("合计人民币"))
            continue;
        const QString column = f.field.toLower();
        const QString mask = f.mask.toUpper();
        const QString text = f.text;
        // Header fields: NUMBER becomes an integer when not blank. MONEY is parsed, and in mode 5
        // even a blank one is stored (as zero), with sl and je negated, so je "12.50" is stored as
        // -12.50. kprq always takes the issue date.
        if (!tables.header.isEmpty() && f.table.compare(tables.header, Qt::CaseInsensitive) == 0) {
            QVariantMap& v = header.values;
            if (mask == QLatin1String("NUMBER")) {
                if (!text.trimmed().isEmpty())
                    v.insert(column, text.trimmed().toLongLong());
            } else if (mask == QLatin1String("MONEY")) {
                if (mode == 5 || !text.trimmed().isEmpty()) {
                    Money m = Money::parse(text.trimmed()).value_or(Money());
                    if (mode == 5 && (column == QLatin1String("sl") || column == QLatin1String("je")))
                        m = -m;
                    v.insert(column, m.toVariant());
                }
            } else if (mask == QLatin1String("DATE")) {
                if (column == QLatin1String("kprq"))
                    v.insert(column, issueDate);
                else if (!isEmptyDateMask(text) && dateOf(text).isValid())
                    v.insert(column, dateOf(text));
            } else {
                v.insert(column, text);
            }
            continue;
        }
        const bool isLine = !tables.line.isEmpty() && f.table.compare(tables.line, Qt::CaseInsensitive) == 0;
        const bool isExtra = !tables.extra.isEmpty() && f.table.compare(tables.extra, Qt::CaseInsensitive) == 0;
        if (!isLine && !isExtra)
            continue;
        QVariantMap* v = lineRow(isLine ? lineRows : extraRows, f);
        if (!v)
            continue;
        if (mask == QLatin1String("NUMBER")) {
            if (!text.trimmed().isEmpty())
                v->insert(column, text.trimmed().toLongLong());
        } else if (mask == QLatin1String("MONEY")) {
            // Line MONEY values stay as trimmed text, unlike the header. In mode 5 a blank one is
            // stored as null rather than left out.
            if (!text.trimmed().isEmpty())
                v->insert(column, text.trimmed());
            else if (mode == 5)
                v->insert(column, QVariant());
        } else if (mask == QLatin1String("DATE")) {
            if (!isEmptyDateMask(text) && dateOf(text).isValid())
                v->insert(column, dateOf(text));
        } else {
            v->insert(column, text);
        }
    }
    // The key columns always carry the issued invoice, whatever a template binds to them.
    for (QList<Row>* list : {&lineRows, &extraRows})
        for (Row& r : *list)
            for (auto it = key.begin(); it != key.end(); ++it)
                r.values.insert(it.key(), it.value());
    for (auto it = key.begin(); it != key.end(); ++it)
        header.values.insert(it.key(), it.value());

    // 9. The register row.
    QVariantMap zb = key;
    zb.insert(QStringLiteral("kprq"), issueDate);
    zb.insert(QStringLiteral("jqsj"), result_.issued);
    zb.insert(QStringLiteral("skm"), taxCode);
    zb.insert(QStringLiteral("fkhm"), fkhm);
    zb.insert(QStringLiteral("fkfsbh"), fkfsbh);
    if (!skr.isEmpty())
        zb.insert(QStringLiteral("skr"), skr);
    const QString operatorName = kpr.isEmpty() ? dm_.OperatorName : kpr;
    if (!operatorName.isEmpty())
        zb.insert(QStringLiteral("kpr"), operatorName);
    zb.insert(QStringLiteral("kpje"), total.abs().toVariant());
    zb.insert(QStringLiteral("fpbz"), kind);
    if (mode == 4 || mode == 5)
        zb.insert(QStringLiteral("yfphm"), dm_.RefundedInvoiceNo.trimmed().toLongLong());
    zb.insert(QStringLiteral("fhbh"), int(dm_.HouseholdNo));
    zb.insert(QStringLiteral("nsrmc"), result_.taxpayerName);
    zb.insert(QStringLiteral("jqbh"), machineNo);
    zb.insert(QStringLiteral("fpmc"), dm_.TemplateName);

    // Insert order is header, lines, extras, then the register row last.
    if (!tables.header.isEmpty())
        rows.append(header);
    rows += lineRows;
    rows += extraRows;
    rows.append(Row{QStringLiteral("fp_zb"), zb});

    // 12. Stock of the goods sold (refunds bring it back).
    struct StockMove {
        QString name;
        Money quantity;
    };
    QList<StockMove> moves;
    // Each item drop-down in the line table is paired with every non-blank sl edit whose name ends
    // in the same digit. Names without a final digit all share row 0 and pair with each other. An
    // issue moves the parsed absolute quantity; every other mode moves it negated.
    if (dm_.InventoryEnabled == 1 && !tables.line.isEmpty()) {
        for (const Invoice::FormField& f : fields) {
            if (f.kind != Invoice::FieldKind::ComboBox || !isColumn(f, "xmmc")
                || f.table.compare(tables.line, Qt::CaseInsensitive) != 0)
                continue;
            for (const Invoice::FormField& q : fields)
                if (q.kind == Invoice::FieldKind::Edit && isColumn(q, "sl") && lastDigitRow(q.name) == lastDigitRow(f.name)
                    && q.table.compare(tables.line, Qt::CaseInsensitive) == 0 && !q.text.trimmed().isEmpty()) {
                    const Money m = Money::parse(q.text.trimmed()).value_or(Money()).abs();
                    moves.append({f.text.trimmed(), mode == 3 ? m : -m});
                }
        }
    }

    // Rows and stock moves share one transaction. A DbError is logged with code and number,
    // because the device has already issued, and returns 1 before the printout texts are changed.
    // Other exceptions reach runIssueRoad.
    try {
        Db::transaction([&] {
            for (const Row& r : rows)
                IssueSql::insertRow(r.table, r.values);
            for (const StockMove& m : moves)
                IssueSql::moveStock(m.name, m.quantity);
        });
    } catch (const DbError& e) {
        Log::error(QStringLiteral("invoice %1 %2 issued on the device but not stored: %3")
                       .arg(dm_.InvoiceCode, dm_.InvoiceNo, e.text()));
        Dialogs::info(parent_, kSaveFailedText + e.text());
        return 1;
    }

    // 11. The printout.
    for (Invoice::FormField& f : fields) {
        if (f.kind != Invoice::FieldKind::Edit)
            continue;
        if (isColumn(f, "kpje")) {
            const std::optional<Money> v = Money::parse(f.text.trimmed());
            if ((mode == 4 || mode == 5) && v && *v > Money())
                f.text = (-*v).toString2();
            else if (mode == 3 && disagree)
                f.text = total.toString2();
        } else if (isColumn(f, "skm")) {
            f.text = Invoice::groupedTaxCode(taxCode);
        }
    }
    return 0;
}

namespace {
// The reprint: the stored invoice through the same print road as its first print. A refund's
// amount printed negated then (whichever refund road issued it), so it does again; the form
// keeps showing the stored values.
void printStoredInvoice(IssueWindow& w, const TDataModule1& dm)
{
    // The stored fpbz decides the path: anything but the refund flag prints the form as shown. A
    // refund prints a copy whose positive kpje is negated ("30.00" prints "-30.00") with the
    // capital text recomputed from it, then the shown texts are put back.
    const Invoice::FormFields shown = w.issueFields();
    const QString fpbz = Db::scalar(QStringLiteral("select fpbz from fp_zb where nsrdjh=:nsrdjh and fpdm=:fpdm and fphm=:fphm"),
                                    {{QStringLiteral("nsrdjh"), dm.TaxpayerId},
                                     {QStringLiteral("fpdm"), dm.InvoiceCode},
                                     {QStringLiteral("fphm"), dm.InvoiceNo.trimmed().toLongLong()}})
                             .toString();
    if (fpbz != Invoice::kFlagRefund) {
        w.printInvoice();
        return;
    }
    Invoice::FormFields printed = shown;
    std::optional<Money> total;
    for (Invoice::FormField& f : printed)
        if (f.kind == Invoice::FieldKind::Edit && isColumn(f, "kpje"))
            if (const std::optional<Money> v = Money::parse(f.text.trimmed()); v && *v > Money()) {
                f.text = (-*v).toString2();
                total = -*v;
            }
    // The capital text follows the amount, as it did when the amount was negated at the issue.
    if (total)
        for (Invoice::FormField& f : printed)
            if (f.kind == Invoice::FieldKind::Edit && f.name.contains(QStringLiteral("合计人民币")))
                f.text = Invoice::capitalTotal(*total).text;
    w.setIssueFields(printed);
    w.printInvoice();
    w.setIssueFields(shown);
}

// How far an invoice got on the road.
enum class Stage { Before, Issued, Stored };

// Updates *stage as the invoice advances so the caller can report a later exception correctly.
// giveUp re-enables the form so the user can correct it and press again.
void issueSteps(IssueWindow& w, TDataModule1& dm, const DeviceRunner& run, Stage* stage)
{
    QWidget* parent = w.issueWidget();
    const int mode = w.issueMode();
    auto giveUp = [&] { w.lockInvoice(true); };

    // Without a printer the window closes before anything is sent to the device.
    if (!PrintOutput::printerAvailable()) {
        Dialogs::info(parent, kNoPrinterText);
        w.closeInvoiceWindow();
        giveUp();
        return;
    }
    if (!Dialogs::askYesNo(parent, QStringLiteral("请放入发票名称为") + dm.TemplateName + QStringLiteral("\r\n")
                                       + QStringLiteral("发票号码为[") + dm.InvoiceNo
                                       + QStringLiteral("]的发票，按是开始打印"))) {
        giveUp();
        return;
    }
    // Mode 6 is a reprint: no device command, no store.
    if (mode == 6) {
        printStoredInvoice(w, dm);
        return;
    }
    // The checks run only for modes 3 and 5; mode 4 goes straight on.
    if ((mode == 3 || mode == 5) && !w.checkBeforeIssue()) {
        giveUp();
        return;
    }
    // Fields and button are disabled from here until the road ends or gives up.
    w.lockInvoice(false);

    Invoice::FormFields fields = w.issueFields();
    const IssueTables tables = IssueTables::forKind(dm.KindCode, w.issueRowCount());
    InvoiceRecord record;
    QByteArray bytes;
    QString error;
    const bool inventory = dm.InventoryEnabled == 1;
    const QString taxpayer = dm.TaxpayerId;
    TaxItemLookup lookup = [&](const QString& name) { return lookupTaxItem(name, inventory, taxpayer); };
    // Either step can fail with a message; nothing has reached the device yet.
    if (!InvoiceRecord::build(fields, tables.line, dm.HouseholdNo, lookup, &record, &error)
        || !record.toBytes(&bytes, &error)) {
        Dialogs::info(parent, error);
        giveUp();
        return;
    }

    IssueRoad road(dm, run, parent);
    if (road.SetSky() != 0) {
        giveUp();
        return;
    }
    // DelayFlag "1" waits 30 seconds after setting the operator.
    if (dm.DelayFlag == QLatin1String("1"))
        IssueRoad::Delay(30000);
    // Mode 3 issues; every other mode reaches here as a refund via CancelInvoice. The stage moves
    // to Issued right after device success, so any later exception is reported as issued but not
    // stored.
    dm.FormMode = mode;
    int rc = -1;
    if (mode == 3) {
        rc = road.MakeInvoice(bytes);
        if (rc == 0) {
            *stage = Stage::Issued;
            // Only an issue reads the amount back; SaveInvoice uses DeviceAmount for mode 3 alone.
            road.readIssuedAmount();
        }
    } else {
        rc = road.CancelInvoice(bytes);
        if (rc == 0)
            *stage = Stage::Issued;
    }
    if (rc != 0) {
        giveUp();
        return;
    }
    if (road.SaveInvoice(mode, tables, fields, record) != 0) {
        // The device has moved on: the next press issues the next number, so the prompt and the
        // labels show that one.
        if (Invoice::InvoiceNumbering(dm, run, parent).LoadDefaultFphm() == 0)
            w.refreshNumberLabels();
        giveUp();
        return;
    }
    *stage = Stage::Stored;
    // From here the invoice is stored; the upload runs before the printout, and a print failure
    // only changes the closing message.
    w.invoiceStored();
    w.setIssueFields(fields);
    w.refreshNumberLabels();
    sendRealTime(dm, parent, road.result().number, DeviceRecords::DetailDayMessage);
    const bool printed = w.printInvoice();
    // An issue offers the next invoice, whose fields are re-enabled first; a refund reports and
    // closes the window.
    if (mode == 3) {
        if (Dialogs::askYesNo(parent, printed ? kNextInvoiceText : kNotPrintedNextText)) {
            w.lockInvoice(true);
            w.startNextInvoice();
        }
        return;
    }
    Dialogs::info(parent, printed ? kRefundDoneText : kRefundNotPrintedText);
    w.closeInvoiceWindow();
}
} // namespace

// Every exception is caught, DbError first for its own text, and shown with the stage's text.
// Stored keeps the issued invoice on show with fields disabled. Issued reloads the next number
// before re-enabling the form, and Before just re-enables it.
void runIssueRoad(IssueWindow& w, TDataModule1& dm, const DeviceRunner& run)
{
    Stage stage = Stage::Before;
    QString reason;
    try {
        issueSteps(w, dm, run, &stage);
        return;
    } catch (const DbError& e) {
        reason = e.text();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = QStringLiteral("未知错误");
    }
    const QString text = stage == Stage::Before   ? kNotIssuedText
                         : stage == Stage::Issued ? kIssuedNotStoredText
                                                  : kStoredThenFailedText;
    Log::error(QStringLiteral("issue road of invoice %1 %2: %3").arg(dm.InvoiceCode, dm.InvoiceNo, reason));
    Dialogs::error(w.issueWidget(), text + reason);
    if (stage == Stage::Stored) {
        // The invoice is issued and stored: it stays on show, locked; 重新填写 prepares the next.
        w.lockInvoice(false);
        return;
    }
    // Nothing stored: the form to correct and retry, as after a failed store. When the device
    // did issue, the next press issues the next number (the recovery finds the lost one).
    if (stage == Stage::Issued && Invoice::InvoiceNumbering(dm, run, w.issueWidget()).LoadDefaultFphm() == 0)
        w.refreshNumberLabels();
    w.lockInvoice(true);
}
