#pragma once
// The invoice windows the main window opens.
#include <QString>

class QWidget;

namespace Invoice {
// "atZckp": the invoice window in the FormMode the caller has set (3 issue, 4 refund, 6 re-show).
void registerWindows();

// Re-shows a stored invoice (FormMode 6) after the reprint checks: a void invoice, a missing entry
// layout or an invoice of another kind is refused with its message. Used by the main list.
void openStoredInvoice(QWidget* parent, const QString& code, qint64 number, const QString& fpbz,
                       const QString& fpmc);
} // namespace Invoice
