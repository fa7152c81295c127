#pragma once
// TfrmZCKP: the invoice entry window. Its fields are built from the entry layout of the current
// kind over the picture of the blank form; the handlers below give them their behaviour. The
// rules that need no widget live in invoicemodel/linecalc/validation/storedinvoice/lookups.
//
// The issue road (checks, device, storing, printing, next invoice) is not part of this file: it
// is installed with setIssueRoad() and called by tlbbPrintClick. Until one is installed the print
// button stays disabled.
#include "core/db/money.h"
#include "invoice/formfields.h"
#include "invoice/invoicemodel.h"
#include "invoice/linecalc.h"
#include "invoice/numbering.h"
#include "invoice/storedinvoice.h"
#include "invoice/validation.h"
#include "print/templatebuilder.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <functional>

class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QColor;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QScrollArea;
class QPrinter;

namespace Invoice {
// Outcome of the last date-part check, one value for all invoice windows of the run.
bool& dateCheckPassed();
}

class TfrmZCKP : public QDialog, public TemplateEvents {
    Q_OBJECT
public:
    enum class Currency { Renminbi, UsDollar };

    // Reads FormMode and the session of DataModule1 and opens (FormCreate). Device commands run
    // through `runner` (default: the modal runner window).
    explicit TfrmZCKP(QWidget* parent = nullptr, Invoice::DeviceRunner runner = {});
    ~TfrmZCKP() override;

    // The issue road, called by tlbbPrintClick with this window. Installed by the issue code.
    using IssueRoad = std::function<void(TfrmZCKP&)>;
    static void setIssueRoad(IssueRoad road);
    static bool hasIssueRoad();

    // Replaces the window opened for an item name that is not yet an invoice item (default: the
    // master data's item window, with ItemName/ItemPrefill set). Tests install their own.
    using ItemWindowOpener = std::function<void(QWidget* parent)>;
    static void setItemWindowOpener(ItemWindowOpener opener);

    // True when the window asked to be closed while opening (numbering failed).
    bool closeRequested() const { return closeRequested_; }
    int exec() override;
    // Esc and the close box: nothing closes while a road runs, and a filled form that was not
    // issued is only given up after a question.
    void reject() override;

    // ---- window operations ----
    void FormCreate();
    // Builds the picture and the fields from Template/kpfile/<file>. False (with the error shown
    // by the general error report) when the layout cannot be read.
    bool LoadTemplate(const QString& templateFile);
    void LoadDefaultItem();
    void LoadInvoiceCode();
    void LoadOldInvoiceCode();
    void LoadFpSQL();
    void ResetInvoice();
    void DisableInvoice(bool enabled);
    // The next invoice after an issued one: code, number and date from the device, reset,
    // tables, defaults, copy of the previous invoice, fields and print button enabled, focus on
    // the payer. False when the code or number cannot be read (the window then closes).
    bool StartNextInvoice();
    int LoadDefaultInvoiceCode();
    int LoadDefaultFphm();
    int LoadDefaultJqsj();
    void LoadInvoice();
    int LoadDupFp();
    void CopyFp();
    bool ValidData();
    bool ValidMx();
    bool ValidKc();
    // Renders the fields through the print layout of the kind (the print module's renderer);
    // false when nothing was printed (set-up cancelled, no layout, printer failure).
    bool PrintInvoice();
    static void SetPaperSize(QPrinter& printer, int width, int length);

public slots:
    void tlbbResetClick();
    void tlbbPreviewClick();
    void tlbbSetupClick();
    void tlbbCloseClick();
    void tlbbPrintClick();

public:
    // ---- state read by the issue road and the print code ----
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    const Invoice::KindTables& kindTables() const { return tables_; }
    int rowCount() const { return rowCount_; }
    QString pictureName() const { return pictureName_; }
    QDateTime deviceDateTime() const { return deviceDateTime_; }
    Currency currency() const { return currency_; }
    // In mode 4 the tables show the refunded invoice unless the issue asked for the new key.
    void setUseIssuedKey(bool on) { useIssuedKey_ = on; }
    // True while a road (the issue, the next invoice) runs: what must not run twice is disabled.
    bool isBusy() const { return busy_; }
    // The print button as the issue road wants it; while a road runs it is applied at its end.
    void setPrintEnabled(bool enabled);
    // The form shows an issued and stored invoice (set by the issue road, cleared by the next).
    void setIssuedOnShow(bool on) { issuedOnShow_ = on; }
    bool issuedOnShow() const { return issuedOnShow_; }
    // Closes the window now, or at the end of the road that runs.
    void closeWhenIdle();
    const Invoice::InvoiceTables& invoiceTables() const { return invoiceTables_; }

    // The template-created fields in creation order.
    struct Field {
        Invoice::FieldKind kind = Invoice::FieldKind::Edit;
        QWidget* widget = nullptr;
        TemplateControl* control = nullptr;
        QString name, table, field, mask;
        int dotMax = 0;
        int editIndex = -1;
        bool readOnly = false;
    };
    const QList<Field>& fields() const { return fields_; }
    Invoice::FormFields formFields() const;
    QString fieldText(const Field& f) const;
    void setFieldText(const Field& f, const QString& text);
    // First field whose Name is `name` (nullptr when none).
    const Field* fieldByName(const QString& name) const;
    const TemplateControls& controls() const { return controls_; }

    QToolBar* toolBar = nullptr;
    QToolButton* tlbbReset = nullptr;
    QToolButton* tlbbPreview = nullptr;
    QToolButton* tlbbPrint = nullptr;
    QToolButton* tlbbSetup = nullptr;
    QToolButton* tlbbClose = nullptr;
    QWidget* pnlImage = nullptr;

    // ---- handlers of the template-created fields ----
    void MyEditKeyPress(TMyEdit* edit, QKeyEvent* event, bool* drop) override;
    void MyDotEditExit(TMyEdit* edit) override;
    void MyEditNumChange(TMyEdit* edit) override;
    void MyEditPriceChange(TMyEdit* edit) override;
    void MyEditSumChange(TMyEdit* edit) override;
    void MyEditXXChange(TMyEdit* edit) override;
    void MyEditFYSumChange(TMyEdit* edit) override;
    void MyEditFYChange(TMyEdit* edit) override;
    void MyEditDateYearExit(TMyEdit* edit) override;
    void MyEditDateMonthExit(TMyEdit* edit) override;
    void MyEditDateDayExit(TMyEdit* edit) override;
    void MyComboBoxFkhmExit(TMyComboBox* box) override;
    void MyComboBoxFkhmChange(TMyComboBox* box) override;
    void MyComboBoxFkhmKeyDown(TMyComboBox* box, QKeyEvent* event, bool* drop) override;
    void MyComboBoxXmzyExit(TMyComboBox* box) override;
    void MyComboBoxXmmcKeyDown(TMyComboBox* box, QKeyEvent* event, bool* drop) override;
    void MyComboBoxXmmcExit(TMyComboBox* box) override;
    void MyComboBoxJsbzChange(TMyComboBox* box) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void requestClose();
    // Runs `road` with the tool buttons disabled and closing refused until it ends.
    void runExclusive(const std::function<void()>& road);
    // The entries as they are now become the untouched form.
    void takeBaseline();
    bool formFilled() const;
    // False when the operator keeps a filled, unissued form open.
    bool confirmDiscard();
    // Parent for a question asked from a field handler: the window when it is shown.
    QWidget* shownParent();
    // Closes the pinyin look-up list and the drop-down list of a box.
    static void closePopups(QComboBox* box);
    // "输入的客户信息是新，是否保存?" for a payer name not yet among the customers.
    void askToSaveCustomer(const QString& name);
    void collectFields();
    // The pinyin look-up of a drop-down, run once the typed letter is in its text.
    void lookupByInitials(TMyComboBox* box, QKeyEvent* event, bool* drop, bool goods);
    const Field* fieldOf(const QObject* widget) const;
    QLineEdit* editAt(int editIndex) const;
    const Field* editFieldAt(int editIndex) const;
    // Partner edit n+a (or n+b) whose Name contains `role`.
    const Field* partner(const Field& f, int first, int second, const QString& role) const;
    Invoice::LineFields lineFieldsFor(const Field& qty, const Field& price, const Field& amount) const;
    void writeFromLine(const Field* price, const Field* amount, const Invoice::LineUpdate& u);
    void recomputeTotal();
    void applyFills(const QList<Invoice::FieldFill>& fills);
    void setListItems(QComboBox* box, const QStringList& items, int selected = -1);
    void replaceListKeepingText(QComboBox* box, const QStringList& items);
    void focusNextField(QWidget* from);
    void datePartExit(QLineEdit* edit, int yearOffset);
    void afterTextTyped(QComboBox* box, bool goods);
    void setColor(QWidget* w, const QColor& c);
    bool showValidation(const Invoice::ValidationResult& r);
    Invoice::ValidationContext validationContext() const;
    QString sameRowSuffixText(const Field& box) const;

    Invoice::DeviceRunner runner_;
    int mode_ = 3;
    bool closeRequested_ = false;
    bool useIssuedKey_ = false;
    bool inventory_ = false;
    Invoice::KindTables tables_;
    Invoice::InvoiceTables invoiceTables_;
    Invoice::PreviousInvoice previous_;
    int rowCount_ = 0;
    double scaling_ = 1.0;
    QString pictureName_;
    QDateTime deviceDateTime_;
    Currency currency_ = Currency::Renminbi;
    TemplateControls controls_;
    QList<Field> fields_;
    QList<int> editOrder_; // field index of edit n
    QScrollArea* scroll_ = nullptr;
    bool busy_ = false;
    bool pendingClose_ = false;
    bool printWanted_ = false;
    bool closeConfirmed_ = false;
    bool issuedOnShow_ = false;
    QStringList baseline_; // texts of the untouched form, by field
    QString pendingCustomer_; // a new payer left while a road ran: asked about at its end
};
