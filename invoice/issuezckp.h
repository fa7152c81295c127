#pragma once
// The invoice window TfrmZCKP as the issue road sees it, and the installation of the road as
// the window's print button handler.
#include "invoice/issueroad.h"

class TfrmZCKP;

class ZckpIssueWindow : public IssueWindow {
public:
    explicit ZckpIssueWindow(TfrmZCKP& window) : w_(window) {}

    QWidget* issueWidget() override;
    int issueMode() const override;
    int issueRowCount() const override;
    Invoice::FormFields issueFields() const override;
    void setIssueFields(const Invoice::FormFields& fields) override;
    bool checkBeforeIssue() override;
    void lockInvoice(bool enabled) override;
    bool printInvoice() override;
    void refreshNumberLabels() override;
    void invoiceStored() override;
    bool startNextInvoice() override;
    void closeInvoiceWindow() override;

private:
    TfrmZCKP& w_;
};

// Makes runIssueRoad the print button handler of every invoice window.
void installIssueRoad();
