/*
 * Adapts TfrmZCKP to the IssueWindow interface that the issue road drives, with each override
 * forwarding to the wrapped window. installIssueRoad registers a handler that wraps the window it
 * is given in a short-lived adapter. The handler then runs the road with the shared data module
 * and that window's runner.
 */
#include "invoice/issuezckp.h"

#include "core/datamodule.h"
#include "invoice/tfrmzckp.h"

QWidget* ZckpIssueWindow::issueWidget() { return &w_; }

int ZckpIssueWindow::issueMode() const { return w_.mode(); }

int ZckpIssueWindow::issueRowCount() const { return w_.rowCount(); }

Invoice::FormFields ZckpIssueWindow::issueFields() const { return w_.formFields(); }

void ZckpIssueWindow::setIssueFields(const Invoice::FormFields& fields)
{
    const QList<TfrmZCKP::Field>& own = w_.fields();
    // Fields are matched by position and name; labels, renamed positions and entries past the
    // shorter list are skipped.
    for (int i = 0; i < own.size() && i < fields.size(); ++i) {
        const TfrmZCKP::Field& f = own[i];
        if (f.kind == Invoice::FieldKind::Label || f.name != fields[i].name)
            continue;
        // A field is written only when its text differs, so unchanged fields are not touched.
        if (w_.fieldText(f) != fields[i].text)
            w_.setFieldText(f, fields[i].text);
    }
}

bool ZckpIssueWindow::checkBeforeIssue()
{
    if (!w_.ValidData())
        return false;
    // With InventoryEnabled equal to 1 the stock check is used; otherwise the line check is used.
    return DataModule1->InventoryEnabled == 1 ? w_.ValidKc() : w_.ValidMx();
}

void ZckpIssueWindow::lockInvoice(bool enabled)
{
    w_.setPrintEnabled(enabled);
    // A refund of a stored invoice and a reprint show that invoice: its fields stay locked.
    if (!enabled || (w_.mode() != 4 && w_.mode() != 6))
        w_.DisableInvoice(enabled);
}

bool ZckpIssueWindow::printInvoice() { return w_.PrintInvoice(); }

void ZckpIssueWindow::refreshNumberLabels() { w_.LoadInvoiceCode(); }

void ZckpIssueWindow::invoiceStored() { w_.setIssuedOnShow(true); }

bool ZckpIssueWindow::startNextInvoice() { return w_.StartNextInvoice(); }

void ZckpIssueWindow::closeInvoiceWindow() { w_.closeWhenIdle(); }

void installIssueRoad()
{
    TfrmZCKP::setIssueRoad([](TfrmZCKP& window) {
        // The adapter holds only a reference to the window and lives for this one call.
        ZckpIssueWindow adapter(window);
        runIssueRoad(adapter, *DataModule1, issueRunner(&window));
    });
}
