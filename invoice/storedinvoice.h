#pragma once
// Reading a stored invoice into the form (modes 4 and 6) and copying the previous normal invoice
// of the current code into a new form. The tables are read here; what goes into which field is
// computed from the plain field list, and the window writes the fills.
#include "core/db/money.h"
#include "invoice/formfields.h"
#include "invoice/invoicemodel.h"

#include <QList>
#include <QSqlRecord>

namespace Invoice {

// The four tables of one invoice: header row, line rows (by id), extra rows, fp_zb row.
struct InvoiceTables {
    bool hasHeader = false;
    QSqlRecord header;
    QList<QSqlRecord> lines;
    QList<QSqlRecord> extra;
    bool hasRegister = false;
    QSqlRecord reg; // fp_zb

    // Opens the tables of (nsrdjh, fpdm, fphm). Table names that are empty are skipped; a name
    // that is not a plain identifier throws DbError. Database errors throw DbError.
    static InvoiceTables open(const KindTables& kind, const QString& taxpayerId, const QString& code, qint64 number);
};

// One value for one field.
struct FieldFill {
    enum Color { KeepColor, Blue, Red };
    int index = -1;
    QString text;
    Color color = KeepColor;
    bool selectItem = false; // drop-down: also select the list item equal to the trimmed text
};

struct LoadContext {
    int formMode = 6;
    KindTables tables;
    QString refundedInvoiceNo;
};

// Fills of LoadInvoice; no fills for modes other than 4 and 6.
QList<FieldFill> LoadInvoice(const FormFields& fields, const InvoiceTables& t, const LoadContext& ctx);

// The previous invoice: the normal invoice with the highest number of the code.
// found is false when there is none (LoadDupFp result 1).
struct PreviousInvoice {
    bool found = false;
    qint64 number = 0;
    InvoiceTables tables;
};
PreviousInvoice LoadDupFp(const KindTables& kind, const QString& taxpayerId, const QString& code);

// Fills of CopyFp: item names, industry, memo texts and dates; never payer or amounts.
QList<FieldFill> CopyFp(const FormFields& fields, const PreviousInvoice& prev, const KindTables& kind);

// Value helpers: a stored date as "yyyy-MM-dd" (empty for null or unreadable), a stored value as text.
QString storedDateText(const QVariant& v);
QString storedText(const QVariant& v);

} // namespace Invoice
