#include "invoice/issuezckp.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "invoice/tfrmzckp.h"

#include <QComboBox>
#include <QTimer>
#include <QToolButton>

QWidget* ZckpIssueWindow::issueWidget() { return &w_; }

int ZckpIssueWindow::issueMode() const { return w_.mode(); }

int ZckpIssueWindow::issueRowCount() const { return w_.rowCount(); }

Invoice::FormFields ZckpIssueWindow::issueFields() const { return w_.formFields(); }

void ZckpIssueWindow::setIssueFields(const Invoice::FormFields& fields)
{
    const QList<TfrmZCKP::Field>& own = w_.fields();
    for (int i = 0; i < own.size() && i < fields.size(); ++i) {
        const TfrmZCKP::Field& f = own[i];
        if (f.kind == Invoice::FieldKind::Label || f.name != fields[i].name)
            continue;
        if (w_.fieldText(f) != fields[i].text)
            w_.setFieldText(f, fields[i].text);
    }
}

bool ZckpIssueWindow::checkBeforeIssue()
{
    if (!w_.ValidData())
        return false;
    return DataModule1->InventoryEnabled == 1 ? w_.ValidKc() : w_.ValidMx();
}

void ZckpIssueWindow::lockInvoice(bool enabled)
{
    w_.tlbbPrint->setEnabled(enabled);
    // A refund of a stored invoice and a reprint show that invoice: its fields stay locked.
    if (!enabled || (w_.mode() != 4 && w_.mode() != 6))
        w_.DisableInvoice(enabled);
}

void ZckpIssueWindow::printInvoice() { w_.PrintInvoice(); }

void ZckpIssueWindow::refreshNumberLabels() { w_.LoadInvoiceCode(); }

bool ZckpIssueWindow::startNextInvoice()
{
    if (w_.LoadDefaultInvoiceCode() != 0 || w_.LoadDefaultFphm() != 0) {
        closeInvoiceWindow();
        return false;
    }
    w_.LoadDefaultJqsj();
    w_.ResetInvoice();
    w_.LoadFpSQL();
    w_.LoadDefaultItem();
    if (DataModule1->CopyPreviousItems == QLatin1String("1")) {
        if (w_.LoadDupFp() == 1)
            Dialogs::info(&w_, QStringLiteral("您设置了从上张发票取内容,但系统无法取到该张发票内容!"));
        else
            w_.CopyFp();
    }
    w_.LoadInvoiceCode();
    for (const TfrmZCKP::Field& f : w_.fields())
        if (f.field.compare(QLatin1String("fkhm"), Qt::CaseInsensitive) == 0 && f.widget) {
            f.widget->setFocus();
            break;
        }
    return true;
}

void ZckpIssueWindow::closeInvoiceWindow()
{
    TfrmZCKP* w = &w_;
    QTimer::singleShot(0, w, [w] { w->done(QDialog::Rejected); });
}

void installIssueRoad()
{
    TfrmZCKP::setIssueRoad([](TfrmZCKP& window) {
        ZckpIssueWindow adapter(window);
        runIssueRoad(adapter, *DataModule1, issueRunner(&window));
    });
}
